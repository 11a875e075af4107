/*
 * Checks SocketCalls::receiveDatagrams over real UDP sockets on loopback: one call fills several
 * slots, and each slot must hold its datagram's bytes, size, cut flag and sender. Both tests bind
 * a listener and two senders, queue the datagrams first, then read them through the listener's raw
 * descriptor. Slots are compared in sending order, so arrival order is checked as well.
 */
#include "platform/SocketCalls.h"

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

#include <vector>

using SocketCalls::InDatagram;

namespace {

constexpr quint32 kLoopback = 0x7f000001; // 127.0.0.1, host byte order

// A listener on loopback and two senders, each bound to a port of its own.
struct Loopback {
    QUdpSocket listener;
    QUdpSocket first;
    QUdpSocket second;

    // Port 0 lets the system pick a free port for each socket, so no fixed port can clash with
    // another program.
    bool bind()
    {
        return listener.bind(QHostAddress::LocalHost, 0) &&
               first.bind(QHostAddress::LocalHost, 0) && second.bind(QHostAddress::LocalHost, 0);
    }
    // An empty datagram counts as sent: the write returns 0, which equals its size.
    bool send(QUdpSocket &from, const QByteArray &datagram)
    {
        return from.writeDatagram(datagram, QHostAddress::LocalHost, listener.localPort()) ==
               datagram.size();
    }
};

// `count` slots of `capacity` bytes each in one buffer, their sizes marked as unset.
std::vector<InDatagram> buffers(QByteArray &storage, int count, qint64 capacity)
{
    // Every slot points into `storage`, so it must outlive the slots and not be resized while they
    // are in use.
    storage.fill('\xEE', count * capacity);
    std::vector<InDatagram> in(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        in[size_t(i)].data = storage.data() + i * capacity;
        in[size_t(i)].capacity = capacity;
        // No datagram can have size -1, so an untouched slot differs from one that received an
        // empty datagram, whose size is 0.
        in[size_t(i)].size = -1;
    }
    return in;
}

} // namespace

class TestSocketCalls : public QObject {
    Q_OBJECT
private slots:
    void eachDatagramWithItsSender_data();
    void eachDatagramWithItsSender();
    void sendersStayRightAcrossCalls();
};

void TestSocketCalls::eachDatagramWithItsSender_data()
{
    QTest::addColumn<QByteArray>("fromFirst");
    QTest::addColumn<QByteArray>("fromSecond");
    QTest::addColumn<int>("capacity");

    QTest::newRow("text") << QByteArray("hello") << QByteArray("world!") << 16;
    QTest::newRow("empty datagram") << QByteArray() << QByteArray("x") << 16;
    // The explicit lengths matter: without them QByteArray would stop at the first zero byte.
    QTest::newRow("zero bytes inside") << QByteArray("a\0b", 3) << QByteArray("\0", 1) << 16;
    // With 8 bytes of room, the 20-byte datagram gives size 8 and cut true, the 8-byte one size 8
    // and cut false.
    QTest::newRow("larger than the capacity is cut, exactly the capacity is whole")
        << QByteArray("ABCDEFGHIJKLMNOPQRST") << QByteArray("12345678") << 8;
}

void TestSocketCalls::eachDatagramWithItsSender()
{
    QFETCH(QByteArray, fromFirst);
    QFETCH(QByteArray, fromSecond);
    QFETCH(int, capacity);

    Loopback net;
    QVERIFY(net.bind());
    // Both senders share one address, so only the port can tell them apart.
    QVERIFY(net.first.localPort() != net.second.localPort());
    QVERIFY(net.send(net.first, fromFirst));
    QVERIFY(net.send(net.second, fromSecond));
    QVERIFY(net.listener.waitForReadyRead(5000));

    // Room for more than are waiting: the call takes what waits and returns at once.
    QByteArray storage;
    std::vector<InDatagram> in = buffers(storage, 4, capacity);
    const qintptr fd = net.listener.socketDescriptor();
    QCOMPARE(SocketCalls::receiveDatagrams(fd, in.data(), int(in.size())), 2);

    const struct {
        const QByteArray &sent;
        quint16 port;
    } expected[] = {{fromFirst, net.first.localPort()}, {fromSecond, net.second.localPort()}};
    for (int i = 0; i < 2; ++i) {
        const InDatagram &d = in[size_t(i)];
        const QByteArray &sent = expected[i].sent;
        QCOMPARE(d.size, std::min<qint64>(sent.size(), capacity));
        QCOMPARE(QByteArray(d.data, int(d.size)), sent.left(capacity));
        QCOMPARE(d.cut, sent.size() > capacity);
        QCOMPARE(d.fromAddress, kLoopback);
        QCOMPARE(d.fromPort, expected[i].port);
    }
    QCOMPARE(in[2].size, qint64(-1));
    // The queue is now empty: the tail of a cut datagram must not turn up as another one.
    QCOMPARE(SocketCalls::receiveDatagrams(fd, in.data(), int(in.size())), 0);
}

void TestSocketCalls::sendersStayRightAcrossCalls()
{
    // More datagrams than the system takes in one call, the senders taking turns: each
    // keeps its own sender however the request is split.
    constexpr int kCount = 150;
    Loopback net;
    QVERIFY(net.bind());
    // All 150 datagrams are sent before the first read, so the socket's buffer has to hold them
    // together.
    net.listener.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    for (int i = 0; i < kCount; ++i)
        QVERIFY(net.send(i % 2 ? net.second : net.first, QByteArray::number(i)));
    QVERIFY(net.listener.waitForReadyRead(5000));

    QByteArray storage;
    // Eight bytes suffice, as the longest text, "149", has three.
    std::vector<InDatagram> in = buffers(storage, kCount, 8);
    QCOMPARE(SocketCalls::receiveDatagrams(net.listener.socketDescriptor(), in.data(), kCount),
             kCount);
    for (int i = 0; i < kCount; ++i) {
        const InDatagram &d = in[size_t(i)];
        QCOMPARE(QByteArray(d.data, int(d.size)), QByteArray::number(i));
        QCOMPARE(d.fromAddress, kLoopback);
        QCOMPARE(d.fromPort, (i % 2 ? net.second : net.first).localPort());
    }
}

QTEST_GUILESS_MAIN(TestSocketCalls)
#include "tst_socketcalls.moc"

// A box never holds the bridge: the handler that showed it waits until it is closed,
// and everything else goes on meanwhile. Boxes are held open by the test, as a user
// who has not yet pressed OK holds them.
#include "datapath/Outlet.h"
#include "net/Binding.h"
#include "net/ClientTable.h"
#include "net/UdpListener.h"
#include "support/core/BridgeRig.h"
#include "support/core/SocketOptions.h"

#include <QTest>

namespace {

const QString kClientsFailed = QStringLiteral("转发到已连接的TCP客户端失败");

QList<QByteArray> bytesOf(const QList<TrafficLog::Entry> &entries)
{
    QList<QByteArray> bytes;
    for (const TrafficLog::Entry &e : entries)
        bytes << e.bytes;
    return bytes;
}

// Nothing more is told on `side` for a while.
bool staysAt(const BridgeRig &rig, Side side, int count)
{
    QTest::qWait(100);
    return rig.log.of(Direction::In, side).size() == count;
}

// The bridge bound in the server role with two clients listed, its boxes held open.
bool serverWithTwoClients(BridgeRig &rig, QTcpSocket *&first, QTcpSocket *&second)
{
    rig.alerts.holdBoxes = true;
    if (!rig.bind(Role::Server))
        return false;
    first = rig.addClient();
    second = rig.addClient();
    return first && second;
}

} // namespace

class TestBoxes : public QObject {
    Q_OBJECT
private slots:
    void tcpArrivalWaitsForItsBox();
    void datagramWaitsForItsBox();
    void clientErrorWaitsForItsBox();
};

void TestBoxes::tcpArrivalWaitsForItsBox()
{
    BridgeRig rig;
    QTcpSocket *a = nullptr;
    QTcpSocket *b = nullptr;
    QVERIFY2(serverWithTwoClients(rig, a, b), rig.failure());
    rig.settings.udpRemoteHost = QStringLiteral("255.255.255.255"); // refused: no broadcast
    rig.apply();

    a->write("a1");
    QVERIFY2(rig.arrivals(Side::Tcp, 1), rig.failure());
    QTRY_COMPARE(rig.alerts.held.open(), QStringList{Outlet::kUdpFailed});

    // While a's box is open: a waits; b, whose failure has the same box, goes on; so
    // does the UDP side.
    a->write("a2");
    a->flush();
    b->write("b1");
    QVERIFY2(rig.arrivals(Side::Tcp, 2), rig.failure());
    QVERIFY2(rig.sendDatagram("u1"), rig.failure());
    QCOMPARE(receivedFrom(a, 2), QByteArray("u1"));
    QCOMPARE(receivedFrom(b, 2), QByteArray("u1"));
    QVERIFY(staysAt(rig, Side::Tcp, 2));
    QCOMPARE(bytesOf(rig.log.of(Direction::In, Side::Tcp)), (QList<QByteArray>{"a1", "b1"}));
    QCOMPARE(rig.alerts.held.open(), QStringList{Outlet::kUdpFailed});

    // Closed: a's next arrival is read, nothing lost; it fails and boxes again.
    rig.alerts.held.closeOldest();
    QVERIFY2(rig.arrivals(Side::Tcp, 3), rig.failure());
    QCOMPARE(rig.log.of(Direction::In, Side::Tcp).at(2).bytes, QByteArray("a2"));
    QCOMPARE(rig.log.of(Direction::In, Side::Tcp).at(2).connection.remote.port, a->localPort());
    QTRY_COMPARE(rig.alerts.held.open(), QStringList{Outlet::kUdpFailed});
    QCOMPARE(rig.bridge->counters().value(Counter::TcpIn), 6);
    QCOMPARE(rig.bridge->counters().value(Counter::UdpOut), 0);
    QCOMPARE(rig.bridge->counters().value(Counter::TcpOut), 4);
}

void TestBoxes::datagramWaitsForItsBox()
{
    // The first listed client refuses every write: each datagram's forwarding fails
    // there, and its box holds the listener, while the TCP side goes on.
    BridgeRig rig;
    QTcpSocket *dead = nullptr;
    QTcpSocket *alive = nullptr;
    QVERIFY2(serverWithTwoClients(rig, dead, alive), rig.failure());
    QTcpSocket *connection = rig.bridge->table().record(0).connection;
    QVERIFY(connection);
    QCOMPARE(connection->peerPort(), dead->localPort());
    connection->blockSignals(true); // stays listed, closed
    connection->abort();

    const QList<QByteArray> sent = {"d1", "d2", "d3"};
    for (int i = 0; i < sent.size(); ++i)
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QTcpSocket): device not open");
    for (const QByteArray &d : sent)
        QVERIFY2(rig.sendDatagram(d), rig.failure());
    QVERIFY2(rig.arrivals(Side::Udp, 1), rig.failure());
    QTRY_COMPARE(rig.alerts.held.open(), QStringList{kClientsFailed});
    QVERIFY(staysAt(rig, Side::Udp, 1));

    alive->write("b1");
    QCOMPARE(rig.datagram(), QByteArray("b1"));

    // Each close lets the next datagram through, in order; each boxes again.
    for (int n = 2; n <= sent.size(); ++n) {
        rig.alerts.held.closeOldest();
        QVERIFY2(rig.arrivals(Side::Udp, n), rig.failure());
        QTRY_COMPARE(rig.alerts.held.open(), QStringList{kClientsFailed});
        QVERIFY(staysAt(rig, Side::Udp, n));
    }
    QCOMPARE(bytesOf(rig.log.of(Direction::In, Side::Udp)), sent);
    QCOMPARE(rig.bridge->counters().value(Counter::UdpIn), 6);
    QCOMPARE(rig.bridge->counters().value(Counter::TcpOut), 0);
    QVERIFY(!alive->waitForReadyRead(50)); // after the failed one, in table order
}

void TestBoxes::clientErrorWaitsForItsBox()
{
    // The client role's connection fails under a write: while its box is open
    // the bridge is still bound and handles what arrives; once closed, it is unbound
    // and the end of the connection is shown last.
    BridgeRig rig;
    rig.alerts.holdBoxes = true;
    QVERIFY2(rig.bind(Role::Client), rig.failure());
    QTcpSocket *far = rig.serverSide();
    QVERIFY2(far, rig.failure());
    QVERIFY(SocketOptions::resetOnClose(far->socketDescriptor()));
    far->abort();
    // Written before the reset is read, which would end the connection without a box.
    rig.bridge->endpoints().TCPClient->write("payload");

    QTRY_COMPARE(rig.alerts.held.open(), QStringList{Binding::kCannotConnect});
    QTest::qWait(50); // the connection's own end meanwhile
    QVERIFY(rig.bridge->bound());
    QCOMPARE(rig.view.shown(), PlainBindingView::Shown::Bound);
    QVERIFY2(rig.sendDatagram("y"), rig.failure());
    QVERIFY2(rig.arrivals(Side::Udp, 1), rig.failure());

    rig.alerts.held.closeOldest();
    QTRY_VERIFY(!rig.bridge->udpListener().isOpen());
    QCOMPARE(rig.view.shown(), PlainBindingView::Shown::Disconnected);
    QVERIFY(!rig.bridge->bound());
    QCOMPARE(rig.alerts.texts, QStringList{Binding::kCannotConnect});
}

QTEST_GUILESS_MAIN(TestBoxes)
#include "tst_boxes.moc"

// The relay under backlog: many arrivals waiting before a read turn are read,
// sent and taken in batches, and still come out whole, in order, counted, with a
// box for each one that fails, right after it.
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Outlet.h"
#include "datapath/RelayEngine.h"
#include "net/ClientTable.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/PaneDisplay.h"
#include "ui/unitMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWaitCondition>
#include <atomic>
#include <thread>

namespace {

// A UDP destination read on a thread of its own: a flood that the window sends in
// one turn is not lost to a small socket buffer while the test's thread is busy.
class Collector {
public:
    Collector() : m_thread([this] { run(); })
    {
        QMutexLocker lock(&m_mutex);
        while (m_port == 0 && !m_failed)
            m_ready.wait(&m_mutex);
    }
    ~Collector()
    {
        m_stop = true;
        m_thread.join();
    }

    quint16 port()
    {
        QMutexLocker lock(&m_mutex);
        return m_port;
    }
    QList<QByteArray> datagrams()
    {
        QMutexLocker lock(&m_mutex);
        return m_datagrams;
    }
    qint64 bytes()
    {
        QMutexLocker lock(&m_mutex);
        return m_bytes;
    }

private:
    void run()
    {
        QUdpSocket socket;
        const bool bound = socket.bind(QHostAddress::LocalHost, 0);
        if (bound)
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
        {
            QMutexLocker lock(&m_mutex);
            m_failed = !bound;
            m_port = bound ? socket.localPort() : 0;
            m_ready.wakeAll();
        }
        while (bound && !m_stop) {
            if (!socket.waitForReadyRead(20))
                continue;
            while (socket.hasPendingDatagrams()) {
                const QByteArray d = socket.receiveDatagram().data();
                QMutexLocker lock(&m_mutex);
                m_datagrams << d;
                m_bytes += d.size();
            }
        }
    }

    QMutex m_mutex;
    QWaitCondition m_ready;
    quint16 m_port = 0;
    bool m_failed = false;
    std::atomic<bool> m_stop{false};
    QList<QByteArray> m_datagrams;
    qint64 m_bytes = 0;
    std::thread m_thread; // last: starts once the rest exists
};

// Letters only: no zero byte ends the shown text, no line break is rewritten.
QByteArray letters(qint64 size, int salt = 0)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char('a' + (i * 7 + salt) % 26);
    return out;
}

// The window in the role asked for, with a TCP peer: a client of its server role or
// the server of its client role. Nullptr on failure (see rig.failure()).
QTcpSocket *tcpPeer(WindowRig &rig, bool serverRole)
{
    if (!rig.startPeers())
        return nullptr;
    if (!serverRole)
        return rig.connectAsClient();
    return rig.bind() ? rig.addClient() : nullptr;
}

} // namespace

class TestRelayBatch : public QObject {
    Q_OBJECT
private slots:
    void tcpFloodLeavesAsDatagramsInOrder_data();
    void tcpFloodLeavesAsDatagramsInOrder();
    void failingDestinationBoxesEachArrival_data();
    void failingDestinationBoxesEachArrival();
    void boxHoldsOnlyItsConnection();
    void datagramsQueuedBeforeATurnKeepTheirOrder();
    void oversizedDatagramsAmidABatchAreDropped();
    void failedWritesBoxEachDatagramOfABatch();
    void fullPaneIsTrimmedWhileTheRelayGoesOn();
};

void TestRelayBatch::tcpFloodLeavesAsDatagramsInOrder_data()
{
    QTest::addColumn<bool>("serverRole");
    QTest::addColumn<int>("size");
    // More arrivals than one batch and than one turn of the event loop.
    QTest::newRow("server, whole chunks") << true << 300 * 8192;
    QTest::newRow("server, a tail") << true << 300 * 8192 + 5;
    QTest::newRow("client, a tail") << false << 300 * 8192 + 5;
}

void TestRelayBatch::tcpFloodLeavesAsDatagramsInOrder()
{
    QFETCH(bool, serverRole);
    QFETCH(int, size);
    WindowRig rig;
    QTcpSocket *peer = tcpPeer(rig, serverRole);
    QVERIFY2(peer, rig.failure());
    Collector destination;
    QVERIFY(destination.port());
    rig.c.edtUDPRemotePort->setText(QString::number(destination.port()));

    // All of it waits in the kernel before the window reads any.
    const QByteArray data = letters(size);
    peer->write(data);
    peer->flush();

    QTRY_COMPARE_WITH_TIMEOUT(destination.bytes(), qint64(size), 30000);
    QByteArray forwarded;
    for (const QByteArray &d : destination.datagrams()) {
        QVERIFY2(!d.isEmpty() && d.size() <= 8192, qPrintable(QString::number(d.size())));
        forwarded += d;
    }
    QVERIFY(forwarded == data);
    QCOMPARE(counter(rig.c.lbRX), size);
    QCOMPARE(counter(rig.c.lbUDPTX), size);
    QVERIFY(rig.c.mmReceive->bytes() == data);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestRelayBatch::failingDestinationBoxesEachArrival_data()
{
    QTest::addColumn<bool>("serverRole");
    QTest::newRow("server") << true;
    QTest::newRow("client") << false;
}

void TestRelayBatch::failingDestinationBoxesEachArrival()
{
    // The system refuses every datagram (broadcast is not allowed on the sender):
    // each arrival is shown and counted, then its box comes, before the next is shown.
    QFETCH(bool, serverRole);
    WindowRig rig;
    QTcpSocket *peer = tcpPeer(rig, serverRole);
    QVERIFY2(peer, rig.failure());
    const QString goodPort = rig.c.edtUDPRemotePort->text();
    rig.c.edtUDPRemoteIP->setText(QStringLiteral("255.255.255.255"));
    QList<int> shownAtBox;
    rig.alerts.onBox = [&] { shownAtBox << counter(rig.c.lbRX); };

    const QByteArray data = letters(20 * 8192 + 3);
    peer->write(data);
    peer->flush();
    QTRY_COMPARE_WITH_TIMEOUT(counter(rig.c.lbRX), int(data.size()), 20000);
    QVERIFY(rig.c.mmReceive->bytes() == data);
    QCOMPARE(counter(rig.c.lbUDPTX), 0);
    QVERIFY(shownAtBox.size() >= 21);
    QCOMPARE(rig.alerts.texts(), QStringList(shownAtBox.size(), Outlet::kUdpFailed));
    for (int i = 0; i < shownAtBox.size(); ++i) {
        const int arrival = shownAtBox[i] - (i ? shownAtBox[i - 1] : 0);
        QVERIFY2(arrival > 0 && arrival <= 8192,
                 qPrintable(QStringLiteral("box %1 after %2 bytes").arg(i).arg(arrival)));
    }
    QCOMPARE(shownAtBox.last(), int(data.size()));

    // Once the destination takes datagrams again, they are counted again.
    rig.c.edtUDPRemoteIP->setText(QStringLiteral("127.0.0.1"));
    rig.c.edtUDPRemotePort->setText(goodPort);
    peer->write("again");
    QCOMPARE(rig.datagram(), QByteArray("again"));
    QCOMPARE(counter(rig.c.lbUDPTX), 5);
}

void TestRelayBatch::boxHoldsOnlyItsConnection()
{
    // While the box of one connection's failed forward is open, the window goes on:
    // the other client's arrivals are shown and counted and auto send keeps sending;
    // the held connection's bytes follow, in order, once the box is closed.
    WindowRig rig;
    rig.alerts.holdBoxes = true;
    QVERIFY2(rig.readyToSend(1), rig.failure()); // sends go to the TCP side only
    QTcpSocket *a = rig.addClient();
    QTcpSocket *b = rig.addClient();
    QVERIFY2(a && b, rig.failure());
    rig.c.edtUDPRemoteIP->setText(QStringLiteral("255.255.255.255")); // refused
    a->write("a1|");
    QTRY_COMPARE(rig.alerts.held.open(), QStringList{Outlet::kUdpFailed});
    a->write("a2|");
    a->flush();
    b->write("b1|");
    QTRY_COMPARE(counter(rig.c.lbRX), 6);
    rig.c.mmSendData->setPlainText(QStringLiteral("tick"));
    rig.c.edtTimer->setText(QStringLiteral("20"));
    rig.c.cbAutoSend->click();
    QByteArray atA; // the sends reach the held connection's peer too
    QTRY_VERIFY((atA += a->readAll()).startsWith("ticktick"));
    rig.c.cbAutoSend->click();
    QCOMPARE(counter(rig.c.lbRX), 6);
    QVERIFY(rig.c.mmReceive->bytes() == "a1|b1|");

    rig.alerts.held.closeOldest();
    QTRY_COMPARE(counter(rig.c.lbRX), 9);
    QVERIFY(rig.c.mmReceive->bytes() == "a1|b1|a2|");
    QCOMPARE(rig.alerts.held.open(), QStringList{Outlet::kUdpFailed});
    QCOMPARE(counter(rig.c.lbUDPTX), 0);
}

void TestRelayBatch::datagramsQueuedBeforeATurnKeepTheirOrder()
{
    WindowRig rig;
    QTcpSocket *client = tcpPeer(rig, true);
    QVERIFY2(client, rig.failure());
    // All of them wait in the kernel before the window takes any: several batches,
    // more than one turn of the event loop.
    QByteArray all;
    for (int i = 0; i < 600; ++i) {
        const QByteArray d =
            QByteArray::number(i).rightJustified(4, '0') + '|' + letters(i % 50, i);
        rig.sendDatagram(d);
        all += d;
    }
    QCOMPARE(WindowRig::received(client, all.size()), all);
    QTRY_COMPARE(counter(rig.c.lbUDPRX), int(all.size()));
    QCOMPARE(counter(rig.c.lbTX), int(all.size()));
    QVERIFY(rig.c.mmReceiveUDP->bytes() == all);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestRelayBatch::oversizedDatagramsAmidABatchAreDropped()
{
    WindowRig rig;
    QTcpSocket *client = tcpPeer(rig, true);
    QVERIFY2(client, rig.failure());
    const QList<QByteArray> sent = {"a",
                                    QByteArray(9000, 'x'),
                                    "b",
                                    QByteArray(8193, 'y'),
                                    QByteArray(8192, 'z'),
                                    QByteArray(60000, 'w'),
                                    "c"};
    for (const QByteArray &d : sent)
        rig.sendDatagram(d);
    const QByteArray kept = "a"
                            "b" +
                            QByteArray(8192, 'z') + "c";
    QCOMPARE(WindowRig::received(client, kept.size()), kept);
    QTRY_COMPARE(counter(rig.c.lbUDPRX), int(kept.size()));
    QCOMPARE(counter(rig.c.lbTX), int(kept.size()));
    QVERIFY(rig.c.mmReceiveUDP->bytes() == kept);
    QVERIFY(WindowRig::quiet(client));
}

void TestRelayBatch::failedWritesBoxEachDatagramOfABatch()
{
    // The listed client's connection refuses every write: each datagram of the batch
    // is shown and counted, then its box comes; none of the rest is lost to a box.
    WindowRig rig;
    QTcpSocket *client = tcpPeer(rig, true);
    QVERIFY2(client, rig.failure());
    const int record = rig.recordOf(*client);
    QVERIFY(record >= 0);
    QTcpSocket *connection = rig.table().record(record).connection;
    connection->blockSignals(true); // stays listed, closed
    connection->abort();
    QList<int> shownAtBox;
    rig.alerts.onBox = [&] { shownAtBox << counter(rig.c.lbUDPRX); };

    QByteArray all;
    QList<int> expected;
    for (int i = 0; i < 150; ++i) {
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QTcpSocket): device not open");
        const QByteArray d = letters(1 + i % 40, i);
        rig.sendDatagram(d);
        all += d;
        expected << int(all.size());
    }
    QTRY_COMPARE(counter(rig.c.lbUDPRX), int(all.size()));
    QVERIFY(rig.c.mmReceiveUDP->bytes() == all);
    QCOMPARE(shownAtBox, expected);
    QCOMPARE(rig.alerts.texts(),
             QStringList(expected.size(), QStringLiteral("转发到已连接的TCP客户端失败")));
    QCOMPARE(counter(rig.c.lbTX), 0);
}

// A pane at its limit drops its oldest half and says so; nothing forwarded
// or counted is lost meanwhile.
void TestRelayBatch::fullPaneIsTrimmedWhileTheRelayGoesOn()
{
    WindowRig rig;
    QTcpSocket *peer = tcpPeer(rig, true);
    QVERIFY2(peer, rig.failure());
    Collector destination;
    QVERIFY(destination.port());
    rig.c.edtUDPRemotePort->setText(QString::number(destination.port()));
    rig.c.mmReceive->setLimit(qsizetype(256) << 10);

    const QByteArray data = letters(qsizetype(1) << 20);
    peer->write(data);
    peer->flush();
    QTRY_COMPARE_WITH_TIMEOUT(destination.bytes(), qint64(data.size()), 30000);
    QCOMPARE(counter(rig.c.lbRX), data.size());
    QCOMPARE(counter(rig.c.lbUDPTX), data.size());
    const QByteArray shown = rig.c.mmReceive->bytes();
    QVERIFY(shown.size() <= qsizetype(256) << 10);
    QVERIFY(data.endsWith(shown));
    // Each drop says so (1 MiB through a 256 KiB pane that keeps half: several).
    QTRY_VERIFY(!rig.alerts.messages.isEmpty());
    QCOMPARE(rig.alerts.texts().count(PaneDisplay::kPaneTrimmed), rig.alerts.texts().size());
}

LARKSPAN_WIDGET_TEST_MAIN(TestRelayBatch)
#include "tst_relaybatch.moc"

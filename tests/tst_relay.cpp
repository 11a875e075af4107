// What arrives is shown, counted and forwarded, with real loopback peers.
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "net/Binding.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Sends bytes through a window from one peer and checks three results: what the receive pane
// shows, what the byte counters say, and what reaches the other network. Each test builds its own
// WindowRig and calls startPeers() first, then binds and adds clients for the server role or goes
// through the client role. Slots ending in _data supply the rows for the test of the same name.
// Since delivery runs through the event loop, a test first waits for one visible effect and then
// compares the rest directly.
class TestRelay : public QObject {
    Q_OBJECT
private slots:
    void serverRoleForwarding_data();
    void serverRoleForwarding();
    void clientRoleForwarding_data();
    void clientRoleForwarding();
    void stoppedDisplayStillCountsAndForwards();
    void autoClear_data();
    void autoClear();
    void zeroByteEndsTheShownText();
    void lineBreaksByRole();
    void hexDisplayRunsChunksTogether();
    void datagramSizes();
    void burstLongerThanOneTurnThenMore();
    void largeTcpWritesBecomeDatagramsOfAtMost8192();
    void badDestinationPortWarnsPerChunk();
    void datagramBeforeTheConnectionCountsOnly();
};

void TestRelay::serverRoleForwarding_data()
{
    QTest::addColumn<bool>("fromUdp");
    QTest::addColumn<int>("option");
    // Only TCP rows use this as an index into the clients; UDP rows carry -1 because the rig's UDP
    // peer sends there.
    QTest::addColumn<int>("sender");       // which client sends a TCP chunk
    QTest::addColumn<QList<int>>("tcpTo"); // clients that get a datagram's bytes
    QTest::addColumn<bool>("udpOut");      // a datagram leaves for the destination
    // Client 1 sends here, although the first entry is the one that gets selected by default, so
    // option 0 has to forward regardless of selection.
    QTest::newRow("TCP, all clients to UDP") << false << 0 << 1 << QList<int>{} << true;
    QTest::newRow("TCP, ignored") << false << 1 << 0 << QList<int>{} << false;
    // With option 2 the selection falls on entry 0, so the same setting forwards client 0 and, in
    // the next row, drops client 1.
    QTest::newRow("TCP, selected sender") << false << 2 << 0 << QList<int>{} << true;
    QTest::newRow("TCP, other sender") << false << 2 << 1 << QList<int>{} << false;
    QTest::newRow("UDP, to every client") << true << 0 << -1 << QList<int>{0, 1} << false;
    QTest::newRow("UDP, ignored") << true << 1 << -1 << QList<int>{} << false;
    QTest::newRow("UDP, to the selected client") << true << 2 << -1 << QList<int>{0} << false;
}

void TestRelay::serverRoleForwarding()
{
    QFETCH(bool, fromUdp);
    QFETCH(int, option);
    QFETCH(int, sender);
    QFETCH(QList<int>, tcpTo);
    QFETCH(bool, udpOut);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    // Two clients are needed to tell "every client" from "the selected client", and a sender that
    // is selected from one that is not.
    QList<QTcpSocket *> clients = {rig.addClient(), rig.addClient()};
    QVERIFY2(!clients.contains(nullptr), rig.failure());
    (fromUdp ? rig.c.rgInboundUDP : rig.c.rgInboundTCP)->setItemIndex(option);

    const QByteArray data("relay!");
    if (fromUdp)
        rig.sendDatagram(data);
    else
        clients[sender]->write(data);

    ReceivePane *pane = fromUdp ? rig.c.mmReceiveUDP : rig.c.mmReceive;
    // Waits for delivery. The counter below is compared without waiting, so it must be up to date
    // by the time the pane shows the data.
    QTRY_COMPARE(pane->bytes(), data);
    CounterLabel *received = fromUdp ? rig.c.lbUDPRX : rig.c.lbRX;
    QCOMPARE(counter(received), data.size());
    // What a screen reader reads of the count follows within a frame.
    QTRY_COMPARE(QAccessible::queryAccessibleInterface(received)->text(QAccessible::Name),
                 QString::number(data.size()));
    // Clients outside tcpTo must stay silent, so a forward that reaches too many clients fails as
    // surely as one that reaches too few.
    for (int i = 0; i < clients.size(); ++i) {
        if (tcpTo.contains(i))
            QCOMPARE(WindowRig::received(clients[i], data.size()), data);
        else
            QVERIFY(WindowRig::quiet(clients[i]));
    }
    // lbTX adds up the bytes for each receiving client: "relay!" is 6 bytes, so two clients give
    // 12, one gives 6 and none gives 0.
    QCOMPARE(counter(rig.c.lbTX), int(tcpTo.size() * data.size()));
    if (udpOut)
        QCOMPARE(rig.datagram(), data);
    else
        QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QCOMPARE(counter(rig.c.lbUDPTX), udpOut ? data.size() : 0);
    if (option == 2) // with nothing selected the first entry becomes selected
        QCOMPARE(rig.c.lbTCPClient->currentRow(), 0);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestRelay::clientRoleForwarding_data()
{
    // A ticked box suppresses forwarding, so the rows with true expect silence on the far side.
    QTest::addColumn<bool>("fromUdp");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("TCP to UDP") << false << false;
    QTest::newRow("TCP, not to UDP") << false << true;
    QTest::newRow("UDP to TCP") << true << false;
    QTest::newRow("UDP, not to TCP") << true << true;
}

void TestRelay::clientRoleForwarding()
{
    QFETCH(bool, fromUdp);
    QFETCH(bool, ticked);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *server = rig.connectAsClient();
    QVERIFY2(server, rig.failure());
    // Box 0 governs UDP to TCP and box 1 governs TCP to UDP; only the one for the direction under
    // test is set.
    rig.c.cgClientIO->setChecked(fromUdp ? 0 : 1, ticked);

    const QByteArray data("bridge");
    if (fromUdp)
        rig.sendDatagram(data);
    else
        server->write(data);
    // The chunk is shown whether or not it is forwarded, so this wait works for all four rows.
    QTRY_COMPARE((fromUdp ? rig.c.mmReceiveUDP : rig.c.mmReceive)->bytes(), data);

    if (fromUdp) {
        if (!ticked)
            QCOMPARE(WindowRig::received(server, data.size()), data);
        else
            QVERIFY(WindowRig::quiet(server));
        QCOMPARE(counter(rig.c.lbTX), ticked ? 0 : data.size());
    } else {
        if (!ticked)
            QCOMPARE(rig.datagram(), data);
        else
            QVERIFY(WindowRig::quiet(&rig.udpPeer));
        QCOMPARE(counter(rig.c.lbUDPTX), ticked ? 0 : data.size());
    }
}

void TestRelay::stoppedDisplayStillCountsAndForwards()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());
    rig.c.cbAutoClear->setChecked(true);
    // 60 lines is above the limit that autoClear() pins down, so a running display would wipe this
    // text on the next chunk.
    rig.c.mmReceive->setBytes(QByteArray("line\r\n").repeated(60));
    const QByteArray before = rig.c.mmReceive->bytes();
    rig.c.btnStopDisplay->click();

    client->write("hidden");
    // The datagram reaching the peer shows the chunk has been handled, which lets the count and
    // the pane be checked at once.
    QCOMPARE(rig.datagram(), QByteArray("hidden"));
    QCOMPARE(counter(rig.c.lbRX), 6);
    QCOMPARE(rig.c.mmReceive->bytes(), before); // neither shown nor auto-cleared

    rig.c.btnStopDisplay->click();
    // Must be off before the next chunk: with 60 lines still in the pane, auto-clear would drop
    // them and leave only "shown".
    rig.c.cbAutoClear->setChecked(false);
    client->write("shown");
    QCOMPARE(rig.datagram(), QByteArray("shown"));
    QCOMPARE(rig.c.mmReceive->bytes(), before + "shown");
}

void TestRelay::autoClear_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cleared");
    // The two rows sit on either side of the limit: clearing needs more than 50 lines already in
    // the pane.
    QTest::newRow("50 lines stay") << 50 << false;
    QTest::newRow("51 lines are cleared") << 51 << true;
}

void TestRelay::autoClear()
{
    QFETCH(int, lines);
    QFETCH(bool, cleared);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    rig.c.cbAutoClear->setChecked(true);
    const QByteArray old = QByteArray("x\r\n").repeated(lines);
    rig.c.mmReceiveUDP->setBytes(old);
    rig.sendDatagram("new");
    // Both outcomes end in "new", so this wait suits either row; the comparison after it tells
    // cleared from kept.
    QTRY_VERIFY(rig.c.mmReceiveUDP->bytes().endsWith("new"));
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), cleared ? QByteArray("new") : old + "new");
}

void TestRelay::zeroByteEndsTheShownText()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());
    // The explicit length keeps the bytes after the zero; built from the literal alone, the array
    // would stop at "ab".
    const QByteArray data("ab\0cd", 5);
    client->write(data);
    QCOMPARE(rig.datagram(), data);
    // Only the display stops at the zero byte. The forwarded datagram, lbRX and lbUDPTX all cover
    // the full 5 bytes.
    QCOMPARE(rig.c.mmReceive->bytes(), QByteArray("ab"));
    QCOMPARE(counter(rig.c.lbRX), 5);
    QCOMPARE(counter(rig.c.lbUDPTX), 5);
}

void TestRelay::lineBreaksByRole()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());
    client->write("a\n");
    QCOMPARE(rig.datagram(), QByteArray("a\n"));
    QCOMPARE(rig.c.mmReceive->bytes(), QByteArray("a\n")); // kept in the server role

    // The UDP pane expands a lone line feed even in the server role, where the TCP pane has just
    // kept it.
    rig.sendDatagram("b\n");
    QTRY_COMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray("b\r\n"));

    // A second window takes the client role, in which the TCP pane expands line feeds too.
    WindowRig clientRig;
    QVERIFY2(clientRig.startPeers(), clientRig.failure());
    QTcpSocket *server = clientRig.connectAsClient();
    QVERIFY2(server, clientRig.failure());
    server->write("c\n");
    QTRY_COMPARE(clientRig.c.mmReceive->bytes(), QByteArray("c\r\n"));
}

void TestRelay::hexDisplayRunsChunksTogether()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    rig.c.cbHexDisplay->click();
    rig.sendDatagram("AB");
    // Each byte becomes two hex digits and a space. The trailing space already separates the next
    // chunk, so "C" simply adds "43 ".
    QTRY_COMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray("41 42 "));
    rig.sendDatagram("C");
    QTRY_COMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray("41 42 43 "));
    // Leaving hex mode converts the text already in the pane, giving the three original bytes back
    // without separators.
    rig.c.cbHexDisplay->click();
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray("ABC"));
}

void TestRelay::datagramSizes()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());
    rig.c.btnStopDisplay->click();
    // Sent first on purpose: if it were forwarded, the client would read 'x' bytes ahead of the
    // 'y' block.
    rig.sendDatagram(QByteArray(9000, 'x')); // too large: dropped unseen and uncounted
    rig.sendDatagram(QByteArray(8192, 'y'));
    // An empty datagram adds nothing to either counter and sends nothing to the client, which the
    // final quiet check confirms.
    rig.sendDatagram(QByteArray());
    QCOMPARE(WindowRig::received(client, 8192), QByteArray(8192, 'y'));
    QTRY_COMPARE(counter(rig.c.lbUDPRX), 8192);
    QCOMPARE(counter(rig.c.lbTX), 8192);
    QVERIFY(WindowRig::quiet(client));
}

void TestRelay::burstLongerThanOneTurnThenMore()
{
    // More datagrams than one turn of the event loop handles: the rest waits for the
    // next turn, and datagrams that come later are still read.
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    const int burst = 3000;
    for (int i = 0; i < burst; ++i)
        rig.sendDatagram(QByteArray(64, char('a' + i % 26)));
    // The exact total, 3000 * 64 = 192000 bytes, is reached only if no datagram of the burst is
    // lost.
    QTRY_COMPARE_WITH_TIMEOUT(counter(rig.c.lbUDPRX), burst * 64, 20000);
    // Lets the event loop run on after the burst, so "late" tests whether reading resumes rather
    // than joining the backlog.
    QTest::qWait(100);
    rig.sendDatagram("late");
    QTRY_COMPARE(counter(rig.c.lbUDPRX), burst * 64 + 4);
    QVERIFY(rig.c.mmReceiveUDP->bytes().endsWith("late"));
}

void TestRelay::largeTcpWritesBecomeDatagramsOfAtMost8192()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());
    rig.c.btnStopDisplay->click();
    QByteArray data(100000, Qt::Uninitialized);
    // Neighbouring bytes differ, so a dropped or repeated byte shifts what follows and fails the
    // final comparison.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    client->write(data);
    QByteArray forwarded;
    // The number of datagrams is left open, since TCP may deliver the data in pieces of any size;
    // at 8192 bytes each, 100000 bytes need at least 13.
    while (forwarded.size() < data.size()) {
        const QByteArray d = rig.datagram();
        // On a timeout the failure message gives the number of bytes that did arrive.
        QVERIFY2(d != "<none>", qPrintable(QString::number(forwarded.size())));
        QVERIFY(d.size() <= 8192);
        forwarded += d;
    }
    QCOMPARE(forwarded, data);
    QCOMPARE(counter(rig.c.lbRX), data.size());
    QCOMPARE(counter(rig.c.lbUDPTX), data.size());
}

void TestRelay::badDestinationPortWarnsPerChunk()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *server = rig.connectAsClient();
    QVERIFY2(server, rig.failure());
    // Emptied only after the connection is up, so the bad port affects forwarding and not the
    // connecting.
    rig.c.edtUDPRemotePort->setText("");
    server->write("one");
    QTRY_COMPARE(rig.alerts.texts(), QStringList({"数据发往UDP网络失败"}));
    QTest::qWait(20);
    server->write("two");
    // The second chunk must raise its own warning; the first does not silence later ones.
    QTRY_COMPARE(rig.alerts.texts().size(), 2);
    // A failed forward leaves reception intact: both chunks are shown and counted as 3 + 3 bytes,
    // while lbUDPTX stays at 0.
    QCOMPARE(rig.c.mmReceive->bytes(), QByteArray("onetwo"));
    QCOMPARE(counter(rig.c.lbRX), 6);
    QCOMPARE(counter(rig.c.lbUDPTX), 0);
}

void TestRelay::datagramBeforeTheConnectionCountsOnly()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    rig.c.rbClient->click();
    // Never answers: the connection stays pending, unless this machine refuses the
    // address at once, which ends the bind with its box.
    const bool bound = rig.bind("192.0.2.1", 9);
    // A failed bind is tolerated only if the cannot-connect box is the sole message; any other
    // text fails the test.
    QVERIFY2(bound || rig.alerts.texts() == QStringList{Binding::kCannotConnect}, rig.failure());
    // The rest makes sense only while the connection is pending, so any other state skips the test
    // instead of failing it.
    if (rig.w->endpoints().TCPClient->state() != QAbstractSocket::ConnectingState)
        QSKIP("this machine refuses the documentation address at once");
    rig.sendDatagram("early");
    // The 5 bytes of "early" are added to lbTX although no connection exists yet, and no warning
    // appears.
    QTRY_COMPARE(counter(rig.c.lbTX), 5);
    QVERIFY(rig.alerts.messages.isEmpty());
}

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class definition; without it the meta-object code would be missing at link time.
LARKSPAN_WIDGET_TEST_MAIN(TestRelay)
#include "tst_relay.moc"

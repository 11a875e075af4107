// The bridge's core with no window and no widget: plain options, real loopback peers.
#include "datapath/Outlet.h"
#include "net/Binding.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "net/UdpListener.h"
#include "platform/LineAlerts.h"
#include "support/core/BridgeRig.h"

#include <QBuffer>
#include <QDateTime>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>

namespace {

// Runs the bridge on loopback sockets with no window and checks where bytes go, what is logged and
// counted, and what remains open afterwards. A test fills in the rig's settings, binds in one
// role, lets peers or the outlet send, and then compares three views of the same traffic: the
// bytes a peer receives, the log entries and the byte counters. Other tests bind with unusable
// ports, end connections from either side, or write the alerts as text lines. Settings changed
// after a bind are handed over with apply() before they are used.
const quint32 kLoopback = QHostAddress(QHostAddress::LocalHost).toIPv4Address();

// Each text is four bytes long and names its sender, such as "tcp0" for client 0. The expected
// UdpOut count depends on that length.
QByteArray tcpText(int client)
{
    return "tcp" + QByteArray::number(client);
}

} // namespace

// Each test function builds its own BridgeRig, so settings, log entries and counters of one data
// row never reach the next.
class TestCore : public QObject {
    Q_OBJECT
private slots:
    void relayRoutes_data();
    void relayRoutes();
    void outletRoutes_data();
    void outletRoutes();
    void bindingRoutes_data();
    void bindingRoutes();
    void serverEndsTheClientRole();
    void clientTableRoutes_data();
    void clientTableRoutes();
    void boxesWithoutAWindowAreLines();
};

void TestCore::relayRoutes_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<InboundTcp>("inboundTcp");
    QTest::addColumn<InboundUdp>("inboundUdp");
    QTest::addColumn<bool>("noForwardToTcp");
    QTest::addColumn<bool>("noForwardToUdp");
    // TCP peers whose bytes leave as datagrams; TCP peers the datagram reaches. In the
    // server role the peers are clients 0 and 1; in the client role peer 0 is the server.
    QTest::addColumn<QList<int>>("toUdp");
    QTest::addColumn<QList<int>>("toTcp");

    const auto all = InboundTcp::AllClientsToUdp;
    const auto allUdp = InboundUdp::AllClients;
    QTest::newRow("server, all clients both ways")
        << Role::Server << all << allUdp << false << false << QList<int>{0, 1} << QList<int>{0, 1};
    QTest::newRow("server, ignored both ways")
        << Role::Server << InboundTcp::Ignore << InboundUdp::Ignore << false << false
        << QList<int>{} << QList<int>{};
    // Nothing is selected beforehand in this row. The bridge then takes the first entry, which is
    // why client 0 is expected both ways.
    QTest::newRow("server, the selected client both ways")
        << Role::Server << InboundTcp::SelectedClientToUdp << InboundUdp::SelectedClient << false
        << false << QList<int>{0} << QList<int>{0};
    QTest::newRow("client, both ways")
        << Role::Client << all << allUdp << false << false << QList<int>{0} << QList<int>{0};
    // The two noForward flags are tried in the client role, one at a time, to show that each
    // blocks its own direction and leaves the other working.
    QTest::newRow("client, not to TCP")
        << Role::Client << all << allUdp << true << false << QList<int>{0} << QList<int>{};
    QTest::newRow("client, not to UDP")
        << Role::Client << all << allUdp << false << true << QList<int>{} << QList<int>{0};
}

void TestCore::relayRoutes()
{
    QFETCH(Role, role);
    QFETCH(InboundTcp, inboundTcp);
    QFETCH(InboundUdp, inboundUdp);
    QFETCH(bool, noForwardToTcp);
    QFETCH(bool, noForwardToUdp);
    QFETCH(QList<int>, toUdp);
    QFETCH(QList<int>, toTcp);

    BridgeRig rig;
    rig.settings.inboundTcp = inboundTcp;
    rig.settings.inboundUdp = inboundUdp;
    rig.settings.noForwardToTcp = noForwardToTcp;
    rig.settings.noForwardToUdp = noForwardToUdp;
    // The settings are complete before the bind, so no apply() follows here, unlike in
    // outletRoutes, which changes a port afterwards.
    QVERIFY2(rig.bind(role), rig.failure());
    QList<QTcpSocket *> peers;
    if (role == Role::Server) {
        for (int i = 0; i < 2; ++i)
            peers << rig.addClient();
    } else {
        peers << rig.serverSide();
    }
    QVERIFY2(!peers.contains(nullptr), rig.failure());

    // Each peer's bytes in turn: told as an arrival from that peer, then forwarded or not.
    qint64 tcpIn = 0;
    for (int i = 0; i < peers.size(); ++i) {
        peers[i]->write(tcpText(i));
        // The wait is for the running total of arrivals. Peers are thus handled one at a time, and
        // entry i of the log belongs to peer i.
        QVERIFY2(rig.arrivals(Side::Tcp, i + 1), rig.failure());
        const TrafficLog::Entry in = rig.log.of(Direction::In, Side::Tcp).at(i);
        QCOMPARE(in.bytes, tcpText(i));
        QCOMPARE(in.cause, Cause::Arrival);
        QCOMPARE(in.connection.remote.address, kLoopback);
        // The two ends mirror each other: what the bridge calls remote is the peer's local port,
        // and what it calls local is the port the peer connected to.
        QCOMPARE(in.connection.remote.port, peers[i]->localPort());
        QCOMPARE(in.connection.local.port, peers[i]->peerPort());
        tcpIn += in.bytes.size();
        if (toUdp.contains(i))
            QCOMPARE(rig.datagram(), tcpText(i));
    }
    // The expected datagrams have been read in the loop above. A stray one can only be noticed by
    // giving it time to turn up, here 50 ms.
    QTest::qWait(50);
    QVERIFY2(!rig.udpPeer.hasPendingDatagrams(), rig.udpPeer.receiveDatagram().data().constData());
    // Forwarding the selected client's bytes selected the first entry, visibly.
    if (role == Role::Server && inboundTcp == InboundTcp::SelectedClientToUdp)
        QCOMPARE(rig.list.selected(), rig.list.entries().first());

    // A datagram: told with its sender, then written to the peers the options name.
    QVERIFY2(rig.sendDatagram("udp"), rig.failure());
    QVERIFY2(rig.arrivals(Side::Udp, 1), rig.failure());
    const TrafficLog::Entry in = rig.log.of(Direction::In, Side::Udp).at(0);
    QCOMPARE(in.bytes, QByteArray("udp"));
    QCOMPARE(in.connection.remote.address, kLoopback);
    // The datagram is sent from udpSource, while udpPeer is the socket that receives what the
    // bridge sends. The log must therefore name the actual sender and not the configured target.
    QCOMPARE(in.connection.remote.port, rig.udpSource.localPort());
    QCOMPARE(in.connection.local.port, rig.udpPort());
    for (int i : toTcp)
        QCOMPARE(receivedFrom(peers[i], 3), QByteArray("udp"));
    for (int i = 0; i < peers.size(); ++i) {
        if (!toTcp.contains(i))
            QVERIFY(!peers[i]->waitForReadyRead(50));
    }

    // What left was told as relayed, to the peer it went to, and counted.
    const QList<TrafficLog::Entry> udpOut = rig.log.of(Direction::Out, Side::Udp);
    const QList<TrafficLog::Entry> tcpOut = rig.log.of(Direction::Out, Side::Tcp);
    QCOMPARE(udpOut.size(), toUdp.size());
    QCOMPARE(tcpOut.size(), toTcp.size());
    for (const TrafficLog::Entry &out : udpOut) {
        QCOMPARE(out.cause, Cause::Relayed);
        QCOMPARE(out.connection.remote.port, rig.udpPeer.localPort());
    }
    // The entries are paired with toTcp by position, so the order of the writes is checked too:
    // with {0, 1}, the first entry must name client 0 and the second client 1.
    for (int n = 0; n < tcpOut.size(); ++n) {
        QCOMPARE(tcpOut[n].cause, Cause::Relayed);
        QCOMPARE(tcpOut[n].connection.remote.port, peers[toTcp[n]]->localPort());
    }
    // The counters hold bytes, not messages. With two clients and all traffic forwarded, TcpIn is
    // 8, UdpIn is 3, UdpOut is 2 * 4 = 8 and TcpOut is 2 * 3 = 6. Arrivals count even when they
    // are ignored: in that row TcpIn is still 8 and UdpIn 3, while both outgoing counters stay 0.
    QCOMPARE(rig.bridge->counters().value(Counter::TcpIn), tcpIn);
    QCOMPARE(rig.bridge->counters().value(Counter::UdpIn), 3);
    QCOMPARE(rig.bridge->counters().value(Counter::UdpOut), qint64(toUdp.size()) * 4);
    QCOMPARE(rig.bridge->counters().value(Counter::TcpOut), qint64(toTcp.size()) * 3);
    for (int n = 1; n < rig.log.entries.size(); ++n)
        QVERIFY(rig.log.entries[n].time >= rig.log.entries[n - 1].time);
    QVERIFY2(rig.alerts.texts.isEmpty(), qPrintable(rig.alerts.texts.join(QLatin1Char('|'))));
}

void TestCore::outletRoutes_data()
{
    // The outlet's ways out, each with a sender's cause: the bytes arrive, the write is
    // told with that cause and counted once.
    QTest::addColumn<QString>("route");
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("all clients, send button") << "all" << Cause::SendButton << true;
    QTest::newRow("all clients, keystroke") << "all" << Cause::Keystroke << true;
    QTest::newRow("selected client, list entry") << "selected" << Cause::ListEntry << true;
    QTest::newRow("selected client, cycle send") << "selected" << Cause::CycleSend << true;
    QTest::newRow("server, auto send") << "server" << Cause::AutoSend << true;
    QTest::newRow("server, file send") << "server" << Cause::FileSend << true;
    QTest::newRow("UDP, send button") << "udp" << Cause::SendButton << true;
    QTest::newRow("UDP, file send") << "udp" << Cause::FileSend << true;
    QTest::newRow("UDP to no port") << "no port" << Cause::SendButton << false;
}

void TestCore::outletRoutes()
{
    QFETCH(QString, route);
    QFETCH(Cause, cause);
    QFETCH(bool, leaves);

    BridgeRig rig;
    const bool server = route == QLatin1String("server");
    // Only writeToServer needs the client role. The other routes, UDP included, run in the server
    // role with two clients connected.
    QVERIFY2(rig.bind(server ? Role::Client : Role::Server), rig.failure());
    QTcpSocket *first = server ? rig.serverSide() : rig.addClient();
    QTcpSocket *second = server ? nullptr : rig.addClient();
    // A null second client is expected in the client role, where the single peer is the server,
    // and is a failure otherwise.
    QVERIFY2(first && (server || second), rig.failure());
    // 65536 is one above the highest port number, so the send has to return false and leave
    // neither a log entry nor a count.
    if (route == QLatin1String("no port"))
        rig.settings.udpRemotePort = QStringLiteral("65536");
    rig.apply();

    Outlet &outlet = rig.bridge->outlet();
    // The explicit length keeps the zero byte and the text behind it: 7 + 1 + 11 = 19 bytes.
    // Without it the array would end after "payload", and a write that stops at a zero would go
    // unnoticed.
    const QByteArray payload("payload\0with a zero", 19);
    bool sent = false;
    QList<QTcpSocket *> reached;
    Side side = Side::Tcp;
    if (route == QLatin1String("all")) {
        sent = outlet.writeToAllClients(payload, cause);
        reached = {first, second};
    } else if (route == QLatin1String("selected")) {
        sent = outlet.writeToSelectedClient(payload, cause);
        reached = {first};
        // The first entry became the selection, as a user would see it.
        QCOMPARE(rig.list.selected(), rig.list.entries().first());
    } else if (server) {
        sent = outlet.writeToServer(payload, cause);
        reached = {first};
    } else {
        side = Side::Udp;
        sent = outlet.sendUdp(payload, cause);
    }
    QCOMPARE(sent, leaves);

    for (QTcpSocket *peer : reached)
        QCOMPARE(receivedFrom(peer, payload.size()), payload);
    // On the selected and UDP routes the second client is connected but not addressed, so it must
    // stay silent.
    if (second && !reached.contains(second))
        QVERIFY(!second->waitForReadyRead(50));
    if (side == Side::Udp && leaves)
        QCOMPARE(rig.datagram(), payload);

    const QList<TrafficLog::Entry> out = rig.log.of(Direction::Out, side);
    // One log entry is expected for each socket written to: two for all clients, one for the
    // selected client, the server or UDP, and none without a valid port. For all clients TcpOut is
    // then 2 * 19 = 38 bytes.
    const int writes = side == Side::Udp ? (leaves ? 1 : 0) : int(reached.size());
    QCOMPARE(out.size(), writes);
    for (int n = 0; n < writes; ++n) {
        QCOMPARE(out[n].cause, cause);
        QCOMPARE(out[n].bytes, payload);
        const quint16 port = side == Side::Udp ? rig.udpPeer.localPort() : reached[n]->localPort();
        QCOMPARE(out[n].connection.remote.port, port);
    }
    QCOMPARE(rig.bridge->counters().value(side == Side::Tcp ? Counter::TcpOut : Counter::UdpOut),
             qint64(writes) * payload.size());
    // What the outlet sends is not relayed onwards, so the other side must show no outgoing
    // traffic at all.
    QVERIFY(rig.log.of(Direction::Out, side == Side::Tcp ? Side::Udp : Side::Tcp).isEmpty());
}

void TestCore::bindingRoutes_data()
{
    QTest::addColumn<Role>("role");
    // "taken": a port another socket holds; "bad": no port; otherwise the rig's choice.
    QTest::addColumn<QString>("tcpPort");
    QTest::addColumn<QString>("udpPort");
    QTest::addColumn<QString>("box"); // %1: the port text
    QTest::newRow("server role") << Role::Server << ""
                                 << ""
                                 << "";
    QTest::newRow("client role") << Role::Client << ""
                                 << ""
                                 << "";
    QTest::newRow("UDP port taken") << Role::Server << ""
                                    << "taken"
                                    << "%1号UDP端口无法打开，可能已经被占用";
    QTest::newRow("TCP port taken") << Role::Server << "taken"
                                    << ""
                                    << "%1端口已经被占用";
    QTest::newRow("client role, no port") << Role::Client << "bad"
                                          << "" << Binding::kCannotConnect;
}

void TestCore::bindingRoutes()
{
    QFETCH(Role, role);
    QFETCH(QString, tcpPort);
    QFETCH(QString, udpPort);
    QFETCH(QString, box);

    BridgeRig rig;
    QTcpServer tcpHolder;
    QUdpSocket udpHolder;
    // Port 0 lets the system pick a free port, so the rows depend on no fixed number. Both sockets
    // keep their ports until the test ends, which makes "taken" true at the second bind.
    QVERIFY(tcpHolder.listen(QHostAddress::AnyIPv4, 0));
    QVERIFY(udpHolder.bind(QHostAddress::AnyIPv4, 0));
    const bool bound = rig.bind(role);
    QCOMPARE(bound, true);
    QVERIFY(rig.bridge->bound());
    // Each row starts with a bind that works and is then undone. The bind below therefore also
    // shows that the bridge can be bound again, and that a failure there comes from the row's
    // ports.
    rig.bridge->binding().unbind();
    QCOMPARE(rig.view.shown(), PlainBindingView::Shown::Unbound);
    QVERIFY(!rig.bridge->bound());

    // Again with the ports the row names.
    QString portText;
    // Both checks write to the same portText. That works because no row makes both ports unusable,
    // so it holds the one port the box has to name.
    if (tcpPort == QLatin1String("taken"))
        rig.settings.tcpPort = portText = QString::number(tcpHolder.serverPort());
    else if (tcpPort == QLatin1String("bad"))
        rig.settings.tcpPort = portText = QStringLiteral("99999");
    if (udpPort == QLatin1String("taken"))
        rig.settings.udpPort = portText = QString::number(udpHolder.localPort());
    rig.apply();
    rig.bridge->binding().bind();

    const Endpoints &e = rig.bridge->endpoints();
    if (box.isEmpty()) {
        QCOMPARE(rig.view.shown(), PlainBindingView::Shown::Bound);
        QVERIFY(rig.alerts.texts.isEmpty());
        QVERIFY(rig.bridge->udpListener().isOpen());
        QCOMPARE(e.TCPServer->isListening(), role == Role::Server);
        // A client role that shows as bound must also have a real connection, which is confirmed
        // from the server's end.
        if (role == Role::Client)
            QVERIFY2(rig.serverSide(), rig.failure());
        rig.bridge->binding().unbind();
    } else {
        // Comparing whole lists demands exactly one box. With port 50123 taken for TCP, the text
        // is "50123端口已经被占用". A text without %1 is compared as it stands, since arg() prints a
        // warning when it finds no place marker.
        QCOMPARE(rig.alerts.texts,
                 QStringList{box.contains(QLatin1String("%1")) ? box.arg(portText) : box});
    }
    // Unbound either way, with nothing left open.
    QCOMPARE(rig.view.shown(), PlainBindingView::Shown::Unbound);
    // When one port fails, an endpoint for the other may already have been opened. Each socket is
    // therefore checked by itself instead of relying on bound() alone.
    QVERIFY(!rig.bridge->bound());
    QVERIFY(!rig.bridge->udpListener().isOpen());
    QCOMPARE(e.IdUDPServer->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!e.TCPServer->isListening());
    QCOMPARE(e.TCPClient->state(), QAbstractSocket::UnconnectedState);
}

void TestCore::serverEndsTheClientRole()
{
    BridgeRig rig;
    QVERIFY2(rig.bind(Role::Client), rig.failure());
    QTcpSocket *server = rig.serverSide();
    QVERIFY2(server, rig.failure());
    server->close();
    // The close reaches the bridge through the event loop, so it is awaited. It leads to
    // Disconnected, a state apart from the Unbound that follows unbind(). By the time it shows,
    // the UDP listener must be closed as well, and no box may have appeared.
    QTRY_COMPARE(rig.view.shown(), PlainBindingView::Shown::Disconnected);
    QVERIFY(!rig.view.bound());
    QVERIFY(!rig.bridge->udpListener().isOpen());
    QVERIFY(rig.alerts.texts.isEmpty());
}

void TestCore::clientTableRoutes_data()
{
    // Three clients listed; then one way of losing some of them.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("left"); // the clients still listed, by number
    QTest::newRow("a client closes") << "peer closes" << QList<int>{0, 2};
    QTest::newRow("the selected client is disconnected") << "selected" << QList<int>{0, 2};
    QTest::newRow("every client is disconnected") << "all" << QList<int>{};
    QTest::newRow("unbound") << "unbind" << QList<int>{};
}

void TestCore::clientTableRoutes()
{
    QFETCH(QString, how);
    QFETCH(QList<int>, left);

    BridgeRig rig;
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QStringList entries;
    for (int i = 0; i < 3; ++i) {
        QTcpSocket *peer = rig.addClient();
        QVERIFY2(peer, rig.failure());
        // A client is listed as "(handle)address" and found by that text.
        const QString entry = rig.list.entries().last();
        QVERIFY2(entry.endsWith(QLatin1String(")127.0.0.1")), qPrintable(entry));
        const int record = rig.bridge->table().find(entry);
        // An entry that is not found gives a negative number, so the result is tested before it is
        // used as an index.
        QVERIFY(record >= 0);
        QVERIFY(rig.bridge->table().record(record).inUse);
        entries << entry;
    }

    ServerClients &clients = rig.bridge->clients();
    // Both ways of losing a single client pick number 1, the middle one. The expected {0, 2} thus
    // shows that the neighbours on either side stay listed and keep their order.
    if (how == QLatin1String("peer closes")) {
        rig.clients[1]->disconnectFromHost();
    } else if (how == QLatin1String("selected")) {
        // The list selects by an entry's id and not by its position, so the position is translated
        // first.
        rig.list.select(rig.list.idAt(1));
        clients.miSelectConnectClick();
    } else if (how == QLatin1String("all")) {
        clients.miDisconnectClick();
    } else {
        rig.bridge->binding().unbind();
    }

    QStringList expected;
    for (int i : left)
        expected << entries[i];
    // A peer's close arrives through the event loop, so the list may need a moment to shrink.
    QTRY_COMPARE(rig.list.entries(), expected);
    for (int i = 0; i < 3; ++i) {
        const int record = rig.bridge->table().find(entries[i]);
        // The check for a negative index comes first, so record() is not called for an entry that
        // has gone. A record that is found but no longer in use counts as lost too.
        QCOMPARE(record >= 0 && rig.bridge->table().record(record).inUse, left.contains(i));
        // A client that is no longer listed is no longer connected either.
        if (!left.contains(i))
            QTRY_COMPARE(rig.clients[size_t(i)]->state(), QAbstractSocket::UnconnectedState);
    }
    // In the row that disconnects the selected client, the selection has to vanish with its entry
    // and not move on to a neighbour.
    QCOMPARE(rig.list.selected(), QString());
}

void TestCore::boxesWithoutAWindowAreLines()
{
    // With no window, each box is one line and the bridge goes on at once.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Declared before the rig that receives its address, so it is destroyed after the rig and
    // stays valid for as long as the rig may write to it.
    LineAlerts lines(&out);
    BridgeRig rig(&lines);
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
    // Two binds fail in turn, each for one reason: first the UDP port is held by another socket
    // while TCP may take any free port, then the client role gets a TCP port above 65535 while UDP
    // is free to choose. The second bind needs no unbind() before it, because the first one
    // failed.
    rig.settings.tcpPort = QStringLiteral("0");
    rig.settings.udpPort = QString::number(holder.localPort());
    rig.apply();
    rig.bridge->binding().bind();
    rig.settings.role = Role::Client;
    rig.settings.udpPort = QStringLiteral("0");
    rig.settings.tcpPort = QStringLiteral("99999");
    rig.apply();
    rig.bridge->binding().bind();

    const QList<QByteArray> written = out.data().split('\n');
    // Each line ends with a newline, so splitting two lines gives three parts, the last of them
    // empty. More parts would mean that a box was written twice or broken over lines.
    QCOMPARE(written.size(), 3);
    QVERIFY(written[2].isEmpty());
    const QStringList expected{QString::number(holder.localPort()) +
                                   QStringLiteral("号UDP端口无法打开，可能已经被占用"),
                               Binding::kCannotConnect};
    for (int i = 0; i < 2; ++i) {
        const QString line = QString::fromUtf8(written[i]);
        // "<local time> warning: <text>"
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // An ISO time has a "T" between date and time and no space, so the first space in the line
        // marks its end.
        QVERIFY2(QDateTime::fromString(line.left(space), Qt::ISODateWithMs).isValid(),
                 qPrintable(line));
        QCOMPARE(line.mid(space + 1), QStringLiteral("warning: ") + expected[i]);
    }
    QCOMPARE(rig.view.shown(), PlainBindingView::Shown::Unbound);
}

// This main creates a QCoreApplication and no QApplication. Creating a widget would abort the run,
// which keeps the tested core free of them.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"

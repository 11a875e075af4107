#include "support/core/BridgeRig.h"

#include "net/Binding.h"
#include "net/UdpListener.h"

#include <QNetworkDatagram>
#include <QTest>

void TrafficLog::traffic(const TrafficEvent &event)
{
    entries.append({event.direction, event.side, event.cause, event.connection,
                    event.bytes.toByteArray(), event.time});
}

QList<TrafficLog::Entry> TrafficLog::of(Direction direction, Side side) const
{
    QList<Entry> out;
    for (const Entry &e : entries) {
        if (e.direction == direction && e.side == side)
            out << e;
    }
    return out;
}

// The host takes the addresses of view, alerts and log, which are declared before bridge and so
// already exist here; list is declared after it because it refers into the bridge.
BridgeRig::BridgeRig(Alerts *boxes)
    : bridge(std::make_unique<Bridge>([&] {
          Bridge::Host host;
          host.view = &view;
          host.alerts = boxes ? boxes : &alerts;
          host.display = &log;
          return host;
      }())),
      list(bridge->clientList())
{
}

BridgeRig::~BridgeRig()
{
    // The bridge's sockets go before the peers that point at them.
    bridge.reset();
}

bool BridgeRig::fail(const char *what, const QString &why)
{
    // Kept in a member because failure() hands out a pointer into it, good until the next failed
    // step replaces it.
    m_failure = QStringLiteral("could not %1: %2").arg(QLatin1String(what), why).toUtf8();
    return false;
}

bool BridgeRig::bind(Role role)
{
    // The peers open first because the settings below need their ports: if the system picks 40000,
    // udpRemotePort becomes "40000".
    if (!udpPeer.bind(QHostAddress::LocalHost, 0))
        return fail("bind the UDP peer", udpPeer.errorString());
    if (!udpSource.bind(QHostAddress::LocalHost, 0))
        return fail("bind the UDP source", udpSource.errorString());
    settings.role = role;
    settings.udpPort = QStringLiteral("0");
    settings.udpRemoteHost = QStringLiteral("127.0.0.1");
    settings.udpRemotePort = QString::number(udpPeer.localPort());
    if (role == Role::Server) {
        settings.tcpPort = QStringLiteral("0");
    } else {
        if (!remote.listen(QHostAddress::LocalHost, 0))
            return fail("listen for the client role", remote.errorString());
        settings.remoteHost = QStringLiteral("127.0.0.1");
        settings.tcpPort = QString::number(remote.serverPort());
    }
    apply();
    bridge->binding().bind();
    // The outcome is read from the view. With boxes given to the constructor, alerts records
    // nothing and the reason stays blank.
    if (!view.bound())
        return fail("bind", alerts.texts.join(QLatin1Char('|')));
    return true;
}

QTcpSocket *BridgeRig::addClient()
{
    auto peer = std::make_unique<QTcpSocket>();
    const int before = list.count();
    peer->connectToHost(QHostAddress::LocalHost, tcpPort());
    // The count must match exactly: with 2 clients listed it waits for 3, so none may leave
    // meanwhile.
    if (!QTest::qWaitFor([&] { return list.count() == before + 1; })) {
        fail("list a client", peer->errorString());
        return nullptr;
    }
    clients.push_back(std::move(peer));
    return clients.back().get();
}

QTcpSocket *BridgeRig::serverSide()
{
    // nextPendingConnection() hands out a connection once, so the socket is kept for later calls;
    // remote owns it.
    if (!m_serverSide) {
        if (!remote.hasPendingConnections() && !remote.waitForNewConnection(5000)) {
            fail("accept the client role", remote.errorString());
            return nullptr;
        }
        m_serverSide = remote.nextPendingConnection();
    }
    // A connection accepted here may not have been noticed by the bridge's own socket yet.
    if (!QTest::qWaitFor([this] {
            return bridge->endpoints().TCPClient->state() == QAbstractSocket::ConnectedState;
        })) {
        fail("connect the client role", bridge->endpoints().TCPClient->errorString());
        return nullptr;
    }
    return m_serverSide;
}

QByteArray BridgeRig::datagram()
{
    if (!QTest::qWaitFor([this] { return udpPeer.hasPendingDatagrams(); })) {
        fail("receive a datagram", QStringLiteral("none came"));
        return {};
    }
    return udpPeer.receiveDatagram().data();
}

bool BridgeRig::sendDatagram(const QByteArray &data)
{
    if (udpSource.writeDatagram(data, QHostAddress::LocalHost, udpPort()) != data.size())
        return fail("send a datagram", udpSource.errorString());
    return true;
}

bool BridgeRig::arrivals(Side side, int count)
{
    // Counts all matching entries in the log, not new ones: after 2 arrivals, waiting for one more
    // takes a count of 3.
    if (QTest::qWaitFor([&] { return log.of(Direction::In, side).size() >= count; }))
        return true;
    return fail("see the arrivals", QString::number(log.of(Direction::In, side).size()));
}

quint16 BridgeRig::tcpPort() const
{
    return bridge->endpoints().TCPServer->serverPort();
}

quint16 BridgeRig::udpPort() const
{
    // The port really bound, since the setting still reads 0.
    return bridge->udpListener().local().port;
}

bool AlertTexts::show(Kind kind, const QString &text, std::function<void()> closed)
{
    if (!holdBoxes)
        return Alerts::show(kind, text, std::move(closed));
    texts << text;
    return held.show(text, std::move(closed));
}

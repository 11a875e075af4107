#include "net/ServerClients.h"

#include "net/ClientTable.h"
#include "net/DirectRead.h"
#include "net/Options.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Qt forgets a socket's descriptor and peer once it has closed, but the client is
// found again by the handle and address it had when it was entered.
constexpr char kHandle[] = "larkspanHandle";
constexpr char kAddress[] = "larkspanAddress";

qint32 handleOf(const QTcpSocket *socket)
{
    return socket->property(kHandle).toInt();
}

// Dotted IPv4, also for an IPv4 peer that Qt reports in the mapped form ::ffff:a.b.c.d.
QString dottedAddress(const QHostAddress &peer)
{
    bool ok = false;
    const quint32 v4 = peer.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : peer.toString();
}
} // namespace

QString ServerClients::entryTextOf(const QTcpSocket *socket)
{
    return ClientTable::entryText(handleOf(socket), socket->property(kAddress).toString());
}

ServerClients::ServerClients(ClientTable &table, ClientList &list, QTcpServer *server,
                             Traffic *traffic, QObject *parent)
    : QObject(parent), m_table(table), m_list(list), m_server(server), m_traffic(traffic)
{
}

void ServerClients::acceptPending()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        TCPServerClientConnect(socket);
}

void ServerClients::TCPServerClientConnect(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The relay reads arrivals from the descriptor itself.
    DirectRead::prepare(socket);
    socket->setProperty(kHandle, static_cast<qint32>(socket->socketDescriptor()));
    socket->setProperty(kAddress, dottedAddress(socket->peerAddress()));
    const Connection path = Traffic::connectionOf(socket);
    m_open.insert(socket, path);
    m_order.append(socket);
    if (m_traffic)
        m_traffic->tell(Lifecycle::Accepted, path);

    int index = m_table.firstFree();
    if (index < 0) {
        if (m_table.highWater() + 1 >= ClientTable::kRecords) {
            // the table is full: the client is not served at all
            drop(socket, Lifecycle::LocalClosed);
            return;
        }
        index = m_table.highWater() + 1;
        m_table.setHighWater(index);
    }

    ClientRecord &r = m_table.record(index);
    r.handle = handleOf(socket);
    r.connection = socket;
    r.path = path;
    r.hostName.clear();
    r.address = socket->property(kAddress).toString();
    r.inUse = true;
    // The reverse lookup may take long; its result fills the record later.
    r.lookupId = QHostInfo::lookupHost(r.address, this, SLOT(hostLookedUp(QHostInfo)));

    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { emit clientRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        ended(socket, Lifecycle::PeerClosed);
        TCPServerClientDisconnect(socket);
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError e) { TCPServerClientError(socket, e); });

    m_list.add(r.entryText());
}

void ServerClients::hostLookedUp(const QHostInfo &info)
{
    for (int i = 0; i <= m_table.highWater(); ++i) {
        ClientRecord &r = m_table.record(i);
        if (r.inUse && r.lookupId == info.lookupId()) {
            // A failed reverse lookup gives the address back as the name.
            const QString name = info.hostName();
            r.hostName = name == r.address ? QString() : name;
            r.lookupId = -1;
            return;
        }
    }
}

void ServerClients::TCPServerClientDisconnect(QTcpSocket *socket)
{
    m_list.remove(entryTextOf(socket));
    const qint32 handle = handleOf(socket);
    for (int i = 0; i <= m_table.highWater(); ++i) {
        ClientRecord &r = m_table.record(i);
        if (r.handle == handle) {
            r.release();
            break;
        }
    }
    drop(socket, Lifecycle::LocalClosed);
}

void ServerClients::TCPServerClientError(QTcpSocket *socket, QAbstractSocket::SocketError error)
{
    // The peer's orderly close is reported as this error; disconnected follows.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    const qint32 handle = handleOf(socket);
    for (int i = 0; i <= m_table.highWater(); ++i) {
        ClientRecord &r = m_table.record(i);
        if (r.handle == handle) {
            m_list.remove(r.entryText());
            r.release();
        }
    }
    drop(socket, Lifecycle::Aborted); // forgotten and closed: no unlisted connection stays open
}

void ServerClients::miDisconnectClick()
{
    m_list.clear();
    m_table.setHighWater(0);
    for (int i = 0; i < ClientTable::kRecords; ++i) {
        ClientRecord &r = m_table.record(i);
        if (!r.inUse)
            continue;
        // The disconnect handling runs before the disconnect returns.
        TCPServerClientDisconnect(r.connection);
        r.release();
    }
}

void ServerClients::miSelectConnectClick()
{
    const QString text = m_list.selected();
    if (text.isEmpty())
        return;
    const int index = m_table.find(text);
    if (index < 0)
        return;
    ClientRecord &r = m_table.record(index);
    TCPServerClientDisconnect(r.connection);
    r.release();
    m_list.remove(text);
}

void ServerClients::closeListener()
{
    m_server->close();
    const QList<QTcpSocket *> accepted =
        m_server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : accepted)
        drop(socket, Lifecycle::LocalClosed);
}

QList<Connection> ServerClients::openConnections() const
{
    QList<Connection> open;
    for (const QTcpSocket *socket : m_order)
        open.append(m_open.value(socket));
    return open;
}

void ServerClients::ended(QTcpSocket *socket, Lifecycle ending)
{
    const auto it = m_open.find(socket);
    if (it == m_open.end())
        return;
    const Connection path = *it;
    m_open.erase(it);
    m_order.removeOne(socket);
    if (m_traffic)
        m_traffic->tell(ending, path);
}

void ServerClients::drop(QTcpSocket *socket, Lifecycle ending)
{
    ended(socket, ending);
    // No handler of this class runs for the socket again, whatever Qt reports later.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

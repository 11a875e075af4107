#include "datapath/Outlet.h"

#include "net/ClientTable.h"
#include "net/Options.h"

#include <QTcpSocket>

const QString Outlet::kUdpFailed = QStringLiteral("数据发往UDP网络失败");

Outlet::Outlet(const Collaborators &with, const Endpoints &endpoints)
    : m_p(with), m_endpoints(endpoints), m_udp(endpoints.IdUDPClient),
      m_stalled([](QTcpSocket *socket) { socket->abort(); })
{
}

qint64 Outlet::write(QTcpSocket *socket, Payload payload)
{
    return payload.whole ? socket->write(*payload.whole)
                         : socket->write(payload.view.data(), payload.view.size());
}

Outlet::Written Outlet::writeTo(ClientRecord &client, Payload payload, Cause cause)
{
    if (!client.connection)
        return Written::Failed;
    if (stalled(client.connection))
        return Written::Stalled;
    if (write(client.connection, payload) < 0)
        return Written::Failed;
    // The ends kept since the accept: nothing asked of the socket on every write.
    m_p.traffic->tell(Direction::Out, Side::Tcp, cause, client.path, payload.view);
    return Written::Done;
}

bool Outlet::stalled(QTcpSocket *socket)
{
    if (socket->bytesToWrite() < kMaxUnsent)
        return false;
    m_stalled(socket);
    return true;
}

bool Outlet::writeToAllClients(Payload payload, Cause cause)
{
    bool all = true;
    m_p.table->forEachConnected([&](ClientRecord &r) {
        const Written written = writeTo(r, payload, cause);
        all = all && written == Written::Done;
        // A stalled client has left the table before anything was written to it, so
        // the others still get the payload; a failed write ends the walk.
        return written != Written::Failed;
    });
    return all;
}

void Outlet::selectFirstClientIfNone()
{
    m_p.list->selectFirstIfNone();
}

QString Outlet::selectedClient() const
{
    return m_p.list->selected();
}

std::optional<int> Outlet::selectedRecord()
{
    selectFirstClientIfNone();
    const QString selected = selectedClient();
    // A freed record holds handle 0 and matches no entry.
    const int index = selected.isEmpty() ? -1 : m_p.table->find(selected);
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

bool Outlet::writeToRecord(std::optional<int> index, Payload payload, Cause cause)
{
    return !index || writeTo(m_p.table->record(*index), payload, cause) == Written::Done;
}

bool Outlet::writeToSelectedClient(Payload payload, Cause cause)
{
    return writeToRecord(selectedRecord(), payload, cause);
}

bool Outlet::writeToServer(Payload payload, Cause cause)
{
    // A connection still being set up takes nothing; a socket error goes to the
    // connection's own error handling, so the send counts and goes on either way.
    QTcpSocket *socket = m_endpoints.TCPClient;
    if (socket->state() == QAbstractSocket::ConnectedState) {
        if (stalled(socket))
            return true;
        if (write(socket, payload) < 0)
            return false;
    }
    m_p.traffic->tell(Direction::Out, Side::Tcp, cause, Traffic::connectionOf(socket),
                      payload.view);
    return true;
}

int Outlet::sendUdp(const QByteArrayView *payloads, int count, Cause cause)
{
    const int sent = m_udp.send(m_p.destination->udpRemoteHost(), m_p.destination->udpRemotePort(),
                                payloads, count);
    if (sent > 0) {
        const Connection path = m_udp.path();
        for (int i = 0; i < sent; ++i)
            m_p.traffic->tell(Direction::Out, Side::Udp, cause, path, payloads[i]);
    }
    return sent;
}

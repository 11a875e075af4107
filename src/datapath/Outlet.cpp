#include "datapath/Outlet.h"

#include "controls/CounterLabel.h"
#include "net/ClientTable.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTcpSocket>

const QString Outlet::kUdpFailed = QStringLiteral("数据发往UDP网络失败");

Outlet::Outlet(const Controls &c, const Endpoints &endpoints, ClientTable &clients)
    : m_c(c), m_endpoints(endpoints), m_clients(clients), m_udp(endpoints.IdUDPClient),
      m_stalled([](QTcpSocket *socket) { socket->abort(); })
{
}

qint64 Outlet::write(QTcpSocket *socket, Payload payload)
{
    return payload.whole ? socket->write(*payload.whole)
                         : socket->write(payload.view.data(), payload.view.size());
}

Outlet::Written Outlet::writeTo(ClientRecord &client, Payload payload)
{
    if (!client.connection)
        return Written::Failed;
    if (stalled(client.connection))
        return Written::Stalled;
    if (write(client.connection, payload) < 0)
        return Written::Failed;
    m_c.lbTX->add(payload.view.size());
    return Written::Done;
}

bool Outlet::stalled(QTcpSocket *socket)
{
    if (socket->bytesToWrite() < kMaxUnsent)
        return false;
    m_stalled(socket);
    return true;
}

bool Outlet::writeToAllClients(Payload payload)
{
    bool all = true;
    m_clients.forEachConnected([&](ClientRecord &r) {
        const Written written = writeTo(r, payload);
        all = all && written == Written::Done;
        // A stalled client has left the table before anything was written to it, so
        // the others still get the payload; a failed write ends the walk.
        return written != Written::Failed;
    });
    return all;
}

void Outlet::selectFirstClientIfNone()
{
    if (m_c.lbTCPClient->count() > 0 && m_c.lbTCPClient->selectedItems().isEmpty())
        m_c.lbTCPClient->setCurrentRow(0);
}

QString Outlet::selectedClient() const
{
    const QList<QListWidgetItem *> selected = m_c.lbTCPClient->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

int Outlet::selectedRecord()
{
    selectFirstClientIfNone();
    const QString selected = selectedClient();
    // A freed record holds handle 0 and matches no entry.
    return selected.isEmpty() ? -1 : m_clients.find(selected);
}

bool Outlet::writeToRecord(int index, Payload payload)
{
    return index < 0 || writeTo(m_clients.record(index), payload) == Written::Done;
}

bool Outlet::writeToSelectedClient(Payload payload)
{
    return writeToRecord(selectedRecord(), payload);
}

bool Outlet::writeToServer(Payload payload)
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
    m_c.lbTX->add(payload.view.size());
    return true;
}

int Outlet::sendUdp(const QByteArrayView *payloads, int count)
{
    const int sent =
        m_udp.send(m_c.edtUDPRemoteIP->text(), m_c.edtUDPRemotePort->text(), payloads, count);
    qint64 bytes = 0;
    for (int i = 0; i < sent; ++i)
        bytes += payloads[i].size();
    if (sent > 0)
        m_c.lbUDPTX->add(bytes);
    return sent;
}

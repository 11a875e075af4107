#include "datapath/Outlet.h"

#include "controls/CounterLabel.h"
#include "net/ClientTable.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTcpSocket>

const QString Outlet::kUdpFailed = QStringLiteral("数据发往UDP网络失败");

Outlet::Outlet(const Controls &c, const Endpoints &endpoints, ClientTable &clients)
    : m_c(c), m_endpoints(endpoints), m_clients(clients), m_udp(endpoints.IdUDPClient)
{
}

bool Outlet::writeTo(ClientRecord &client, const QByteArray &payload)
{
    if (!client.connection || client.connection->write(payload) < 0)
        return false;
    m_c.lbTX->add(payload.size());
    return true;
}

bool Outlet::writeToAllClients(const QByteArray &payload)
{
    bool written = true;
    m_clients.forEachConnected([&](ClientRecord &r) { return written = writeTo(r, payload); });
    return written;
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

bool Outlet::writeToSelectedClient(const QByteArray &payload)
{
    selectFirstClientIfNone();
    const QString selected = selectedClient();
    if (selected.isEmpty())
        return true;
    // A freed record holds handle 0 and matches no entry.
    const int index = m_clients.find(selected);
    return index < 0 || writeTo(m_clients.record(index), payload);
}

bool Outlet::writeToServer(const QByteArray &payload)
{
    // A connection still being set up takes nothing; a socket error goes to the
    // connection's own error handling, so the send counts and goes on either way.
    QTcpSocket *socket = m_endpoints.TCPClient;
    if (socket->state() == QAbstractSocket::ConnectedState && socket->write(payload) < 0)
        return false;
    m_c.lbTX->add(payload.size());
    return true;
}

bool Outlet::sendUdp(const QByteArray &payload)
{
    if (!m_udp.send(m_c.edtUDPRemoteIP->text(), m_c.edtUDPRemotePort->text(), payload))
        return false;
    m_c.lbUDPTX->add(payload.size());
    return true;
}

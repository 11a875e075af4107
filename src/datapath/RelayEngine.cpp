#include "datapath/RelayEngine.h"

#include "controls/Captions.h"
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/OptionItems.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Outlet.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "platform/Alerts.h"
#include "platform/SocketCalls.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

const QString kClientsFailed = QStringLiteral("转发到已连接的TCP客户端失败");
const QString kServerFailed = QStringLiteral("转发到TCP服务器失败");
// Arrivals handled in one turn of the event loop before the window gets a turn.
constexpr int kArrivalsPerTurn = 256;
constexpr int kAutoClearLines = 50;
} // namespace

RelayEngine::RelayEngine(const Controls &c, const Endpoints &endpoints, ClientTable &clients,
                         Outlet &outlet, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_endpoints(endpoints), m_clients(clients), m_outlet(outlet),
      m_alerts(alerts)
{
    connect(m_endpoints.IdUDPServer, &QAbstractSocket::stateChanged, this,
            &RelayEngine::watchUdpEndpoint);
}

RelayEngine::~RelayEngine()
{
    if (m_udpFd >= 0)
        SocketCalls::closeDuplicate(m_udpFd);
}

void RelayEngine::display(ReceivePane *pane, const QByteArray &chunk, bool normaliseLineBreaks)
{
    if (m_c.btnStopDisplay->text() != Captions::kShowing)
        return;
    if (m_c.cbAutoClear->isChecked() && pane->lineCount() > kAutoClearLines)
        pane->clear();
    if (m_c.cbHexDisplay->isChecked())
        pane->appendHexDisplay(chunk, normaliseLineBreaks);
    else
        pane->appendBytes(chunk, normaliseLineBreaks);
}

void RelayEngine::forwardToUdp(const QByteArray &chunk)
{
    if (!m_outlet.sendUdp(chunk))
        m_alerts.warning(Outlet::kUdpFailed);
}

void RelayEngine::TCPServerClientRead(QTcpSocket *client)
{
    // Each chunk of at most one datagram's size is one arrival.
    QPointer<QTcpSocket> guard(client);
    for (int n = 0; guard && client->bytesAvailable() > 0; ++n) {
        if (n == kArrivalsPerTurn) {
            QTimer::singleShot(0, this, [this, guard] {
                if (guard)
                    TCPServerClientRead(guard);
            });
            return;
        }
        serverChunk(client, client->read(kMaxArrival));
    }
}

void RelayEngine::serverChunk(QTcpSocket *client, const QByteArray &chunk)
{
    display(m_c.mmReceive, chunk, false);
    m_c.lbRX->add(chunk.size());
    switch (m_c.rgInboundTCP->selected<InboundTcp>()) {
    case InboundTcp::AllClientsToUdp:
        forwardToUdp(chunk);
        break;
    case InboundTcp::SelectedClientToUdp: {
        m_outlet.selectFirstClientIfNone();
        const QString selected = m_outlet.selectedClient();
        if (!selected.isEmpty() && selected == ServerClients::entryTextOf(client))
            forwardToUdp(chunk);
        break;
    }
    default:
        break;
    }
}

void RelayEngine::TCPClientRead()
{
    QTcpSocket *socket = m_endpoints.TCPClient;
    for (int n = 0; socket->bytesAvailable() > 0; ++n) {
        if (n == kArrivalsPerTurn) {
            QTimer::singleShot(0, this, &RelayEngine::TCPClientRead);
            return;
        }
        clientChunk(socket->read(kMaxArrival));
    }
}

void RelayEngine::clientChunk(const QByteArray &chunk)
{
    display(m_c.mmReceive, chunk, true);
    m_c.lbRX->add(chunk.size());
    if (!m_c.cgClientIO->isChecked(ClientIO::NoForwardToUdp))
        forwardToUdp(chunk);
}

void RelayEngine::watchUdpEndpoint()
{
    // QUdpSocket stops announcing datagrams for good once a notification has gone
    // unread, which a handler that yields or waits on a box must do; so the listener
    // is read through a notifier of our own on a duplicate of its descriptor.
    QUdpSocket *socket = m_endpoints.IdUDPServer;
    const bool bound = socket->state() == QAbstractSocket::BoundState;
    if (bound && !m_udpNotifier) {
        m_udpFd = SocketCalls::duplicate(socket->socketDescriptor());
        if (m_udpFd < 0)
            return;
        m_udpNotifier = new QSocketNotifier(m_udpFd, QSocketNotifier::Read, this);
        connect(m_udpNotifier, &QSocketNotifier::activated, this, &RelayEngine::IdUDPServerUDPRead);
    } else if (!bound && m_udpNotifier) {
        // Closing may happen inside the notifier's own handler.
        m_udpNotifier->setEnabled(false);
        m_udpNotifier->deleteLater();
        m_udpNotifier = nullptr;
        SocketCalls::closeDuplicate(m_udpFd);
        m_udpFd = -1;
    }
}

void RelayEngine::IdUDPServerUDPRead()
{
    // One datagram at a time, each handled to its end before the next is read; while
    // a handler waits on a message box the rest stays in the kernel's buffer.
    QPointer<QSocketNotifier> notifier = m_udpNotifier;
    if (!notifier)
        return;
    notifier->setEnabled(false);
    // One byte more than the largest accepted datagram tells a larger one apart.
    QByteArray buffer(kMaxArrival + 1, Qt::Uninitialized);
    for (int n = 0; n < kArrivalsPerTurn && notifier == m_udpNotifier; ++n) {
        const qint64 size = SocketCalls::receiveDatagram(m_udpFd, buffer.data(), buffer.size());
        if (size < 0)
            break; // nothing more for now
        if (size > kMaxArrival)
            continue; // too large for the listener: dropped unseen
        datagram(buffer.left(size));
    }
    flushTcp();
    // More left after this turn: the level-triggered notifier calls again.
    if (notifier && notifier == m_udpNotifier)
        notifier->setEnabled(true);
}

void RelayEngine::flushTcp()
{
    // What this turn forwarded leaves now, in one write per connection, instead of
    // waiting for the event loop's next turn.
    if (m_c.rbClient->isChecked())
        m_endpoints.TCPClient->flush();
    m_clients.forEachConnected([](ClientRecord &r) {
        if (r.connection)
            r.connection->flush();
        return true;
    });
}

void RelayEngine::datagram(const QByteArray &data)
{
    display(m_c.mmReceiveUDP, data, true);
    m_c.lbUDPRX->add(data.size());

    if (m_c.rbServer->isChecked() && m_c.lbTCPClient->count() > 0) {
        bool written = true;
        switch (m_c.rgInboundUDP->selected<InboundUdp>()) {
        case InboundUdp::AllClients:
            written = m_outlet.writeToAllClients(data);
            break;
        case InboundUdp::SelectedClient:
            written = m_outlet.writeToSelectedClient(data);
            break;
        default:
            break;
        }
        if (!written)
            m_alerts.warning(kClientsFailed);
    }
    if (m_c.rbClient->isChecked() && !m_c.cgClientIO->isChecked(ClientIO::NoForwardToTcp) &&
        !m_outlet.writeToServer(data))
        m_alerts.warning(kServerFailed);
}

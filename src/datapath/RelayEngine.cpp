#include "datapath/RelayEngine.h"

#include "datapath/HexCodec.h"
#include "datapath/SendEngine.h"
#include "datapath/TrafficCounters.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "platform/Alerts.h"
#include "ui/CheckGroup.h"
#include "ui/RadioGroup.h"
#include "ui/ReceivePane.h"
#include "ui/StartTexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {
const QString kUdpFailed = QStringLiteral("数据发往UDP网络失败");
const QString kClientsFailed = QStringLiteral("转发到已连接的TCP客户端失败");
const QString kServerFailed = QStringLiteral("转发到TCP服务器失败");
// Arrivals handled in one turn of the event loop before the window gets a turn.
constexpr int kArrivalsPerTurn = 256;
constexpr int kAutoClearLines = 50;
} // namespace

RelayEngine::RelayEngine(const MainControls &c, const Endpoints &endpoints, ClientTable &clients,
                         SendEngine &send, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_endpoints(endpoints), m_clients(clients), m_send(send),
      m_alerts(alerts)
{
}

void RelayEngine::display(ReceivePane *pane, const QByteArray &chunk, bool normaliseLineBreaks)
{
    if (m_c.btnStopDisplay->text() != StartTexts::kShowing)
        return;
    if (m_c.cbAutoClear->isChecked() && pane->lineCount() > kAutoClearLines)
        pane->clear();
    if (m_c.cbHexDisplay->isChecked())
        pane->appendBytes(HexCodec::FormatHexDisplay(chunk), normaliseLineBreaks);
    else
        pane->appendBytes(chunk, normaliseLineBreaks);
}

void RelayEngine::forwardToUdp(const QByteArray &chunk)
{
    if (!m_send.sendUdp(chunk))
        m_alerts.warning(kUdpFailed);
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
    TrafficCounters::add(m_c.lbRX, chunk.size());
    switch (m_c.rgInboundTCP->itemIndex()) {
    case 0:
        forwardToUdp(chunk);
        break;
    case 2: {
        if (m_c.lbTCPClient->selectedItems().isEmpty())
            m_c.lbTCPClient->setCurrentRow(0);
        const QListWidgetItem *selected = m_c.lbTCPClient->currentItem();
        if (selected && selected->text() == ServerClients::entryTextOf(client))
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
    TrafficCounters::add(m_c.lbRX, chunk.size());
    if (!m_c.cgClientIO->isChecked(1))
        forwardToUdp(chunk);
}

void RelayEngine::IdUDPServerUDPRead()
{
    // One datagram at a time, each handled to its end before the next is read;
    // a message box shown meanwhile holds the rest back in the kernel's buffer.
    if (m_udpPending)
        return;
    QUdpSocket *socket = m_endpoints.IdUDPServer;
    for (int n = 0; socket->hasPendingDatagrams(); ++n) {
        if (n == kArrivalsPerTurn) {
            m_udpPending = true;
            QTimer::singleShot(0, this, [this] {
                m_udpPending = false;
                IdUDPServerUDPRead();
            });
            return;
        }
        const qint64 size = socket->pendingDatagramSize();
        if (size > kMaxArrival) { // too large for the listener: dropped unseen
            socket->readDatagram(nullptr, 0);
            continue;
        }
        QByteArray data(qMax<qint64>(size, 0), Qt::Uninitialized);
        if (socket->readDatagram(data.data(), data.size()) < 0)
            continue;
        m_udpPending = true; // nested arrivals wait until this one is handled
        datagram(data);
        m_udpPending = false;
        if (socket->state() != QAbstractSocket::BoundState)
            return;
    }
}

void RelayEngine::datagram(const QByteArray &data)
{
    display(m_c.mmReceiveUDP, data, true);
    TrafficCounters::add(m_c.lbUDPRX, data.size());

    if (m_c.rbServer->isChecked()) {
        const int option = m_c.rgInboundUDP->itemIndex();
        if ((option == 0 || option == 2) && m_c.lbTCPClient->count() > 0 &&
            !m_send.writeToClients(data, option == 0))
            m_alerts.warning(kClientsFailed);
    }
    if (m_c.rbClient->isChecked() && !m_c.cgClientIO->isChecked(0) &&
        !m_send.writeToServer(data))
        m_alerts.warning(kServerFailed);
}

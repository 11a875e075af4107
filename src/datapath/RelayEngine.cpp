#include "datapath/RelayEngine.h"

#include "datapath/HexCodec.h"
#include "datapath/SendEngine.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "platform/Alerts.h"
#include "ui/CheckGroup.h"
#include "ui/CounterLabel.h"
#include "ui/RadioGroup.h"
#include "ui/ReceivePane.h"
#include "ui/StartTexts.h"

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

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

qintptr duplicateSocket(qintptr fd)
{
#ifdef Q_OS_WIN
    return fd; // one notifier per socket is all Windows needs
#else
    return ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
#endif
}

void closeSocket(qintptr fd)
{
#ifndef Q_OS_WIN
    ::close(int(fd));
#else
    Q_UNUSED(fd);
#endif
}

qint64 receiveDatagram(qintptr fd, char *buffer, qint64 size)
{
#ifdef Q_OS_WIN
    return ::recv(SOCKET(fd), buffer, int(size), 0);
#else
    // The descriptor is non-blocking: no datagram waiting gives -1 at once.
    return ::recv(int(fd), buffer, size_t(size), 0);
#endif
}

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
    connect(m_endpoints.IdUDPServer, &QAbstractSocket::stateChanged, this,
            &RelayEngine::watchUdpEndpoint);
}

RelayEngine::~RelayEngine()
{
    if (m_udpFd >= 0)
        closeSocket(m_udpFd);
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
    m_c.lbRX->add(chunk.size());
    switch (m_c.rgInboundTCP->itemIndex()) {
    case 0:
        forwardToUdp(chunk);
        break;
    case 2: {
        const QString selected = m_send.selectedClient();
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
    if (!m_c.cgClientIO->isChecked(1))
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
        m_udpFd = duplicateSocket(socket->socketDescriptor());
        if (m_udpFd < 0)
            return;
        m_udpNotifier = new QSocketNotifier(m_udpFd, QSocketNotifier::Read, this);
        connect(m_udpNotifier, &QSocketNotifier::activated, this, &RelayEngine::IdUDPServerUDPRead);
    } else if (!bound && m_udpNotifier) {
        // Closing may happen inside the notifier's own handler.
        m_udpNotifier->setEnabled(false);
        m_udpNotifier->deleteLater();
        m_udpNotifier = nullptr;
        closeSocket(m_udpFd);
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
        const qint64 size = receiveDatagram(m_udpFd, buffer.data(), buffer.size());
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

    if (m_c.rbServer->isChecked()) {
        const int option = m_c.rgInboundUDP->itemIndex();
        if ((option == 0 || option == 2) && m_c.lbTCPClient->count() > 0 &&
            !m_send.writeToClients(data, option == 0))
            m_alerts.warning(kClientsFailed);
    }
    if (m_c.rbClient->isChecked() && !m_c.cgClientIO->isChecked(0) && !m_send.writeToServer(data))
        m_alerts.warning(kServerFailed);
}

#include "datapath/RelayEngine.h"

#include "controls/Captions.h"
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/OptionItems.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Outlet.h"
#include "net/ClientTable.h"
#include "net/DirectRead.h"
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
#include <algorithm>
#include <cstring>

const QString RelayEngine::kPaneTrimmed =
    QStringLiteral("接收区的内容已达1 GiB，较早的一半已清除；转发和计数照常进行");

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
      m_alerts(alerts), m_tcpBuffer(qsizetype(kBatch) * kMaxArrival, Qt::Uninitialized),
      m_udpBuffer(qsizetype(kBatch) * (kMaxArrival + 1), Qt::Uninitialized)
{
    connect(m_endpoints.IdUDPServer, &QAbstractSocket::stateChanged, this,
            &RelayEngine::watchUdpEndpoint);
    DirectRead::prepare(m_endpoints.TCPClient);
    for (int i = 0; i < kBatch; ++i)
        m_udpIn[i] = {m_udpBuffer.data() + qsizetype(i) * (kMaxArrival + 1), kMaxArrival + 1, 0,
                      false};
    for (ReceivePane *pane : {m_c.mmReceive, m_c.mmReceiveUDP}) {
        connect(pane, &ReceivePane::trimmed, this, [this] {
            // One box at a time, however fast a flood fills the panes meanwhile.
            if (m_trimBoxOpen)
                return;
            m_trimBoxOpen = true;
            warn(kPaneTrimmed);
            m_trimBoxOpen = false;
        });
    }
}

RelayEngine::~RelayEngine()
{
    if (m_udpFd >= 0)
        SocketCalls::closeDuplicate(m_udpFd);
}

void RelayEngine::display(ReceivePane *pane, QByteArrayView chunk, bool normaliseLineBreaks)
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

void RelayEngine::TCPServerClientRead(QTcpSocket *client)
{
    readTcp(client, Role::Server);
}

void RelayEngine::TCPClientRead()
{
    readTcp(m_endpoints.TCPClient, Role::Client);
}

void RelayEngine::readTcp(QTcpSocket *socket, Role role)
{
    // Each chunk of at most one datagram's size is one arrival. Arrivals bound for
    // the UDP side gather in the buffer and leave together; each is shown and counted
    // once its datagram's fate is known, so a box still comes right after its own.
    QPointer<QTcpSocket> guard(socket);
    std::array<QByteArrayView, kBatch> batch;
    int pending = 0;
    qint64 waiting = -1;
    bool routed = false;
    bool forward = false;
    for (int n = 0; guard;) {
        qint64 size = 0;
        if (n < kArrivalsPerTurn) {
            char *slot = m_tcpBuffer.data() + qsizetype(pending) * kMaxArrival;
            size = takeArrival(socket, slot, waiting);
            if (size > 0) {
                ++n;
                if (!routed) {
                    forward = forwardsToUdp(socket, role);
                    routed = true;
                }
                if (!forward) {
                    tcpArrival(QByteArrayView(slot, size), role);
                    continue;
                }
                batch[pending++] = QByteArrayView(slot, size);
                if (pending < (m_udpFailing ? 1 : kBatch))
                    continue;
            }
        }
        if (pending > 0) {
            const int held = forwardBatch(socket, role, batch.data(), pending);
            pending = 0;
            if (held >= 0) {
                // A box was open: the route, the selection and the socket may differ now.
                n -= held;
                routed = false;
                waiting = -1;
                continue;
            }
            if (size > 0)
                continue;
        }
        // One resumption pending per socket: its read notifications call in turns of
        // their own, and a resumption for each of them would pile up turns that leave
        // the window's timers no room.
        if (n == kArrivalsPerTurn && !m_resuming.contains(socket)) {
            m_resuming.insert(socket);
            QTimer::singleShot(0, this, [this, guard, socket, role] {
                m_resuming.remove(socket);
                if (guard)
                    readTcp(guard, role);
            });
        }
        break;
    }
}

bool RelayEngine::forwardsToUdp(QTcpSocket *socket, Role role)
{
    if (role == Role::Client)
        return !m_c.cgClientIO->isChecked(ClientIO::NoForwardToUdp);
    switch (m_c.rgInboundTCP->selected<InboundTcp>()) {
    case InboundTcp::AllClientsToUdp:
        return true;
    case InboundTcp::SelectedClientToUdp: {
        m_outlet.selectFirstClientIfNone();
        const QString selected = m_outlet.selectedClient();
        return !selected.isEmpty() && selected == ServerClients::entryTextOf(socket);
    }
    default:
        return false;
    }
}

qint64 RelayEngine::takeArrival(QTcpSocket *socket, char *into, qint64 &waiting)
{
    if (!m_held.isEmpty()) {
        const auto it = m_held.find(socket);
        if (it != m_held.end()) {
            const QByteArray chunk = it->chunks.takeFirst();
            if (it->chunks.isEmpty())
                release(socket);
            std::memcpy(into, chunk.constData(), size_t(chunk.size()));
            return chunk.size();
        }
    }
    return DirectRead::read(socket, into, kMaxArrival, waiting);
}

void RelayEngine::tcpArrival(QByteArrayView chunk, Role role)
{
    // The client role's pane shows line breaks normalised, the server role's as sent.
    display(m_c.mmReceive, chunk, role == Role::Client);
    m_c.lbRX->add(chunk.size());
}

int RelayEngine::forwardBatch(QTcpSocket *socket, Role role, const QByteArrayView *batch, int count)
{
    const int sent = m_outlet.sendUdp(batch, count);
    for (int i = 0; i < sent; ++i)
        tcpArrival(batch[i], role);
    m_udpFailing = sent < count;
    if (!m_udpFailing)
        return -1;
    tcpArrival(batch[sent], role);
    // The rest waits, as unread data would, while the box is open; the buffer may be
    // reused meanwhile.
    const int held = count - sent - 1;
    hold(socket, batch + sent + 1, held);
    warn(Outlet::kUdpFailed);
    return held;
}

void RelayEngine::hold(QTcpSocket *socket, const QByteArrayView *chunks, int count)
{
    if (count == 0)
        return;
    auto it = m_held.find(socket);
    if (it == m_held.end()) {
        it = m_held.insert(socket, Held{});
        // What Qt buffered goes when the connection is closed or deleted; so does this.
        it->closed =
            connect(socket, &QIODevice::aboutToClose, this, [this, socket] { release(socket); });
        it->gone = connect(socket, &QObject::destroyed, this, [this, socket] { release(socket); });
    }
    for (int i = count; i-- > 0;)
        it->chunks.prepend(chunks[i].toByteArray());
}

void RelayEngine::release(const QTcpSocket *socket)
{
    const auto it = m_held.find(socket);
    if (it == m_held.end())
        return;
    disconnect(it->closed);
    disconnect(it->gone);
    m_held.erase(it);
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
    // A batch of datagrams at a time, each handled to its end before the next; while a
    // handler waits on a message box the rest of the batch waits here, and what has
    // not been taken stays in the kernel's buffer.
    QPointer<QSocketNotifier> notifier = m_udpNotifier;
    if (!notifier)
        return;
    notifier->setEnabled(false);
    m_udpTarget = kUnknown;
    for (int n = 0; n < kArrivalsPerTurn && notifier == m_udpNotifier;) {
        const int wanted = std::min(kBatch, kArrivalsPerTurn - n);
        const int taken = SocketCalls::receiveDatagrams(m_udpFd, m_udpIn.data(), wanted);
        // A box may close the listener; what it held is gone with it.
        for (int i = 0; i < taken && notifier == m_udpNotifier; ++i, ++n) {
            const SocketCalls::InDatagram &d = m_udpIn[i];
            if (d.cut || d.size > kMaxArrival)
                continue; // too large for the listener: dropped unseen
            datagram(QByteArrayView(d.data, d.size));
        }
        if (taken < wanted)
            break; // nothing more for now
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

void RelayEngine::datagram(QByteArrayView data)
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
            if (m_udpTarget == kUnknown)
                m_udpTarget = m_outlet.selectedRecord();
            written = m_outlet.writeToRecord(m_udpTarget, data);
            break;
        default:
            break;
        }
        if (!written)
            warn(kClientsFailed);
    }
    if (m_c.rbClient->isChecked() && !m_c.cgClientIO->isChecked(ClientIO::NoForwardToTcp) &&
        !m_outlet.writeToServer(data))
        warn(kServerFailed);
}

void RelayEngine::warn(const QString &text)
{
    m_alerts.warning(text);
    // While the box was open the selection and the clients may have changed.
    m_udpTarget = kUnknown;
}

#include "datapath/RelayEngine.h"

#include "datapath/Outlet.h"
#include "net/ClientTable.h"
#include "net/DirectRead.h"
#include "net/Options.h"
#include "net/ServerClients.h"
#include "net/UdpListener.h"
#include "platform/Alerts.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const QString kClientsFailed = QStringLiteral("转发到已连接的TCP客户端失败");
const QString kServerFailed = QStringLiteral("转发到TCP服务器失败");
// Arrivals handled in one turn of the event loop before the window gets a turn.
constexpr int kArrivalsPerTurn = 256;
// Arrivals held back for a sink are read on when it says it has caught up, and at the
// latest when its two seconds of being behind are over. Datagrams held in the system's
// buffer are watched more often: a flood fills it in milliseconds.
constexpr int kRoomDeadlineMs = 2000;
constexpr int kBufferWatchMs = 1;
} // namespace

RelayEngine::RelayEngine(const Collaborators &with, const Endpoints &endpoints, QObject *parent)
    : QObject(parent), m_p(with), m_endpoints(endpoints),
      // Filled once here, so that the first flood does not pay for touching new pages.
      m_tcpBuffer(qsizetype(kBatch) * kMaxArrival, '\0'),
      m_udpBuffer(qsizetype(kBatch) * (kMaxArrival + 1), '\0'), m_roomCheck(new QTimer(this))
{
    m_roomCheck->setTimerType(Qt::PreciseTimer);
    connect(m_roomCheck, &QTimer::timeout, this, &RelayEngine::lookForRoom);
    DirectRead::prepare(m_endpoints.TCPClient);
    for (int i = 0; i < kBatch; ++i)
        m_udpIn[i] = {m_udpBuffer.data() + qsizetype(i) * (kMaxArrival + 1), kMaxArrival + 1, 0,
                      false};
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
    const Connection path = Traffic::connectionOf(socket);
    std::array<QByteArrayView, kBatch> batch;
    int pending = 0;
    qint64 waiting = -1;
    bool routed = false;
    bool forward = false;
    bool behind = false;
    for (int n = 0; guard;) {
        qint64 size = 0;
        // Asked once a batch, as for datagrams: a sink that is behind keeps room for a
        // whole turn of arrivals.
        behind = n < kArrivalsPerTurn && n % kBatch == 0 && m_p.traffic->behind();
        if (n < kArrivalsPerTurn && !behind) {
            char *slot = m_tcpBuffer.data() + qsizetype(pending) * kMaxArrival;
            size = takeArrival(socket, slot, waiting);
            if (size > 0) {
                ++n;
                if (!routed) {
                    forward = forwardsToUdp(socket, role);
                    routed = true;
                }
                if (!forward) {
                    tcpArrival(QByteArrayView(slot, size), path);
                    continue;
                }
                batch[pending++] = QByteArrayView(slot, size);
                if (pending < (m_udpFailing ? 1 : kBatch))
                    continue;
            }
        }
        if (pending > 0) {
            const std::optional<int> held = forwardBatch(socket, path, batch.data(), pending);
            pending = 0;
            if (held) {
                // A box was open: the route, the selection and the socket may differ now.
                n -= *held;
                routed = false;
                waiting = -1;
                continue;
            }
            if (size > 0)
                continue;
        }
        if (behind) {
            waitForRoom(guard, role);
            break;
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

void RelayEngine::waitForRoom(QTcpSocket *socket, Role role)
{
    for (const auto &waiting : std::as_const(m_waitingForRoom))
        if (waiting.first == socket)
            return;
    m_waitingForRoom.append({socket, role});
    startLookingForRoom();
}

void RelayEngine::startLookingForRoom()
{
    const int interval = m_udpWaitsForRoom ? kBufferWatchMs : kRoomDeadlineMs;
    if (!m_roomCheck->isActive() || m_roomCheck->interval() != interval)
        m_roomCheck->start(interval);
}

void RelayEngine::sinkCaughtUp()
{
    if (!m_waitingForRoom.isEmpty() || m_udpWaitsForRoom)
        lookForRoom();
}

void RelayEngine::lookForRoom()
{
    const bool behind = m_p.traffic->behind();
    if (m_udpWaitsForRoom && (!behind || !m_p.udp->canHoldMore())) {
        m_udpWaitsForRoom = false;
        IdUDPServerUDPRead();
    }
    if (!behind) {
        const auto waiting = std::exchange(m_waitingForRoom, {});
        for (const auto &[socket, role] : waiting)
            if (socket)
                readTcp(socket, role);
    }
    if (m_waitingForRoom.isEmpty() && !m_udpWaitsForRoom)
        m_roomCheck->stop();
    else
        startLookingForRoom();
}

bool RelayEngine::forwardsToUdp(QTcpSocket *socket, Role role)
{
    if (role == Role::Client)
        return !m_p.options->clientIO(ClientIO::NoForwardToUdp);
    switch (m_p.options->inboundTcp()) {
    case InboundTcp::AllClientsToUdp:
        return true;
    case InboundTcp::SelectedClientToUdp: {
        m_p.outlet->selectFirstClientIfNone();
        const QString selected = m_p.outlet->selectedClient();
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

void RelayEngine::tcpArrival(QByteArrayView chunk, const Connection &path)
{
    m_p.traffic->tell(Direction::In, Side::Tcp, Cause::Arrival, path, chunk);
}

std::optional<int> RelayEngine::forwardBatch(QTcpSocket *socket, const Connection &path,
                                             const QByteArrayView *batch, int count)
{
    const int sent = m_p.outlet->sendUdp(batch, count, Cause::Relayed);
    for (int i = 0; i < sent; ++i)
        tcpArrival(batch[i], path);
    m_udpFailing = sent < count;
    if (!m_udpFailing)
        return std::nullopt;
    tcpArrival(batch[sent], path);
    // The rest waits, as unread data would, while the box is open; the buffer may be
    // reused meanwhile.
    const int held = count - sent - 1;
    hold(socket, batch + sent + 1, held);
    m_p.alerts->warning(Outlet::kUdpFailed);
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

void RelayEngine::IdUDPServerUDPRead()
{
    // A batch of datagrams at a time, each handled to its end before the next; while a
    // handler waits on a message box the rest of the batch waits here, and what has
    // not been taken stays in the kernel's buffer.
    UdpListener &udp = *m_p.udp;
    const quint64 session = udp.session();
    udp.setAnnouncing(false);
    m_udpTargetKnown = false;
    const Address4 local = udp.local();
    bool behind = false;
    for (int n = 0; n < kArrivalsPerTurn && udp.session() == session;) {
        // Datagrams wait in the system's buffer while a sink catches up, as long as the
        // buffer has plenty of room: a sender that waits for answers slows down and
        // nothing is lost, while a flood is read on (what the sink cannot take it
        // leaves out) rather than overflow the buffer and be lost to the relay.
        behind = m_p.traffic->behind() && udp.canHoldMore();
        if (behind)
            break;
        const int wanted = std::min(kBatch, kArrivalsPerTurn - n);
        const int taken = udp.receive(m_udpIn.data(), wanted);
        // A box may close the listener; what it held is gone with it.
        for (int i = 0; i < taken && udp.session() == session; ++i, ++n) {
            const SocketCalls::InDatagram &d = m_udpIn[i];
            if (d.cut || d.size > kMaxArrival)
                continue; // too large for the listener: dropped unseen
            datagram(QByteArrayView(d.data, d.size), {local, {d.fromAddress, d.fromPort}});
        }
        if (taken < wanted)
            break; // nothing more for now
    }
    flushTcp();
    if (udp.session() != session)
        return;
    if (behind) {
        m_udpWaitsForRoom = true;
        startLookingForRoom();
        return;
    }
    // More left after this turn: the level-triggered notifier calls again.
    udp.setAnnouncing(true);
}

void RelayEngine::flushTcp()
{
    // What this turn forwarded leaves now, in one write per connection, instead of
    // waiting for the event loop's next turn.
    if (m_p.options->role() == Role::Client)
        m_endpoints.TCPClient->flush();
    m_p.table->forEachConnected([](ClientRecord &r) {
        if (r.connection)
            r.connection->flush();
        return true;
    });
}

std::optional<int> RelayEngine::udpTarget()
{
    if (!m_udpTargetKnown || m_udpTargetBoxes != m_p.alerts->count()) {
        m_udpTarget = m_p.outlet->selectedRecord();
        m_udpTargetBoxes = m_p.alerts->count();
        m_udpTargetKnown = true;
    }
    return m_udpTarget;
}

void RelayEngine::datagram(QByteArrayView data, const Connection &path)
{
    m_p.traffic->tell(Direction::In, Side::Udp, Cause::Arrival, path, data);

    if (m_p.options->role() == Role::Server && m_p.list->count() > 0) {
        bool written = true;
        switch (m_p.options->inboundUdp()) {
        case InboundUdp::AllClients:
            written = m_p.outlet->writeToAllClients(data, Cause::Relayed);
            break;
        case InboundUdp::SelectedClient:
            written = m_p.outlet->writeToRecord(udpTarget(), data, Cause::Relayed);
            break;
        default:
            break;
        }
        if (!written)
            m_p.alerts->warning(kClientsFailed);
    }
    if (m_p.options->role() == Role::Client && !m_p.options->clientIO(ClientIO::NoForwardToTcp) &&
        !m_p.outlet->writeToServer(data, Cause::Relayed))
        m_p.alerts->warning(kServerFailed);
}

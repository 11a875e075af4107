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
    if (waitsForBox(socket))
        return; // read on once its box is closed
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
            const std::optional<int> held = forwardBatch(socket, role, path, batch.data(), pending);
            pending = 0;
            if (held) {
                if (!guard || waitsForBox(socket))
                    break; // its box is open: the rest is read once it is closed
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
        if (it != m_held.end() && !it->chunks.isEmpty()) {
            const QByteArray chunk = it->chunks.takeFirst();
            if (it->chunks.isEmpty() && !it->waitsForBox)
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

std::optional<int> RelayEngine::forwardBatch(QTcpSocket *socket, Role role, const Connection &path,
                                             const QByteArrayView *batch, int count)
{
    const int sent = m_p.outlet->sendUdp(batch, count, Cause::Relayed);
    for (int i = 0; i < sent; ++i)
        tcpArrival(batch[i], path);
    m_udpFailing = sent < count;
    if (!m_udpFailing)
        return std::nullopt;
    tcpArrival(batch[sent], path);
    // The rest waits, as unread data would, while the box is open; the buffer is
    // another connection's meanwhile.
    const int held = count - sent - 1;
    const QPointer<RelayEngine> self(this);
    const QPointer<QTcpSocket> guard(socket);
    const bool answered =
        m_p.alerts->show(Alerts::Kind::Warning, Outlet::kUdpFailed, [self, guard, role] {
            if (!self || !guard)
                return;
            const auto it = self->m_held.find(guard);
            if (it == self->m_held.end())
                return; // closed meanwhile
            it->waitsForBox = false;
            if (it->chunks.isEmpty())
                self->release(guard);
            self->readTcp(guard, role);
        });
    if (held > 0 || !answered)
        hold(socket, batch + sent + 1, held).waitsForBox = !answered;
    return held;
}

bool RelayEngine::waitsForBox(const QTcpSocket *socket) const
{
    if (m_held.isEmpty())
        return false;
    const auto it = m_held.constFind(socket);
    return it != m_held.cend() && it->waitsForBox;
}

RelayEngine::Held &RelayEngine::hold(QTcpSocket *socket, const QByteArrayView *chunks, int count)
{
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
    return *it;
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
    // A batch of datagrams at a time, each handled to its end before the next. When a
    // datagram's handling shows a box, the rest of the batch waits here, and what has
    // not been taken stays in the system's buffer, until the box is closed.
    UdpListener &udp = *m_p.udp;
    const quint64 session = udp.session();
    if (m_udpWaitsForBox == session)
        return;
    m_udpWaitsForBox.reset();
    udp.setAnnouncing(false);
    m_udpTargetKnown = false;
    if (m_udpTakenIn != session)
        m_udpNext = m_udpTaken = 0; // what a closed listener held is gone with it
    int n = 0;
    bool goesOn = handleTaken(session, n);
    bool behind = false;
    while (goesOn && n < kArrivalsPerTurn && udp.session() == session) {
        // Datagrams wait in the system's buffer while a sink catches up, as long as the
        // buffer has plenty of room: a sender that waits for answers slows down and
        // nothing is lost, while a flood is read on (what the sink cannot take it
        // leaves out) rather than overflow the buffer and be lost to the relay.
        behind = m_p.traffic->behind() && udp.canHoldMore();
        if (behind)
            break;
        const int wanted = std::min(kBatch, kArrivalsPerTurn - n);
        m_udpTaken = udp.receive(m_udpIn.data(), wanted);
        m_udpNext = 0;
        m_udpTakenIn = session;
        goesOn = handleTaken(session, n);
        if (m_udpTaken < wanted)
            break; // nothing more for now
    }
    flushTcp();
    if (udp.session() != session || !goesOn)
        return; // closed, or announcements stay off until the box is closed
    if (behind) {
        m_udpWaitsForRoom = true;
        startLookingForRoom();
        return;
    }
    // More left after this turn: the level-triggered notifier calls again.
    udp.setAnnouncing(true);
}

bool RelayEngine::handleTaken(quint64 session, int &handled)
{
    const Address4 local = m_p.udp->local();
    while (m_udpNext < m_udpTaken && m_p.udp->session() == session) {
        const SocketCalls::InDatagram &d = m_udpIn[m_udpNext++];
        ++handled;
        if (d.cut || d.size > kMaxArrival)
            continue; // too large for the listener: dropped unseen
        if (!datagram(QByteArrayView(d.data, d.size), {local, {d.fromAddress, d.fromPort}}))
            return false;
    }
    return true;
}

bool RelayEngine::udpBox(const QString &text)
{
    const quint64 session = m_p.udp->session();
    const QPointer<RelayEngine> self(this);
    if (m_p.alerts->show(Alerts::Kind::Warning, text, [self, session] {
            if (self && self->m_udpWaitsForBox == session && self->m_p.udp->session() == session) {
                self->m_udpWaitsForBox.reset();
                self->IdUDPServerUDPRead();
            }
        }))
        return true;
    m_udpWaitsForBox = session;
    return false;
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
    if (!m_udpTargetKnown) {
        m_udpTarget = m_p.outlet->selectedRecord();
        m_udpTargetKnown = true;
    }
    return m_udpTarget;
}

bool RelayEngine::datagram(QByteArrayView data, const Connection &path)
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
            return udpBox(kClientsFailed);
    }
    if (m_p.options->role() == Role::Client && !m_p.options->clientIO(ClientIO::NoForwardToTcp) &&
        !m_p.outlet->writeToServer(data, Cause::Relayed))
        return udpBox(kServerFailed);
    return true;
}

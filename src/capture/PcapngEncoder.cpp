#include "capture/PcapngEncoder.h"

#include <QtEndian>
#include <algorithm>

namespace {

// pcapng block types and option codes.
constexpr quint32 kSectionHeader = 0x0A0D0D0A;
constexpr quint32 kInterfaceDescription = 1;
constexpr quint32 kInterfaceStatistics = 5;
constexpr quint32 kEnhancedPacket = 6;
constexpr quint16 kOptEnd = 0;
constexpr quint16 kOptComment = 1;
constexpr quint16 kOptShbUserAppl = 4;
constexpr quint16 kOptIfName = 2;
constexpr quint16 kOptIfTsresol = 9;
constexpr quint16 kOptIsbIfDrop = 5;
// Raw IPv4/IPv6 packets, no link-layer header: no made-up MAC addresses.
constexpr quint16 kLinkTypeRaw = 101;
constexpr quint32 kSnapLength = 262144;

constexpr quint8 kProtoTcp = 6;
constexpr quint8 kProtoUdp = 17;
constexpr quint8 kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kAck = 0x10;
// The window both ends announce, scaled by 2^7: 8 MiB. An acknowledgement is written
// whenever a quarter of it is outstanding, so no sender ever fills it.
constexpr quint8 kWindowShift = 7;
constexpr quint32 kAckEvery = (quint32(0xFFFF) << kWindowShift) / 4;

template <typename T> void put(QByteArray &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

template <typename T> void putBig(QByteArray &out, T value)
{
    const T be = qToBigEndian(value);
    out.append(reinterpret_cast<const char *>(&be), sizeof be);
}

void pad(QByteArray &out)
{
    while (out.size() % 4)
        out.append('\0');
}

void option(QByteArray &out, quint16 code, QByteArrayView value)
{
    put<quint16>(out, code);
    put<quint16>(out, quint16(value.size()));
    out.append(value.data(), value.size());
    pad(out);
}

void endOptions(QByteArray &out)
{
    put<quint16>(out, kOptEnd);
    put<quint16>(out, 0);
}

// Opens a block; close() writes its length at both ends.
qsizetype beginBlock(QByteArray &out, quint32 type)
{
    const qsizetype start = out.size();
    put<quint32>(out, type);
    put<quint32>(out, 0);
    return start;
}

void endBlock(QByteArray &out, qsizetype start)
{
    const quint32 length = quint32(out.size() - start + 4);
    put<quint32>(out, length);
    qToLittleEndian(length, out.data() + start + 4);
}

// The Internet checksum of a sum of 16-bit words carried so far plus `data`.
quint32 sumWords(quint32 sum, QByteArrayView data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.data());
    qsizetype n = data.size();
    quint64 wide = sum;
    for (; n > 1; p += 2, n -= 2)
        wide += (quint32(p[0]) << 8) | p[1];
    if (n)
        wide += quint32(p[0]) << 8;
    while (wide >> 16)
        wide = (wide & 0xFFFF) + (wide >> 16);
    return quint32(wide);
}

quint16 finish(quint32 sum)
{
    return quint16(~sum & 0xFFFF);
}

quint32 pseudoHeader(quint32 from, quint32 to, quint8 protocol, qsizetype length)
{
    return (from >> 16) + (from & 0xFFFF) + (to >> 16) + (to & 0xFFFF) + protocol + quint32(length);
}

QString causeText(Cause cause)
{
    switch (cause) {
    case Cause::Arrival:
        return QStringLiteral("到达");
    case Cause::Relayed:
        return QStringLiteral("转发");
    case Cause::SendButton:
        return QStringLiteral("发送按钮");
    case Cause::ListEntry:
        return QStringLiteral("列表条目");
    case Cause::CycleSend:
        return QStringLiteral("循环发送");
    case Cause::AutoSend:
        return QStringLiteral("自动发送");
    case Cause::FileSend:
        return QStringLiteral("文件发送");
    case Cause::Keystroke:
        return QStringLiteral("键入");
    }
    return QString();
}

QString dataComment(const CaptureRecord &r)
{
    return (r.direction == Direction::In ? QStringLiteral("接收 ") : QStringLiteral("发出 ")) +
           (r.side == Side::Tcp ? QStringLiteral("TCP ") : QStringLiteral("UDP ")) +
           causeText(r.cause);
}

} // namespace

PcapngEncoder::PcapngEncoder(qint64 wallAtStart, qint64 monoAtStart, SourceLookup lookup)
    : m_wallAtStart(wallAtStart), m_monoAtStart(monoAtStart), m_lookup(std::move(lookup))
{
}

void PcapngEncoder::header(QByteArray &out)
{
    qsizetype start = beginBlock(out, kSectionHeader);
    put<quint32>(out, 0x1A2B3C4D);
    put<quint16>(out, 1);
    put<quint16>(out, 0);
    put<qint64>(out, -1); // section length not given
    option(out, kOptShbUserAppl, "Larkspan");
    endOptions(out);
    endBlock(out, start);

    start = beginBlock(out, kInterfaceDescription);
    put<quint16>(out, kLinkTypeRaw);
    put<quint16>(out, 0);
    put<quint32>(out, kSnapLength);
    option(out, kOptIfName, "larkspan");
    const char nanoseconds = 9;
    option(out, kOptIfTsresol, QByteArrayView(&nanoseconds, 1));
    endOptions(out);
    endBlock(out, start);
}

void PcapngEncoder::trailer(QByteArray &out)
{
    const qsizetype start = beginBlock(out, kInterfaceStatistics);
    put<quint32>(out, 0);
    put<quint32>(out, quint32(m_lastStamp >> 32));
    put<quint32>(out, quint32(m_lastStamp));
    const quint64 dropped = qToLittleEndian(m_dropped);
    option(out, kOptIsbIfDrop,
           QByteArrayView(reinterpret_cast<const char *>(&dropped), sizeof dropped));
    endOptions(out);
    endBlock(out, start);
}

quint64 PcapngEncoder::stamp(qint64 time)
{
    // Never back: every packet at or after the one before it.
    const quint64 wall = quint64(m_wallAtStart + (time - m_monoAtStart));
    m_lastStamp = std::max(m_lastStamp, wall);
    return m_lastStamp;
}

PcapngEncoder::Key PcapngEncoder::keyOf(const Connection &c)
{
    return {(quint64(c.local.address) << 16) | c.local.port,
            (quint64(c.remote.address) << 16) | c.remote.port};
}

Connection PcapngEncoder::real(Connection c)
{
    // An end bound to every address sends from the one its route gives.
    if (c.local.address == 0 && c.remote.address != 0) {
        auto it = m_sources.find(c.remote.address);
        if (it == m_sources.end())
            it = m_sources.insert(c.remote.address, m_lookup ? m_lookup(c.remote.address) : 0);
        c.local.address = *it;
    }
    return c;
}

void PcapngEncoder::add(const CaptureRecord &r, QByteArrayView bytes, QByteArray &out)
{
    switch (r.kind) {
    case CaptureRecord::Kind::Bytes:
    case CaptureRecord::Kind::Lost:
        if (r.side == Side::Tcp) {
            tcpData(r, bytes, out);
        } else if (r.kind == CaptureRecord::Kind::Bytes) {
            const Connection c = real(r.connection);
            const bool in = r.direction == Direction::In;
            const Ends e =
                in ? Ends{c.remote.address, c.local.address, c.remote.port, c.local.port}
                   : Ends{c.local.address, c.remote.address, c.local.port, c.remote.port};
            datagram(e, bytes, r.time, dataComment(r), out);
        }
        return;
    case CaptureRecord::Kind::Lifecycle:
        if (r.what == Lifecycle::Accepted || r.what == Lifecycle::Connected) {
            if (m_streams.find(keyOf(r.connection)) == m_streams.end())
                open(r.connection, r.what == Lifecycle::Accepted, r.time, out);
        } else {
            tcpEnd(r, out);
        }
        return;
    case CaptureRecord::Kind::OpenFile:
    case CaptureRecord::Kind::CloseFile:
        return;
    }
}

PcapngEncoder::Stream &PcapngEncoder::open(const Connection &c, bool accepted, qint64 time,
                                           QByteArray &out)
{
    Stream s;
    s.accepted = accepted;
    // Sequence numbers start anywhere, as real ones do; each stream its own.
    m_nextIsn += 0x9E3779B1u;
    s.localSeq = m_nextIsn;
    m_nextIsn += 0x9E3779B1u;
    s.remoteSeq = m_nextIsn;
    // The handshake takes one from each side's numbers.
    s.localSeq += 1;
    s.remoteSeq += 1;
    s.localAcked = s.localSeq;
    s.remoteAcked = s.remoteSeq;
    auto &entry = m_streams[keyOf(c)];
    entry = {c, s};
    handshake(c, entry.second, time, out);
    return entry.second;
}

void PcapngEncoder::handshake(const Connection &given, const Stream &s, qint64 time,
                              QByteArray &out)
{
    const Connection c = real(given);
    const Ends toLocal{c.remote.address, c.local.address, c.remote.port, c.local.port};
    const Ends toRemote{c.local.address, c.remote.address, c.local.port, c.remote.port};
    const quint32 l = s.localSeq, r = s.remoteSeq; // after the handshake
    if (s.accepted) {
        const QString why = QStringLiteral("连接由对方发起");
        segment(toLocal, r - 1, 0, kSyn, {}, true, time, why, out);
        segment(toRemote, l - 1, r, kSyn | kAck, {}, true, time, why, out);
        segment(toLocal, r, l, kAck, {}, false, time, why, out);
    } else {
        const QString why = QStringLiteral("连接由本端发起");
        segment(toRemote, l - 1, 0, kSyn, {}, true, time, why, out);
        segment(toLocal, r - 1, l, kSyn | kAck, {}, true, time, why, out);
        segment(toRemote, l, r, kAck, {}, false, time, why, out);
    }
}

void PcapngEncoder::reopen(QByteArray &out, qint64 time)
{
    for (auto &[key, entry] : m_streams) {
        Stream &s = entry.second;
        // Whatever was outstanding counts as acknowledged: the new file starts clean.
        s.localAcked = s.localSeq;
        s.remoteAcked = s.remoteSeq;
        handshake(entry.first, s, time, out);
    }
}

void PcapngEncoder::tcpData(const CaptureRecord &r, QByteArrayView bytes, QByteArray &out)
{
    // Bytes on a connection that never reached the wire (no peer yet) are no packet.
    if (r.connection.remote.port == 0 || r.connection.local.port == 0)
        return;
    auto it = m_streams.find(keyOf(r.connection));
    Stream &s = it != m_streams.end() ? it->second.second : open(r.connection, true, r.time, out);
    const Connection c = real(r.connection);
    const bool in = r.direction == Direction::In;
    const Ends e = in ? Ends{c.remote.address, c.local.address, c.remote.port, c.local.port}
                      : Ends{c.local.address, c.remote.address, c.local.port, c.remote.port};
    quint32 &seq = in ? s.remoteSeq : s.localSeq;
    quint32 &acked = in ? s.localAcked : s.remoteAcked;
    const quint32 ack = in ? s.localSeq : s.remoteSeq;
    if (r.kind == CaptureRecord::Kind::Lost) {
        // A gap the reader shows as a segment not captured.
        seq += quint32(r.size);
        return;
    }
    const QString comment = dataComment(r);
    for (qsizetype at = 0; at < bytes.size(); at += kMaxSegment) {
        const QByteArrayView piece =
            bytes.sliced(at, std::min<qsizetype>(kMaxSegment, bytes.size() - at));
        segment(e, seq, ack, kPsh | kAck, piece, false, r.time, comment, out);
        seq += quint32(piece.size());
        // Sending data acknowledges what came the other way.
        acked = ack;
        ackIfDue(r.connection, s, r.time, QString(), out);
    }
}

void PcapngEncoder::ackIfDue(const Connection &given, Stream &s, qint64 time,
                             const QString &comment, QByteArray &out)
{
    const Connection c = real(given);
    if (s.localSeq - s.localAcked >= kAckEvery) {
        segment({c.remote.address, c.local.address, c.remote.port, c.local.port}, s.remoteSeq,
                s.localSeq, kAck, {}, false, time, comment, out);
        s.localAcked = s.localSeq;
    }
    if (s.remoteSeq - s.remoteAcked >= kAckEvery) {
        segment({c.local.address, c.remote.address, c.local.port, c.remote.port}, s.localSeq,
                s.remoteSeq, kAck, {}, false, time, comment, out);
        s.remoteAcked = s.remoteSeq;
    }
}

void PcapngEncoder::tcpEnd(const CaptureRecord &r, QByteArray &out)
{
    const auto it = m_streams.find(keyOf(r.connection));
    if (it == m_streams.end())
        return;
    Stream s = it->second.second;
    m_streams.erase(it);
    const Connection c = real(r.connection);
    const Ends toLocal{c.remote.address, c.local.address, c.remote.port, c.local.port};
    const Ends toRemote{c.local.address, c.remote.address, c.local.port, c.remote.port};
    switch (r.what) {
    case Lifecycle::PeerClosed: {
        const QString why = QStringLiteral("对方关闭连接");
        segment(toLocal, s.remoteSeq, s.localSeq, kFin | kAck, {}, false, r.time, why, out);
        segment(toRemote, s.localSeq, s.remoteSeq + 1, kFin | kAck, {}, false, r.time, why, out);
        segment(toLocal, s.remoteSeq + 1, s.localSeq + 1, kAck, {}, false, r.time, why, out);
        break;
    }
    case Lifecycle::LocalClosed: {
        const QString why = QStringLiteral("本端关闭连接");
        segment(toRemote, s.localSeq, s.remoteSeq, kFin | kAck, {}, false, r.time, why, out);
        segment(toLocal, s.remoteSeq, s.localSeq + 1, kFin | kAck, {}, false, r.time, why, out);
        segment(toRemote, s.localSeq + 1, s.remoteSeq + 1, kAck, {}, false, r.time, why, out);
        break;
    }
    default:
        segment(toRemote, s.localSeq, s.remoteSeq, kRst | kAck, {}, false, r.time,
                QStringLiteral("连接中断"), out);
        break;
    }
}

void PcapngEncoder::segment(const Ends &e, quint32 seq, quint32 ack, quint8 flags,
                            QByteArrayView payload, bool synOptions, qint64 time,
                            const QString &comment, QByteArray &out)
{
    const int headerLength = synOptions ? 28 : 20;
    QByteArray tcp;
    tcp.reserve(headerLength + payload.size());
    putBig<quint16>(tcp, e.fromPort);
    putBig<quint16>(tcp, e.toPort);
    putBig<quint32>(tcp, seq);
    putBig<quint32>(tcp, (flags & kAck) ? ack : 0);
    putBig<quint8>(tcp, quint8((headerLength / 4) << 4));
    putBig<quint8>(tcp, flags);
    putBig<quint16>(tcp, 0xFFFF);
    putBig<quint16>(tcp, 0); // checksum, below
    putBig<quint16>(tcp, 0);
    if (synOptions) {
        // Maximum segment size, no-op, window scale.
        const char options[] = {2, 4, char(kMaxSegment >> 8), char(kMaxSegment & 0xFF), 1,
                                3, 3, char(kWindowShift)};
        tcp.append(options, sizeof options);
    }
    tcp.append(payload.data(), payload.size());
    const quint32 sum =
        sumWords(pseudoHeader(e.fromAddress, e.toAddress, kProtoTcp, tcp.size()), tcp);
    qToBigEndian(finish(sum), tcp.data() + 16);
    ipv4(e, kProtoTcp, tcp, time, comment, out);
}

void PcapngEncoder::datagram(const Ends &e, QByteArrayView payload, qint64 time,
                             const QString &comment, QByteArray &out)
{
    QByteArray udp;
    udp.reserve(8 + payload.size());
    putBig<quint16>(udp, e.fromPort);
    putBig<quint16>(udp, e.toPort);
    putBig<quint16>(udp, quint16(8 + payload.size()));
    putBig<quint16>(udp, 0);
    udp.append(payload.data(), payload.size());
    quint16 check =
        finish(sumWords(pseudoHeader(e.fromAddress, e.toAddress, kProtoUdp, udp.size()), udp));
    if (check == 0)
        check = 0xFFFF; // 0 would mean no checksum
    qToBigEndian(check, udp.data() + 6);
    ipv4(e, kProtoUdp, udp, time, comment, out);
}

void PcapngEncoder::ipv4(const Ends &e, quint8 protocol, const QByteArray &transport, qint64 time,
                         const QString &comment, QByteArray &out)
{
    QByteArray packet;
    packet.reserve(20 + transport.size());
    putBig<quint8>(packet, 0x45);
    putBig<quint8>(packet, 0);
    putBig<quint16>(packet, quint16(20 + transport.size()));
    putBig<quint16>(packet, ++m_ipId);
    putBig<quint16>(packet, 0x4000); // don't fragment
    putBig<quint8>(packet, 64);
    putBig<quint8>(packet, protocol);
    putBig<quint16>(packet, 0);
    putBig<quint32>(packet, e.fromAddress);
    putBig<quint32>(packet, e.toAddress);
    qToBigEndian(finish(sumWords(0, QByteArrayView(packet))), packet.data() + 10);
    packet.append(transport);
    packetBlock(packet, time, comment, out);
}

void PcapngEncoder::packetBlock(const QByteArray &packet, qint64 time, const QString &comment,
                                QByteArray &out)
{
    const quint64 ts = stamp(time);
    const qsizetype start = beginBlock(out, kEnhancedPacket);
    put<quint32>(out, 0);
    put<quint32>(out, quint32(ts >> 32));
    put<quint32>(out, quint32(ts));
    put<quint32>(out, quint32(packet.size()));
    put<quint32>(out, quint32(packet.size()));
    out.append(packet);
    pad(out);
    if (!comment.isEmpty()) {
        option(out, kOptComment, comment.toUtf8());
        endOptions(out);
    }
    endBlock(out, start);
}

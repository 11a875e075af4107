/*
 * Wraps the bytes of each record in made-up IPv4, TCP and UDP headers and appends the result as
 * blocks to the caller's buffer. add() leads a datagram to datagram() and TCP traffic through
 * tcpData(), open() or tcpEnd() to segment(); both paths end in packet(), which fills in lengths,
 * checksums and options. Between records it keeps the open streams with their sequence numbers,
 * the looked-up addresses and the last time stamp. A file needs header() first, then reopen() if
 * streams are open from an earlier file, and trailer() last, because that takes the last stamp.
 * Nothing here locks, so calls must not overlap.
 */
#include "capture/PcapngEncoder.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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
constexpr quint16 kOptIfDescription = 3;
constexpr quint16 kOptIfTsresol = 9;
// The same number as kOptIfName is no clash: apart from the comment and the end marker, an
// option's code is read according to the type of its block.
constexpr quint16 kOptEpbFlags = 2;
// The flags' direction bits.
constexpr quint32 kInbound = 1, kOutbound = 2;
constexpr quint16 kOptIsbIfDrop = 5;
// Raw IPv4/IPv6 packets, no link-layer header: no made-up MAC addresses.
constexpr quint16 kLinkTypeRaw = 101;
// These numbers are the order in which header() describes the interfaces. Change one and the other
// must follow, or packets land on the wrong side.
constexpr quint32 kTcpInterface = 0, kUdpInterface = 1;
// Above the 65535 bytes an IPv4 packet can have, so no packet is ever cut short.
constexpr quint32 kSnapLength = 262144;

constexpr quint8 kProtoTcp = 6;
constexpr quint8 kProtoUdp = 17;
constexpr quint8 kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kAck = 0x10;
// The window both ends announce, scaled by 2^7: 8 MiB. An acknowledgement is written
// whenever a quarter of it is outstanding, so no sender ever fills it.
constexpr quint8 kWindowShift = 7;
// 65535 * 128 / 4 = 2097120 bytes.
constexpr quint32 kAckEvery = (quint32(0xFFFF) << kWindowShift) / 4;

// Block fields are little-endian on any machine; the packet headers inside the blocks are
// big-endian and are written with qToBigEndian instead.
template <typename T> void put(CaptureBuffer &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

// Counts from the start of the buffer, not of the block, so a block has to begin at a multiple of
// four. Padding everything of odd size keeps that true for the next block.
void pad(CaptureBuffer &out)
{
    while (out.size() % 4)
        out.append('\0');
}

// The length field leaves out the padding: "TCP" is written with length 3 and one zero byte after
// it, 8 bytes in all. The value must fit a 16-bit length.
void option(CaptureBuffer &out, quint16 code, QByteArrayView value)
{
    put<quint16>(out, code);
    put<quint16>(out, quint16(value.size()));
    out.append(value.data(), value.size());
    pad(out);
}

void endOptions(CaptureBuffer &out)
{
    put<quint16>(out, kOptEnd);
    put<quint16>(out, 0);
}

// Opens a block; close() writes its length at both ends.
qsizetype beginBlock(CaptureBuffer &out, quint32 type)
{
    // An offset rather than a pointer, so that it still holds after the buffer has grown.
    const qsizetype start = out.size();
    put<quint32>(out, type);
    // Holds the place of the length until endBlock() knows it.
    put<quint32>(out, 0);
    return start;
}

void endBlock(CaptureBuffer &out, qsizetype start)
{
    // The 4 is for the closing length, not yet appended here. A block without a body has 8 bytes
    // so far and gets the length 12.
    const quint32 length = quint32(out.size() - start + 4);
    put<quint32>(out, length);
    qToLittleEndian(length, out.data() + start + 4);
}

// The Internet checksum of a sum of big-endian 16-bit words carried so far plus
// `data`, which starts at an even offset of its packet. Eight bytes are added at a
// time with the carry brought round; the sum of the words as this machine reads them
// is the byte-swapped sum of the big-endian ones.
quint32 sumWords(quint32 sum, QByteArrayView data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.data());
    qsizetype n = data.size();
    quint64 acc = 0;
    const auto add = [&acc](quint64 v) {
        acc += v;
        // A sum that wrapped is smaller than what was added; the lost carry comes back in as 1, as
        // one's complement addition wants.
        acc += acc < v;
    };
    for (; n >= 8; p += 8, n -= 8) {
        quint64 v;
        std::memcpy(&v, p, 8);
        add(v);
    }
    if (n) {
        quint64 v = 0; // the odd byte, if any, padded with zero as the rule says
        std::memcpy(&v, p, size_t(n));
        add(v);
    }
    // Twice, because the first fold can itself carry: all 64 bits set give 0x1FFFFFFFE, and then
    // 0xFFFFFFFF. The 16-bit folds below are doubled for the same reason.
    acc = (acc & 0xFFFFFFFF) + (acc >> 32);
    acc = (acc & 0xFFFFFFFF) + (acc >> 32);
    quint32 folded = quint32(acc);
    folded = (folded & 0xFFFF) + (folded >> 16);
    folded = (folded & 0xFFFF) + (folded >> 16);
    // The bytes 45 00 were read as 0x0045 on such a machine and count as 0x4500.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        folded = ((folded & 0xFF) << 8) | (folded >> 8);
    // The sum passed in may be wider than 16 bits, as pseudoHeader() leaves it; 64 bits take the
    // addition without overflow and the loop folds it.
    quint64 wide = quint64(sum) + folded;
    while (wide >> 16)
        wide = (wide & 0xFFFF) + (wide >> 16);
    return quint32(wide);
}

quint16 finish(quint32 sum)
{
    return quint16(~sum & 0xFFFF);
}

// Left unfolded: six small terms cannot overflow 32 bits, and the sumWords() call that follows
// folds them. The length covers the transport header and the payload, without the IP header.
quint32 pseudoHeader(quint32 from, quint32 to, quint8 protocol, qsizetype length)
{
    return (from >> 16) + (from & 0xFFFF) + (to >> 16) + (to & 0xFFFF) + protocol + quint32(length);
}

const char *causeText(Cause cause)
{
    switch (cause) {
    case Cause::Arrival:
        return "到达";
    case Cause::Relayed:
        return "转发";
    case Cause::SendButton:
        return "发送按钮";
    case Cause::ListEntry:
        return "列表条目";
    case Cause::CycleSend:
        return "循环发送";
    case Cause::AutoSend:
        return "自动发送";
    case Cause::FileSend:
        return "文件发送";
    case Cause::Keystroke:
        return "键入";
    }
    return "";
}

// The comment of a data packet, UTF-8, made once for each direction, side and cause.
QByteArrayView dataComment(const CaptureRecord &r)
{
    // Keystroke has to stay the last cause, since both the table's size and its index rest on it.
    // With n causes, incoming UDP starts at (1 * 2 + 0) * n = 2n.
    constexpr int kCauses = int(Cause::Keystroke) + 1;
    using Comments = std::array<QByteArray, size_t(4 * kCauses)>; // direction × side × cause
    // Built on the first call and kept until the program ends, so the views handed out stay valid.
    static const Comments comments = [] {
        Comments made;
        for (int in = 0; in < 2; ++in)
            for (int tcp = 0; tcp < 2; ++tcp)
                for (int cause = 0; cause < kCauses; ++cause)
                    made[size_t((in * 2 + tcp) * kCauses + cause)] =
                        QByteArray(in ? "接收 " : "发出 ") + (tcp ? "TCP " : "UDP ") +
                        causeText(Cause(cause));
        return made;
    }();
    const int in = r.direction == Direction::In;
    const int tcp = r.side == Side::Tcp;
    return comments[size_t((in * 2 + tcp) * kCauses + int(r.cause))];
}

} // namespace

PcapngEncoder::PcapngEncoder(qint64 wallAtStart, qint64 monoAtStart, SourceLookup lookup)
    : m_wallAtStart(wallAtStart), m_monoAtStart(monoAtStart), m_lookup(std::move(lookup))
{
}

void PcapngEncoder::header(CaptureBuffer &out)
{
    qsizetype start = beginBlock(out, kSectionHeader);
    // Readers learn the byte order of the section from the way this number lies in the file.
    put<quint32>(out, 0x1A2B3C4D);
    put<quint16>(out, 1);
    put<quint16>(out, 0);
    // This way nobody has to come back and patch the header once the packets are written.
    put<qint64>(out, -1); // section length not given
    option(out, kOptShbUserAppl, "Larkspan");
    endOptions(out);
    endBlock(out, start);

    // Interface 0 the TCP side, 1 the UDP side, so that a reader filters by side.
    for (const auto &[name, description] :
         {std::pair{"TCP", "Larkspan TCP side"}, std::pair{"UDP", "Larkspan UDP side"}}) {
        start = beginBlock(out, kInterfaceDescription);
        put<quint16>(out, kLinkTypeRaw);
        put<quint16>(out, 0);
        put<quint32>(out, kSnapLength);
        option(out, kOptIfName, name);
        option(out, kOptIfDescription, description);
        const char nanoseconds = 9;
        // The exponent 9 means units of 10^-9 seconds, which must match the nanoseconds stamp()
        // returns.
        option(out, kOptIfTsresol, QByteArrayView(&nanoseconds, 1));
        endOptions(out);
        endBlock(out, start);
    }
}

void PcapngEncoder::trailer(CaptureBuffer &out)
{
    for (const quint32 id : {kTcpInterface, kUdpInterface}) {
        const qsizetype start = beginBlock(out, kInterfaceStatistics);
        put<quint32>(out, id);
        // A time stamp is two 32-bit words, the high one first, each little-endian in itself; a
        // plain 64-bit put() would swap the halves.
        put<quint32>(out, quint32(m_lastStamp >> 32));
        put<quint32>(out, quint32(m_lastStamp));
        // The TCP block has no options, so it needs no end marker either. The count is not reset
        // between files: each trailer gives the total up to then.
        if (id == kUdpInterface) {
            // option() copies raw bytes, so the number is turned little-endian beforehand.
            const quint64 dropped = qToLittleEndian(m_dropped);
            option(out, kOptIsbIfDrop,
                   QByteArrayView(reinterpret_cast<const char *>(&dropped), sizeof dropped));
            endOptions(out);
        }
        endBlock(out, start);
    }
}

// With the wall clock at 1000 when the monotonic one was at 50, time 80 becomes 1030. A later
// record mapping to 1020 is stamped 1030 as well.
quint64 PcapngEncoder::stamp(qint64 time)
{
    // Never back: every packet at or after the one before it.
    const quint64 wall = quint64(m_wallAtStart + (time - m_monoAtStart));
    m_lastStamp = std::max(m_lastStamp, wall);
    return m_lastStamp;
}

PcapngEncoder::Ends PcapngEncoder::toLocal(const Connection &c)
{
    return {c.remote.address, c.local.address, c.remote.port, c.local.port, true};
}

PcapngEncoder::Ends PcapngEncoder::toRemote(const Connection &c)
{
    return {c.local.address, c.remote.address, c.local.port, c.remote.port, false};
}

// The port fills the low 16 bits and the address the 32 above, so different ends cannot share a
// number. Callers pass the connection as recorded, not as real() changes it, or a stream would not
// be found again.
PcapngEncoder::Key PcapngEncoder::keyOf(const Connection &c)
{
    return {(quint64(c.local.address) << 16) | c.local.port,
            (quint64(c.remote.address) << 16) | c.remote.port};
}

Connection PcapngEncoder::real(Connection c)
{
    // An end bound to every address sends from the one its route gives.
    if (c.local.address == 0 && c.remote.address != 0) {
        // The first answer for a remote address is kept for the life of the encoder, so a stream
        // does not change its source address halfway. Without a lookup the address stays 0, and
        // that is kept too.
        auto it = m_sources.find(c.remote.address);
        if (it == m_sources.end())
            it = m_sources.insert(c.remote.address, m_lookup ? m_lookup(c.remote.address) : 0);
        c.local.address = *it;
    }
    return c;
}

void PcapngEncoder::add(const CaptureRecord &r, QByteArrayView bytes, CaptureBuffer &out)
{
    switch (r.kind) {
    case CaptureRecord::Kind::Bytes:
    case CaptureRecord::Kind::Lost:
        // Lost TCP bytes go on to tcpData(), as they must move the sequence number. A lost
        // datagram makes no packet.
        if (r.side == Side::Tcp) {
            tcpData(r, bytes, out);
        } else if (r.kind == CaptureRecord::Kind::Bytes) {
            const Connection c = real(r.connection);
            const bool in = r.direction == Direction::In;
            datagram(in ? toLocal(c) : toRemote(c), bytes, r.time, dataComment(r), out);
        }
        return;
    case CaptureRecord::Kind::Lifecycle:
        if (r.what == Lifecycle::Accepted || r.what == Lifecycle::Connected) {
            // Data may have opened the stream already; a second handshake would reset its numbers.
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
                                           CaptureBuffer &out)
{
    Stream s;
    s.accepted = accepted;
    // Sequence numbers start anywhere, as real ones do; each stream its own.
    m_nextIsn += 0x9E3779B1u;
    // The addition wraps at 32 bits. The first stream gets 0x9E3789B1 here and 0x3C6F0362 for the
    // peer, so its data start one above each.
    s.localSeq = m_nextIsn;
    m_nextIsn += 0x9E3779B1u;
    s.remoteSeq = m_nextIsn;
    // The handshake takes one from each side's numbers.
    s.localSeq += 1;
    s.remoteSeq += 1;
    // Nothing is outstanding at the start.
    s.localAcked = s.localSeq;
    s.remoteAcked = s.remoteSeq;
    // A std::map keeps its elements in place, so the reference returned survives other streams
    // coming and going.
    auto &entry = m_streams[keyOf(c)];
    entry = {c, s};
    handshake(c, entry.second, time, out);
    return entry.second;
}

void PcapngEncoder::handshake(const Connection &given, const Stream &s, qint64 time,
                              CaptureBuffer &out)
{
    const Connection c = real(given);
    const Ends toLocal = PcapngEncoder::toLocal(c);
    const Ends toRemote = PcapngEncoder::toRemote(c);
    // Each SYN takes the number before the next one to send. A stream reopened with 5001 as its
    // next shows a SYN at 5000, and its data go on from 5001 without a gap. The stream itself is
    // not changed.
    const quint32 l = s.localSeq, r = s.remoteSeq; // after the handshake
    if (s.accepted) {
        const QByteArrayView why("连接由对方发起");
        segment(toLocal, r - 1, 0, kSyn, {}, true, time, why, out);
        segment(toRemote, l - 1, r, kSyn | kAck, {}, true, time, why, out);
        segment(toLocal, r, l, kAck, {}, false, time, why, out);
    } else {
        const QByteArrayView why("连接由本端发起");
        segment(toRemote, l - 1, 0, kSyn, {}, true, time, why, out);
        segment(toLocal, r - 1, l, kSyn | kAck, {}, true, time, why, out);
        segment(toRemote, l, r, kAck, {}, false, time, why, out);
    }
}

void PcapngEncoder::reopen(CaptureBuffer &out, qint64 time)
{
    for (auto &[key, entry] : m_streams) {
        Stream &s = entry.second;
        // Whatever was outstanding counts as acknowledged: the new file starts clean.
        s.localAcked = s.localSeq;
        s.remoteAcked = s.remoteSeq;
        handshake(entry.first, s, time, out);
    }
}

void PcapngEncoder::tcpData(const CaptureRecord &r, QByteArrayView bytes, CaptureBuffer &out)
{
    // Bytes on a connection that never reached the wire (no peer yet) are no packet.
    if (r.connection.remote.port == 0 || r.connection.local.port == 0)
        return;
    auto it = m_streams.find(keyOf(r.connection));
    // Data on an unknown connection open it as if the peer had, so no data appear without a
    // handshake.
    Stream &s = it != m_streams.end() ? it->second.second : open(r.connection, true, r.time, out);
    const Connection c = real(r.connection);
    const bool in = r.direction == Direction::In;
    const Ends e = in ? toLocal(c) : toRemote(c);
    // References into the stream: an arriving segment uses up the peer's numbers and acknowledges
    // the local ones, a departing one the reverse.
    quint32 &seq = in ? s.remoteSeq : s.localSeq;
    quint32 &acked = in ? s.localAcked : s.remoteAcked;
    const quint32 ack = in ? s.localSeq : s.remoteSeq;
    if (r.kind == CaptureRecord::Kind::Lost) {
        // A gap the reader shows as a segment not captured.
        seq += quint32(r.size);
        return;
    }
    const QByteArrayView comment = dataComment(r);
    // 100000 bytes become segments of 65495 and 34505; an empty record makes none.
    for (qsizetype at = 0; at < bytes.size(); at += kMaxSegment) {
        const QByteArrayView piece =
            bytes.sliced(at, std::min<qsizetype>(kMaxSegment, bytes.size() - at));
        segment(e, seq, ack, kPsh | kAck, piece, false, r.time, comment, out);
        seq += quint32(piece.size());
        // Sending data acknowledges what came the other way.
        acked = ack;
        // The other direction was just acknowledged, so what can come due here is the direction
        // being sent. Full segments one way reach the limit with the 33rd: 32 make 2095840 bytes,
        // 33 make 2161335.
        ackIfDue(r.connection, s, r.time, {}, out);
    }
}

void PcapngEncoder::ackIfDue(const Connection &given, Stream &s, qint64 time,
                             QByteArrayView comment, CaptureBuffer &out)
{
    const Connection c = real(given);
    // Unsigned subtraction stays right across the wrap: 0x100 - 0xFFFFFF00 is 0x200, that is 512
    // bytes outstanding.
    if (s.localSeq - s.localAcked >= kAckEvery) {
        segment(toLocal(c), s.remoteSeq, s.localSeq, kAck, {}, false, time, comment, out);
        s.localAcked = s.localSeq;
    }
    if (s.remoteSeq - s.remoteAcked >= kAckEvery) {
        segment(toRemote(c), s.localSeq, s.remoteSeq, kAck, {}, false, time, comment, out);
        s.remoteAcked = s.remoteSeq;
    }
}

void PcapngEncoder::tcpEnd(const CaptureRecord &r, CaptureBuffer &out)
{
    const auto it = m_streams.find(keyOf(r.connection));
    // A connection that never opened, or has ended already, leaves no packets.
    if (it == m_streams.end())
        return;
    // A copy, because erasing the entry destroys the original.
    Stream s = it->second.second;
    m_streams.erase(it);
    const Connection c = real(r.connection);
    const Ends toLocal = PcapngEncoder::toLocal(c);
    const Ends toRemote = PcapngEncoder::toRemote(c);
    switch (r.what) {
    case Lifecycle::PeerClosed: {
        const QByteArrayView why("对方关闭连接");
        // A FIN takes one sequence number, so the answer acknowledges remoteSeq + 1, and the last
        // segment likewise localSeq + 1.
        segment(toLocal, s.remoteSeq, s.localSeq, kFin | kAck, {}, false, r.time, why, out);
        segment(toRemote, s.localSeq, s.remoteSeq + 1, kFin | kAck, {}, false, r.time, why, out);
        segment(toLocal, s.remoteSeq + 1, s.localSeq + 1, kAck, {}, false, r.time, why, out);
        break;
    }
    case Lifecycle::LocalClosed: {
        const QByteArrayView why("本端关闭连接");
        segment(toRemote, s.localSeq, s.remoteSeq, kFin | kAck, {}, false, r.time, why, out);
        segment(toLocal, s.remoteSeq, s.localSeq + 1, kFin | kAck, {}, false, r.time, why, out);
        segment(toRemote, s.localSeq + 1, s.remoteSeq + 1, kAck, {}, false, r.time, why, out);
        break;
    }
    // Whatever else ends a connection is shown as a reset sent from this end.
    default:
        segment(toRemote, s.localSeq, s.remoteSeq, kRst | kAck, {}, false, r.time,
                QByteArrayView("连接中断"), out);
        break;
    }
}

void PcapngEncoder::segment(const Ends &e, quint32 seq, quint32 ack, quint8 flags,
                            QByteArrayView payload, bool synOptions, qint64 time,
                            QByteArrayView comment, CaptureBuffer &out)
{
    uchar tcp[28] = {};
    const int headerLength = synOptions ? 28 : 20;
    qToBigEndian<quint16>(e.fromPort, tcp);
    qToBigEndian<quint16>(e.toPort, tcp + 2);
    qToBigEndian<quint32>(seq, tcp + 4);
    qToBigEndian<quint32>((flags & kAck) ? ack : 0, tcp + 8);
    // The header length in 32-bit words, in the upper half of the byte: 20 bytes give 0x50, 28
    // give 0x70.
    tcp[12] = uchar((headerLength / 4) << 4);
    tcp[13] = flags;
    qToBigEndian<quint16>(0xFFFF, tcp + 14); // window; checksum and urgent pointer 0
    // Window scaling takes effect when both SYNs carry the option, so handshake() asks for it on
    // both. The options take 4 + 1 + 3 = 8 bytes, a whole number of words.
    if (synOptions) {
        // Maximum segment size, no-op, window scale.
        const uchar options[] = {
            2, 4, uchar(kMaxSegment >> 8), uchar(kMaxSegment & 0xFF), 1, 3, 3, kWindowShift};
        std::memcpy(tcp + 20, options, sizeof options);
    }
    packet(e, kProtoTcp, QByteArrayView(tcp, headerLength), 16, payload, time, comment, out);
}

void PcapngEncoder::datagram(const Ends &e, QByteArrayView payload, qint64 time,
                             QByteArrayView comment, CaptureBuffer &out)
{
    uchar udp[8] = {};
    qToBigEndian<quint16>(e.fromPort, udp);
    qToBigEndian<quint16>(e.toPort, udp + 2);
    // A payload of 100 bytes gives 108. Datagrams are not split, so the payload may have at most
    // 65507 bytes for this field and the IP length to hold it.
    qToBigEndian<quint16>(quint16(8 + payload.size()), udp + 4);
    packet(e, kProtoUdp, QByteArrayView(udp, 8), 6, payload, time, comment, out);
}

// One enhanced packet block, the packet made in place at the end of `out`: the
// payload is copied once, from the queue into the block, and summed where it lies.
void PcapngEncoder::packet(const Ends &e, quint8 protocol, QByteArrayView transport, int checksumAt,
                           QByteArrayView payload, qint64 time, QByteArrayView comment,
                           CaptureBuffer &out)
{
    const quint64 ts = stamp(time);
    const qsizetype start = beginBlock(out, kEnhancedPacket);
    put<quint32>(out, protocol == kProtoUdp ? kUdpInterface : kTcpInterface);
    put<quint32>(out, quint32(ts >> 32));
    put<quint32>(out, quint32(ts));
    const qsizetype length = 20 + transport.size() + payload.size();
    // Captured and original length are equal, as nothing is cut; the padding after the packet is
    // not counted.
    put<quint32>(out, quint32(length));
    put<quint32>(out, quint32(length));
    const qsizetype at = out.size();
    out.resize(at + length);
    // Taken after the resize, which may move the memory, and not to be used once more is appended
    // below.
    auto *ip = reinterpret_cast<uchar *>(out.data() + at);

    // Version 4, and a header of five 32-bit words.
    ip[0] = 0x45;
    ip[1] = 0;
    qToBigEndian<quint16>(quint16(length), ip + 2);
    qToBigEndian<quint16>(++m_ipId, ip + 4);
    qToBigEndian<quint16>(0x4000, ip + 6); // don't fragment
    ip[8] = 64;
    ip[9] = protocol;
    // The checksum is computed with its own field at zero, so this has to come before the sum.
    qToBigEndian<quint16>(0, ip + 10);
    qToBigEndian<quint32>(e.fromAddress, ip + 12);
    qToBigEndian<quint32>(e.toAddress, ip + 16);
    qToBigEndian<quint16>(finish(sumWords(0, QByteArrayView(ip, 20))), ip + 10);

    uchar *header = ip + 20;
    std::memcpy(header, transport.data(), size_t(transport.size()));
    // An empty view may hold a null pointer, which memcpy must not be given even for no bytes.
    if (!payload.isEmpty())
        std::memcpy(header + transport.size(), payload.data(), size_t(payload.size()));
    const qsizetype transportLength = transport.size() + payload.size();
    quint32 sum = pseudoHeader(e.fromAddress, e.toAddress, protocol, transportLength);
    // Transport headers here have 8, 20 or 28 bytes, so the payload starts at an even offset, as
    // sumWords() requires.
    sum = sumWords(sum, transport);
    sum = sumWords(sum, QByteArrayView(header + transport.size(), payload.size()));
    quint16 check = finish(sum);
    if (protocol == kProtoUdp && check == 0)
        check = 0xFFFF; // 0 would mean no checksum
    qToBigEndian<quint16>(check, header + checksumAt);

    pad(out);
    // Written by hand: its value is a 32-bit number, so put() orders the bytes and no padding is
    // needed.
    put<quint16>(out, kOptEpbFlags);
    put<quint16>(out, 4);
    put<quint32>(out, e.inbound ? kInbound : kOutbound);
    if (!comment.isEmpty())
        option(out, kOptComment, comment);
    endOptions(out);
    endBlock(out, start);
}

#pragma once

#include "capture/CaptureBuffer.h"
#include "capture/CaptureRecord.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <map>
#include <utility>

// Turns the traffic into pcapng blocks: two interfaces of raw IPv4 packets, "TCP" and
// "UDP" for the two sides; each UDP datagram one packet, each TCP connection a stream
// of segments with a handshake, its data in order both ways and a FIN or RST at its
// end. Every packet carries its direction as the block's flags (inbound, outbound),
// and its direction and cause as a comment. Knows no file and no thread.
class PcapngEncoder {
public:
    // Where an end bound to every address (0.0.0.0) really sends from.
    using SourceLookup = std::function<quint32(quint32 remote)>;

    // `wallAtStart` (nanoseconds since the epoch) is the wall clock at `monoAtStart`
    // on the monotonic clock; every packet's time is mapped through the two.
    PcapngEncoder(qint64 wallAtStart, qint64 monoAtStart, SourceLookup lookup);

    // The section header and the interface: the start of every file.
    void header(CaptureBuffer &out);
    // A handshake for every connection still open, at `time`: a file after the first
    // shows them whole too.
    void reopen(CaptureBuffer &out, qint64 time);
    // The packets of one record; `bytes` holds what a Bytes record carries.
    void add(const CaptureRecord &record, QByteArrayView bytes, CaptureBuffer &out);
    // Statistics closing the file, per interface: how many datagrams the queue had no
    // room for (TCP bytes left out show as gaps in their stream instead).
    void trailer(CaptureBuffer &out);
    // A UDP datagram dropped for want of room.
    void countDropped() { ++m_dropped; }

    // Largest TCP payload in one IPv4 packet.
    static constexpr int kMaxSegment = 65535 - 20 - 20;

private:
    struct Stream {
        quint32 localSeq = 0;    // next sequence number this end sends
        quint32 remoteSeq = 0;   // next sequence number the peer sends
        quint32 localAcked = 0;  // of the local sequence, what the peer has acknowledged
        quint32 remoteAcked = 0; // of the peer's sequence, what this end has acknowledged
        bool accepted = true;    // the peer opened it
    };
    using Key = std::pair<quint64, quint64>;
    struct Ends {
        quint32 fromAddress, toAddress;
        quint16 fromPort, toPort;
        bool inbound; // toward this program
    };
    // A packet of the connection toward this end, and away from it.
    static Ends toLocal(const Connection &c);
    static Ends toRemote(const Connection &c);

    static Key keyOf(const Connection &c);
    Connection real(Connection c);
    Stream &open(const Connection &c, bool accepted, qint64 time, CaptureBuffer &out);
    void handshake(const Connection &c, const Stream &s, qint64 time, CaptureBuffer &out);
    void tcpData(const CaptureRecord &r, QByteArrayView bytes, CaptureBuffer &out);
    void tcpEnd(const CaptureRecord &r, CaptureBuffer &out);
    void ackIfDue(const Connection &c, Stream &s, qint64 time, QByteArrayView comment,
                  CaptureBuffer &out);
    void segment(const Ends &e, quint32 seq, quint32 ack, quint8 flags, QByteArrayView payload,
                 bool synOptions, qint64 time, QByteArrayView comment, CaptureBuffer &out);
    void datagram(const Ends &e, QByteArrayView payload, qint64 time, QByteArrayView comment,
                  CaptureBuffer &out);
    // An IPv4 packet of `transport` (its checksum field at `checksumAt` zero) and
    // `payload`, with its comment, as one block.
    void packet(const Ends &e, quint8 protocol, QByteArrayView transport, int checksumAt,
                QByteArrayView payload, qint64 time, QByteArrayView comment, CaptureBuffer &out);
    quint64 stamp(qint64 time);

    const qint64 m_wallAtStart;
    const qint64 m_monoAtStart;
    SourceLookup m_lookup;
    QHash<quint32, quint32> m_sources;
    std::map<Key, std::pair<Connection, Stream>> m_streams;
    quint16 m_ipId = 0;
    quint32 m_nextIsn = 0x1000;
    quint64 m_lastStamp = 0;
    quint64 m_dropped = 0;
};

#pragma once

#include <QByteArrayView>
#include <QList>

class QAbstractSocket;

enum class Direction { In, Out };
enum class Side { Tcp, Udp };
// Why bytes went where they went: an arrival, or the sender that wrote them.
enum class Cause {
    Arrival,
    Relayed,
    SendButton,
    ListEntry,
    CycleSend,
    AutoSend,
    FileSend,
    Keystroke
};

// One end of a path, IPv4 in host byte order; 0 where it is not known.
struct Address4 {
    quint32 address = 0;
    quint16 port = 0;
};

// The two ends as this program sees them: its own end and the peer's.
struct Connection {
    Address4 local;
    Address4 remote;
};

// Bytes that arrived or left, told once; the bytes are valid only during the call.
struct TrafficEvent {
    Direction direction;
    Side side;
    Cause cause;
    Connection connection;
    QByteArrayView bytes;
    qint64 time; // nanoseconds on the monotonic clock
};

// What happened to a TCP connection: opened by the peer (accepted) or by this program
// (connected); ended by the peer's close, by this program's close, or broken off
// (an error or an abort).
enum class Lifecycle { Accepted, Connected, PeerClosed, LocalClosed, Aborted };

struct ConnectionEvent {
    Lifecycle what;
    Connection connection;
    qint64 time; // nanoseconds on the monotonic clock
};

class TrafficSink {
public:
    virtual ~TrafficSink() = default;
    virtual void traffic(const TrafficEvent &event) = 0;
    // Most sinks count bytes and need not know when connections come and go.
    virtual void lifecycle(const ConnectionEvent &) {}
    // A sink that has fallen far behind a flood: arrivals wait where they are (in their
    // TCP connection, in the system's buffer for the UDP listener) until it has caught
    // up. Asked before each batch of arrivals.
    virtual bool behind() const { return false; }
};

// Where every byte in and out is told, to each sink in the order they were added:
// the panes first, then the counters, then anything that only listens.
class Traffic {
public:
    void addSink(TrafficSink *sink) { m_sinks.append(sink); }
    void removeSink(TrafficSink *sink) { m_sinks.removeAll(sink); }

    void tell(Direction direction, Side side, Cause cause, const Connection &connection,
              QByteArrayView bytes);
    // A TCP connection opened or ended, told once each.
    void tell(Lifecycle what, const Connection &connection);
    // Some sink is behind: arrivals should wait where they are.
    bool behind() const;

    // A connected socket's two ends.
    static Connection connectionOf(const QAbstractSocket *socket);
    static qint64 now();

private:
    QList<TrafficSink *> m_sinks;
};

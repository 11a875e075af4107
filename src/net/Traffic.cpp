/*
 * Stamps each report with the monotonic time and hands it to the sinks in turn within the caller's
 * own call, so a slow sink holds up the caller.
 */
#include "net/Traffic.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <chrono>

void Traffic::tell(Direction direction, Side side, Cause cause, const Connection &connection,
                   QByteArrayView bytes)
{
    // The event is built once before the loop, so all sinks see the same time.
    const TrafficEvent event{direction, side, cause, connection, bytes, now()};
    // A sink may open a box, in whose loop another sink may be added or removed.
    for (qsizetype i = 0; i < m_sinks.size(); ++i)
        m_sinks[i]->traffic(event);
}

void Traffic::tell(Lifecycle what, const Connection &connection)
{
    const ConnectionEvent event{what, connection, now()};
    for (qsizetype i = 0; i < m_sinks.size(); ++i)
        m_sinks[i]->lifecycle(event);
}

bool Traffic::behind() const
{
    for (const TrafficSink *sink : m_sinks)
        if (sink->behind())
            return true;
    return false;
}

Connection Traffic::connectionOf(const QAbstractSocket *socket)
{
    // toIPv4Address() gives 0 for an address with no IPv4 form, such as a native IPv6 one.
    return {{socket->localAddress().toIPv4Address(), socket->localPort()},
            {socket->peerAddress().toIPv4Address(), socket->peerPort()}};
}

qint64 Traffic::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/*
 * Joins two sources into one read: the byte Qt buffered arrived before those still on the
 * descriptor, so it is copied first.
 */
#include "net/DirectRead.h"

#include "platform/SocketCalls.h"

#include <QTcpSocket>
#include <algorithm>

namespace DirectRead {

void prepare(QTcpSocket *socket)
{
    socket->setReadBufferSize(1);
}

qint64 read(QTcpSocket *socket, char *into, qint64 size, qint64 &waiting)
{
    qint64 got = 0;
    // Reading what Qt holds also lets it watch the descriptor again.
    if (socket->bytesAvailable() > 0)
        got = std::max<qint64>(0, socket->read(into, size));
    const qintptr fd = socket->socketDescriptor();
    if (got == size || fd < 0 || socket->state() != QAbstractSocket::ConnectedState)
        return got;
    if (waiting <= 0)
        waiting = SocketCalls::bytesWaiting(fd);
    if (waiting <= 0)
        return got;
    // With size 4096, one byte from Qt and 1000 waiting, this asks for min(1000, 4095) and the
    // call can return 1001.
    const qint64 more = SocketCalls::receive(fd, into + got, std::min(waiting, size - got));
    if (more <= 0) {
        // The next call asks the system for a new count.
        waiting = 0;
        return got;
    }
    waiting -= more;
    return got + more;
}

} // namespace DirectRead

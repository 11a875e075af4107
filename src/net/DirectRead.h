#pragma once

#include <QtGlobal>

class QTcpSocket;

// A connection's arrivals read straight from its descriptor into the caller's
// buffer, not through a copy in Qt's read buffer.
//
// Qt still watches the descriptor: prepare() lets it keep one byte at most, enough to
// announce data with readyRead and to meet the end of the stream or an error itself,
// so that errorOccurred and disconnected come exactly as before. read() takes only
// what the system reports waiting, which leaves both of those for Qt to find.
namespace DirectRead {

void prepare(QTcpSocket *socket);

// Up to `size` bytes in stream order: what Qt holds first, then the descriptor.
// `waiting` carries the system's count of waiting bytes from call to call; -1 asks
// for it afresh. 0 when nothing is waiting.
qint64 read(QTcpSocket *socket, char *into, qint64 size, qint64 &waiting);

} // namespace DirectRead

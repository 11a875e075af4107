#pragma once

#include <QtGlobal>

// The few socket calls Qt does not offer, on a descriptor Qt owns or one of ours.
namespace SocketCalls {

// Whether datagrams to a broadcast address may leave the socket.
bool setBroadcast(qintptr fd, bool on);

// A second descriptor for the same socket, closed with closeDuplicate(); -1 on
// failure. On Windows the socket itself (one notifier per socket suffices there).
qintptr duplicate(qintptr fd);
void closeDuplicate(qintptr fd);

// One datagram into buffer without waiting; its full size (which may exceed
// `size`, the rest being cut off), or -1 when none is waiting.
qint64 receiveDatagram(qintptr fd, char *buffer, qint64 size);

// Waits up to `ms` for room in the send buffer; false when there is none (or the
// system cannot wait).
bool waitWritable(qintptr fd, int ms);

} // namespace SocketCalls

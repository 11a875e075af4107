#pragma once

#include <QtGlobal>

// Socket options that tests read or set on a descriptor Qt owns, the same on Linux
// and Windows (whose calls take other types), so no test includes a system header.
namespace SocketOptions {

enum class Option { Broadcast, ReuseAddress, ReceiveBuffer };

// The option's integer value; -1 when it cannot be read.
int read(qintptr fd, Option option);

// Lingering off with a zero timeout: the next abort() resets the connection instead of
// closing it in order. False when the option cannot be set.
bool resetOnClose(qintptr fd);

} // namespace SocketOptions

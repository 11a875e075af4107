/*
 * Maps the options that tests name to the system's SOL_SOCKET constants, and casts descriptor,
 * pointer and length to what each platform's socket calls take.
 */
#include "support/core/SocketOptions.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace SocketOptions {

namespace {
int name(Option option)
{
    switch (option) {
    case Option::Broadcast:
        return SO_BROADCAST;
    case Option::ReuseAddress:
        return SO_REUSEADDR;
    case Option::ReceiveBuffer:
        return SO_RCVBUF;
    }
    return -1;
}
} // namespace

int read(qintptr fd, Option option)
{
    int value = 0;
#ifdef Q_OS_WIN
    int size = sizeof value;
    if (::getsockopt(SOCKET(fd), SOL_SOCKET, name(option), reinterpret_cast<char *>(&value),
                     &size) != 0)
        return -1;
#else
    socklen_t size = sizeof value;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, name(option), &value, &size) != 0)
        return -1;
#endif
    return value;
}

bool resetOnClose(qintptr fd)
{
    // The fields are l_onoff 1 and l_linger 0: lingering is on with no time allowed, so a close
    // discards unsent data and sends a reset.
    const linger reset{1, 0};
#ifdef Q_OS_WIN
    return ::setsockopt(SOCKET(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset),
                        sizeof reset) == 0;
#else
    return ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &reset, sizeof reset) == 0;
#endif
}

} // namespace SocketOptions

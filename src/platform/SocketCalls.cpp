#include "platform/SocketCalls.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace SocketCalls {

bool setBroadcast(qintptr fd, bool on)
{
#ifdef Q_OS_WIN
    const BOOL value = on ? TRUE : FALSE;
    return ::setsockopt(SOCKET(fd), SOL_SOCKET, SO_BROADCAST,
                        reinterpret_cast<const char *>(&value), sizeof value) == 0;
#else
    const int value = on ? 1 : 0;
    return ::setsockopt(int(fd), SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
#endif
}

qintptr duplicate(qintptr fd)
{
#ifdef Q_OS_WIN
    return fd;
#else
    return ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
#endif
}

void closeDuplicate(qintptr fd)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
#else
    ::close(int(fd));
#endif
}

qint64 receiveDatagram(qintptr fd, char *buffer, qint64 size)
{
#ifdef Q_OS_WIN
    return ::recv(SOCKET(fd), buffer, int(size), 0);
#else
    // The descriptor is non-blocking: no datagram waiting gives -1 at once.
    return ::recv(int(fd), buffer, size_t(size), 0);
#endif
}

bool waitWritable(qintptr fd, int ms)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
    Q_UNUSED(ms);
    return false;
#else
    pollfd p{int(fd), POLLOUT, 0};
    return ::poll(&p, 1, ms) > 0;
#endif
}

} // namespace SocketCalls

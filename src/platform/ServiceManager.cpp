/*
 * On Linux, works through two environment variables: one names the socket that state messages go
 * to, the other the journal stream that standard error is compared with. On other systems both
 * functions answer false. Nothing is kept between calls: each reads its variable again, and
 * notify() opens and closes a socket of its own.
 */
#include "platform/ServiceManager.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ServiceManager {

bool notify(const QByteArray &state)
{
    const QByteArray name = qgetenv("NOTIFY_SOCKET");
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A name may fill sun_path to its last byte, since the length given to sendto() marks its end,
    // not a NUL.
    if (name.isEmpty() || size_t(name.size()) > sizeof(address.sun_path) ||
        (name[0] != '/' && name[0] != '@'))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (name[0] == '@')
        address.sun_path[0] = '\0'; // an abstract name: its length counts, no terminator
    // "@abc" counts as 4 bytes here: its '@' became the leading NUL, which is part of an abstract
    // name.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent = ::sendto(fd, state.constData(), size_t(state.size()), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr *>(&address), length);
    ::close(fd);
    return sent == state.size();
}

bool standardErrorIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // Standard error may have been sent elsewhere since the manager set it.
    struct stat status = {};
    return !stream.isEmpty() &&
           std::sscanf(stream.constData(), "%llu:%llu", &device, &inode) == 2 &&
           ::fstat(STDERR_FILENO, &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

} // namespace ServiceManager
#else
namespace ServiceManager {

bool notify(const QByteArray &)
{
    return false;
}

bool standardErrorIsJournal()
{
    return false;
}

} // namespace ServiceManager
#endif

#include "platform/FileLimits.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool setDirectWrites(int fd, bool on)
{
#ifdef O_DIRECT
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
#else
    Q_UNUSED(fd);
    Q_UNUSED(on);
    return false;
#endif
}
#else
void ignoreFileSizeSignal()
{
}

bool setDirectWrites(int, bool)
{
    return false;
}
#endif

/*
 * Sets a signal disposition for the whole process and a mode on one open file; outside Unix the
 * first does nothing and the second returns false.
 */
#include "platform/FileLimits.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool setDirectWrites(int fd, bool on)
{
#ifdef O_DIRECT
    // On a pipe the same flag means something else (a packet per write).
    struct stat about {};
    if (on && (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)))
        return false;
    // F_SETFL replaces the status flags together, so the current ones are read first and only
    // O_DIRECT changes.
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

#include "platform/FileLimits.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
#else
void ignoreFileSizeSignal()
{
}
#endif

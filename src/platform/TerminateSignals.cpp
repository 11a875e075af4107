#include "platform/TerminateSignals.h"

#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void signalled(int)
{
    const char one = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &one, 1);
}
} // namespace

void onTerminate(QObject *context, std::function<void()> act)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [act = std::move(act)] {
        char one;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &one, 1);
        act();
    });
    struct sigaction action = {};
    action.sa_handler = signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#else
void onTerminate(QObject *, std::function<void()>)
{
}
#endif

#include "platform/TerminateSignals.h"

#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <initializer_list>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The write end of the pipe each watched signal is told through; the handler may only
// write, so the event loop reads the pipe and acts.
constexpr int kSignals = 64;
int g_writeEnd[kSignals];

void signalled(int signal)
{
    if (signal <= 0 || signal >= kSignals)
        return;
    const char one = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_writeEnd[signal], &one, 1);
}

void watch(QObject *context, std::initializer_list<int> numbers, std::function<void()> act)
{
    int pipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pipe) != 0)
        return;
    const int readEnd = pipe[0];
    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [readEnd, act = std::move(act)] {
                         char one;
                         [[maybe_unused]] const ssize_t n = ::read(readEnd, &one, 1);
                         act();
                     });
    struct sigaction action = {};
    action.sa_handler = signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : numbers) {
        g_writeEnd[number] = pipe[1];
        sigaction(number, &action, nullptr);
    }
}
} // namespace

void onTerminate(QObject *context, std::function<void()> act)
{
    watch(context, {SIGTERM, SIGHUP, SIGINT}, std::move(act));
}

void onReportRequest(QObject *context, std::function<void()> act)
{
    watch(context, {SIGUSR1}, std::move(act));
}
#else
void onTerminate(QObject *, std::function<void()>)
{
}

void onReportRequest(QObject *, std::function<void()>)
{
}
#endif

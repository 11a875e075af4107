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
#elif defined(Q_OS_WIN)
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <memory>
#include <mutex>
#include <vector>
#include <windows.h>

namespace {
struct Watch {
    QPointer<QObject> context;
    std::shared_ptr<std::function<void()>> act;
};
std::mutex g_mutex;
std::vector<Watch> g_watches;

// How long the system waits for a console that closes before it ends the process.
constexpr int kCloseWaitMs = 4500;

// Runs on a thread the system starts for the event: the acts run on their contexts'
// threads, as a signal's do on Linux.
BOOL WINAPI consoleEvent(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    auto done = std::make_shared<QSemaphore>();
    int posted = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Watch &w : g_watches)
            if (w.context && QMetaObject::invokeMethod(
                                 w.context.data(),
                                 [act = w.act, done] {
                                     (*act)();
                                     done->release();
                                 },
                                 Qt::QueuedConnection))
                ++posted;
    }
    // Ctrl+C and Ctrl+Break leave the process to end by itself; after the others the
    // system ends it as soon as this returns, so it waits for the acts first.
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        done->tryAcquire(posted, kCloseWaitMs);
    return TRUE;
}
} // namespace

void onTerminate(QObject *context, std::function<void()> act)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_watches.push_back({context, std::make_shared<std::function<void()>>(std::move(act))});
    }
    static const bool installed = ::SetConsoleCtrlHandler(consoleEvent, TRUE);
    Q_UNUSED(installed);
}

void onReportRequest(QObject *, std::function<void()>)
{
    // Windows has no such request; the bridge reports on its timer and at its end.
}
#else
void onTerminate(QObject *, std::function<void()>)
{
}

void onReportRequest(QObject *, std::function<void()>)
{
}
#endif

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
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <mutex>
#include <windows.h>

namespace {
struct Watcher {
    QPointer<QObject> context;
    std::function<void()> act;
};

std::mutex g_mutex;
QList<Watcher> g_watchers;

// Runs on the thread that created the application, through its event loop.
void actAll()
{
    QList<Watcher> watchers;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        watchers = g_watchers;
    }
    for (const Watcher &w : std::as_const(watchers))
        if (w.context)
            w.act();
}

// The console's control events come on a thread of their own.
BOOL WINAPI controlled(DWORD event)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return FALSE;
    QMetaObject::invokeMethod(app, actAll, Qt::QueuedConnection);
    // After a closed console, a logoff or a shutdown Windows ends the process once this
    // returns: it waits here while the event loop finishes the session.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(10000);
    return TRUE;
}
} // namespace

// Ctrl+C, Ctrl+Break and a console that closes end the session as SIGINT, SIGTERM and
// SIGHUP do on Linux.
void onTerminate(QObject *context, std::function<void()> act)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_watchers.isEmpty())
        SetConsoleCtrlHandler(controlled, TRUE);
    g_watchers.append({context, std::move(act)});
}

void onReportRequest(QObject *, std::function<void()>)
{
}
#else
void onTerminate(QObject *, std::function<void()>)
{
}

void onReportRequest(QObject *, std::function<void()>)
{
}
#endif

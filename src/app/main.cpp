#include "app/unitWelcome.h"
#include "platform/Alerts.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QThread>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char one = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &one, 1);
}

// A session that ends (SIGTERM, SIGHUP) closes the window as the user would,
// so the copy counter is lowered and the settings saved.
void closeOnTerminate(QWidget *window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char one;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &one, 1);
        window->close();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
} // namespace
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    installChineseTranslation();

    auto *welcome = new TfrmWelcome;
    welcome->setAttribute(Qt::WA_QuitOnClose, false);
    welcome->show();
    welcome->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(1000); // the splash stays up; nothing else runs meanwhile

    TfrmMain frmMain;
    if (welcome->isVisible())
        welcome->close();
#ifdef Q_OS_UNIX
    closeOnTerminate(&frmMain);
#endif
    frmMain.show();
    const int result = app.exec();
    delete welcome;
    return result;
}

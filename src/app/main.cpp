#include "app/CommandLine.h"
#include "app/DisplayGuard.h"
#include "app/unitWelcome.h"
#include "controls/Accessibles.h"
#include "platform/Alerts.h"
#ifdef Q_OS_WIN
#include "platform/ParentConsole.h"
#endif
#include "platform/TerminateSignals.h"
#include "ui/CaptureMenu.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QIcon>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char kAppId[] = "com.korvex.Larkspan"; // names the desktop entry and the icon

const char kIntro[] =
    "Usage: larkspan [option]\n"
    "Sends TCP and UDP traffic by hand, shows what arrives and relays it between a\n"
    "TCP device and a UDP device, in one window.\n"
    "\n"
    "Options:\n";

#ifdef Q_OS_WIN
const char kEnd[] =
    "  Qt's own options (-platform, -style, -reverse ...) are taken as well.\n"
    "\n"
    "Settings: the registry, HKEY_CURRENT_USER\\Software\\Korvex\\Larkspan V3.0 CN.\n"
    "Captures (保存数据): the program's own folder when it runs from a folder of your\n"
    "own, such as the one its zip was unpacked into; else your Documents folder.\n";
#else
const char kEnd[] =
    "  Qt's own options (-platform, -style, -reverse ...) are taken as well.\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/Korvex/Larkspan V3.0 CN.conf (usually under ~/.config).\n"
    "Captures (保存数据): the documents folder (usually ~/Documents); the program's own\n"
    "folder only when it runs from a folder of your own, such as its build folder.\n"
    "Without a display, run it under a virtual one: xvfb-run larkspan\n";
#endif

// The window's own flags; Qt takes its own. A new flag is a row here, its reading in
// takeCaptureArgs() (one with a value) or answerWithoutWindow(), and its entry in
// larkspan.1.
const QList<CommandFlag> &flags()
{
    static const QList<CommandFlag> table =
        QList<CommandFlag>{
            {{"h", "help"}, {}, "show this help and exit"},
            {{"v", "version"}, {}, "show the version and exit"},
        } +
        captureFlags();
    return table;
}

int refuse(const QString &why)
{
    std::fputs(refusalLine(QStringLiteral("larkspan"), why).toLocal8Bit().constData(), stderr);
    return 2;
}

bool is(const char *arg, const char *shortName, const char *longName)
{
    return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

// Help and version are answered before any window system is asked for: both work
// on a machine without a display.
std::optional<int> answerWithoutWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "-h", "--help")) {
            std::fputs((QString::fromUtf8(kIntro) + flagHelp(flags()) + QString::fromUtf8(kEnd))
                           .toLocal8Bit()
                           .constData(),
                       stdout);
            return 0;
        }
        if (is(argv[i], "-v", "--version")) {
            std::printf("larkspan %s\n", LARKSPAN_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

struct CaptureArgs {
    QString file;
    CaptureFiles files;
};

// Takes the window's flags with a value (--capture FILE, also as --capture=FILE) out
// of argv, before Qt sees the rest; an error text when one is wrong.
std::optional<QString> takeCaptureArgs(int &argc, char **argv, CaptureArgs &taken)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString word = !arg.startsWith(QLatin1String("--")) ? QString()
                             : eq < 0                             ? arg.mid(2)
                                                                  : arg.mid(2, eq - 2);
        const CommandFlag *flag = word.isEmpty() ? nullptr : valueFlag(flags(), word);
        if (!flag) {
            argv[kept++] = argv[i];
            continue;
        }
        QString value;
        if (eq >= 0)
            value = arg.mid(eq + 1);
        else if (i + 1 < argc)
            value = QString::fromLocal8Bit(argv[++i]);
        else
            return QStringLiteral("%1 needs a value").arg(arg);

        const CaptureFlagRead read = readCaptureFlag(word, value, taken.file, taken.files);
        if (!read.wrong.isEmpty())
            return read.wrong;
    }
    argc = kept;
    argv[argc] = nullptr;
    return std::nullopt;
}

#ifndef Q_OS_WIN
// A caller who names the window system is not turned away before Qt has tried it:
// offscreen, vnc and others need no display.
bool platformChosen(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (is(argv[i], "-platform", "--platform"))
            return true;
    return false;
}

// Qt would otherwise end with its platform-plugin error and an abort, which reads
// like a broken installation rather than a missing display.
bool noDisplay(int argc, char **argv)
{
    return !platformChosen(argc, argv) && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
#else
// A Windows session always has its desktop; DISPLAY means nothing there.
bool noDisplay(int, char **)
{
    return false;
}
#endif

QIcon appIcon()
{
    QIcon bundled;
    for (const char *size : {"32x32", "64x64", "128x128"})
        bundled.addFile(QStringLiteral(":/icons/%1/apps/%2.png")
                            .arg(QLatin1String(size), QLatin1String(kAppId)));
    return QIcon::fromTheme(QLatin1String(kAppId), bundled);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    if (argc > 1)
        attachParentConsole(); // an answer to the command line is read where it was typed
#endif
    if (const std::optional<int> answered = answerWithoutWindow(argc, argv))
        return *answered;
    CaptureArgs capture;
    if (const std::optional<QString> wrong = takeCaptureArgs(argc, argv, capture))
        return refuse(*wrong);
    if (noDisplay(argc, argv)) {
        std::fputs(noDisplayLine(QStringLiteral("DISPLAY and WAYLAND_DISPLAY are unset"))
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }

    // A display that is named but does not answer is as good as none, also when the
    // caller chose the X platform; a platform that is not there keeps Qt's words.
    std::optional<DisplayGuard> guard;
    guard.emplace();
    QApplication app(argc, argv);
    guard.reset();
    // Whatever Qt did not take as its own option is a mistake of the caller.
    if (argc > 1)
        return refuse(QStringLiteral("unknown argument '%1'").arg(QString::fromLocal8Bit(argv[1])));
    QGuiApplication::setDesktopFileName(QLatin1String(kAppId));
    QApplication::setWindowIcon(appIcon());
    Accessibles::install(); // before the splash is first asked for its interface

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
    // A session that ends closes the window as the user would, so the copy counter
    // is lowered and the settings saved.
    onTerminate(&frmMain, [&frmMain] { frmMain.close(); });
    // The capture closes whole with the window, however the session ends.
    if (!capture.file.isEmpty()) {
        frmMain.captureMenu().setFiles(capture.files);
        frmMain.captureMenu().start(capture.file);
    }
    frmMain.show();
    const int result = app.exec();
    delete welcome;
    return result;
}

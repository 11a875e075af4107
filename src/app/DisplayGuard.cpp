/*
 * Queues Qt's messages while a DisplayGuard lives, instead of letting them print. When a fatal
 * message follows the xcb plugin's report of a failed connection, hold() prints one line and ends
 * the process. Otherwise the queue goes to the earlier handler, at a fatal message or in the
 * destructor. A Qt message handler is a plain function, so the state is global, and two guards
 * must not live at once.
 */
#include "app/DisplayGuard.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Holds copies of the strings, since a QMessageLogContext carries bare pointers that need not
// outlive the handler's call.
struct Held {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

std::mutex g_mutex;
QtMessageHandler g_previous = nullptr;
QList<Held> g_held;
// The X display that did not answer, as the xcb plugin names it.
bool g_noAnswer = false;
QString g_unanswered;

// The xcb plugin's words when nothing answers at the display it was given.
const QLatin1String kNoConnection("could not connect to display");

QString why(const QString &display)
{
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("DISPLAY is unset"); // the X platform was named
    if (display.isEmpty())
        return QStringLiteral("DISPLAY is unset, and WAYLAND_DISPLAY=%1 could not be used")
            .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    // A display equal to the variable is shown with its origin, as in "DISPLAY=:99"; one given
    // another way is shown by its bare name.
    const QString named =
        display == qEnvironmentVariable("DISPLAY") ? QStringLiteral("DISPLAY=") + display : display;
    return QStringLiteral("no X server answers at %1").arg(named);
}

const char *orNull(const QByteArray &bytes)
{
    // A QByteArray made from a null pointer is null, so a context field that was absent reaches
    // the earlier handler as null again, not as "".
    return bytes.isNull() ? nullptr : bytes.constData();
}

// The caller must hold g_mutex.
void passOnHeld()
{
    for (const Held &h : std::as_const(g_held))
        g_previous(
            h.type,
            QMessageLogContext(orNull(h.file), h.line, orNull(h.function), orNull(h.category)),
            h.text);
    g_held.clear();
}

void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (type == QtFatalMsg) {
        if (g_noAnswer) {
            std::fputs(noDisplayLine(why(g_unanswered)).toLocal8Bit().constData(), stderr);
            // _Exit() runs no destructors or exit handlers and need not flush streams, so the line
            // is pushed out first.
            std::fflush(stderr);
            // Halfway through building the application: nothing is left to tidy up.
            std::_Exit(1);
        }
        passOnHeld();
        g_previous(type, context, text);
        return; // Qt aborts, as it would have
    }
    // The first report wins. From "could not connect to display :99" the rest, trimmed, is ":99";
    // it is empty when no display was named.
    if (!g_noAnswer && qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
        text.startsWith(kNoConnection)) {
        g_noAnswer = true;
        g_unanswered = text.mid(kNoConnection.size()).trimmed();
    }
    g_held.append({type, QByteArray(context.file), context.line, QByteArray(context.function),
                   QByteArray(context.category), text});
}

} // namespace

QString noDisplayLine(const QString &why)
{
    return QStringLiteral(
               "larkspan: no display to show the window on (%1); run it under a virtual one: "
               "xvfb-run larkspan\n")
        .arg(why);
}

DisplayGuard::DisplayGuard()
{
    // Locked across the installation, so a message from another thread waits in hold() until
    // g_previous is set.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_held.clear();
    g_noAnswer = false;
    g_unanswered.clear();
    g_previous = qInstallMessageHandler(hold);
}

DisplayGuard::~DisplayGuard()
{
    // Restored before the queue drains: a message given meanwhile goes straight to the earlier
    // handler and does not wait in hold() for the lock taken next.
    qInstallMessageHandler(g_previous);
    std::lock_guard<std::mutex> lock(g_mutex);
    passOnHeld();
}

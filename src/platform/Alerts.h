#pragma once

#include <QString>
#include <functional>

class QObject;

// The message box component, one OK button. The window's shows real boxes
// (controls/MessageBoxAlerts.h); the bridge without a window writes lines; tests
// install a recording one.
class Alerts {
public:
    enum class Kind { Warning, Information, Error };

    virtual ~Alerts() = default;
    // Modal: returns once the box is closed. For the window's own handlers.
    virtual void warning(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    // The application's default error report: a box with the error's own text.
    virtual void error(const QString &text) = 0;

    // The box without waiting for it, for a handler that must not hold whatever else
    // runs meanwhile (the bridge's). True when there is nothing to wait for (a line
    // written, a box recorded, or one of the same text already open): the caller goes
    // on at once and `closed` never runs. False when `closed` runs later, on this
    // thread, once the user has closed the box: the caller goes on there.
    virtual bool show(Kind kind, const QString &text, std::function<void()> closed);
};

// `after` follows the box: at once when nothing waits for it, else once it is closed,
// and then only while `context` lives.
void showThen(Alerts &alerts, Alerts::Kind kind, const QString &text, const QObject *context,
              std::function<void()> after);

// Qt's own Chinese translation, so that message boxes read "确定". False when the
// translation is not installed.
bool installChineseTranslation();

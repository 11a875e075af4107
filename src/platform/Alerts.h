#pragma once

#include <QString>

// The message box component: modal, one OK button. The window's shows real boxes
// (controls/MessageBoxAlerts.h); tests install a recording one.
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual void warning(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    // The application's default error report: a box with the error's own text.
    virtual void error(const QString &text) = 0;
};

// Qt's own Chinese translation, so that message boxes read "确定". False when the
// translation is not installed.
bool installChineseTranslation();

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

// Counts the boxes shown through it, so that a caller can tell whether a box, and
// the event loop it runs, came between two points of its own.
class CountedAlerts : public Alerts {
public:
    explicit CountedAlerts(Alerts &shown) : m_shown(shown) {}
    void warning(const QString &text) override { counted(&Alerts::warning, text); }
    void information(const QString &text) override { counted(&Alerts::information, text); }
    void error(const QString &text) override { counted(&Alerts::error, text); }
    quint64 count() const { return m_count; }

private:
    void counted(void (Alerts::*show)(const QString &), const QString &text)
    {
        ++m_count;
        (m_shown.*show)(text);
    }
    Alerts &m_shown;
    quint64 m_count = 0;
};

// Qt's own Chinese translation, so that message boxes read "确定". False when the
// translation is not installed.
bool installChineseTranslation();

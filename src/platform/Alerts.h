#pragma once

#include <QSet>
#include <QString>

class QWidget;

// The message box component: modal, one OK button. Tests install a recording one.
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual void warning(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    // The application's default error report: a box with the error's own text.
    virtual void error(const QString &text) = 0;
};

// Real boxes. Each runs a nested event loop, so sockets and timers keep running
// while it is open.
class MessageBoxAlerts : public Alerts {
public:
    explicit MessageBoxAlerts(QWidget *parent) : m_parent(parent) {}
    void warning(const QString &text) override;
    void information(const QString &text) override;
    void error(const QString &text) override;

private:
    enum class Kind { Warning, Information, Error };
    void show(Kind kind, const QString &text);

    QWidget *m_parent;
    // Texts whose box is open: a flood that fails the same way must not stack
    // nested boxes without bound.
    QSet<QString> m_open;
};

// Qt's own Chinese translation, so that message boxes read "确定". False when the
// translation is not installed.
bool installChineseTranslation();

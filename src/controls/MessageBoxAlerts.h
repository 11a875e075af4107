#pragma once

#include "platform/Alerts.h"

#include <QList>
#include <QSet>
#include <QString>

class QMessageBox;
class QWidget;

// Real boxes. A modal one runs a nested event loop, so sockets and timers keep
// running while it is open; a shown one returns at once and says when it is closed.
class MessageBoxAlerts : public Alerts {
public:
    explicit MessageBoxAlerts(QWidget *parent) : m_parent(parent) {}
    // Boxes still open go without running what waits for them.
    ~MessageBoxAlerts() override;
    MessageBoxAlerts(const MessageBoxAlerts &) = delete;
    MessageBoxAlerts &operator=(const MessageBoxAlerts &) = delete;

    void warning(const QString &text) override;
    void information(const QString &text) override;
    void error(const QString &text) override;
    bool show(Kind kind, const QString &text, std::function<void()> closed) override;

private:
    // Modal when nothing is to run after it.
    bool present(Kind kind, const QString &text, std::function<void()> closed);
    QMessageBox *makeBox(Kind kind, const QString &text) const;

    QWidget *m_parent;
    // Texts whose box is open: a flood that fails the same way must not stack
    // boxes without bound.
    QSet<QString> m_open;
    QList<QMessageBox *> m_shown; // open without a caller waiting on them
};

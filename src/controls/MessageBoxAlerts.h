#pragma once

#include "platform/Alerts.h"

#include <QSet>
#include <QString>

class QWidget;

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

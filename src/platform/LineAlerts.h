#pragma once

#include "platform/Alerts.h"

class QIODevice;

// The message boxes of a program with no window: each is one line on `out` (standard
// error by default), "<local time> <kind>: <text>", and the program goes on at once.
class LineAlerts : public Alerts {
public:
    explicit LineAlerts(QIODevice *out = nullptr);
    ~LineAlerts() override;

    void warning(const QString &text) override { line("warning", text); }
    void information(const QString &text) override { line("information", text); }
    void error(const QString &text) override { line("error", text); }

private:
    void line(const char *kind, const QString &text);
    QIODevice *m_out;
    bool m_own = false;
};

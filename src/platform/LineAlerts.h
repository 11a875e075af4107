#pragma once

#include "platform/Alerts.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <functional>
#include <utility>

class QIODevice;

// The message boxes of a program with no window: each is one line on `out`, and the
// program goes on at once. A plain line reads "<local time> <kind>: <text>"; in the
// journal's form it carries no time (the journal adds its own) and starts with the
// journal's priority: "<4>warning: <text>".
//
// A message that repeats (same kind, same text) is written once a second at most.
// What comes within a second of its last line is held back; one line at the end of
// that second stands for it and says how many more like it it leaves out. Every
// occurrence is thus either a line or counted in the next one.
class LineAlerts : public Alerts {
public:
    enum class Form { Plain, Journal };

    // Standard error, in the journal's form when it is the journal's stream.
    LineAlerts();
    // `now` gives monotonic milliseconds; empty for the system's clock.
    explicit LineAlerts(QIODevice *out, Form form = Form::Plain, std::function<qint64()> now = {});
    ~LineAlerts() override;
    LineAlerts(const LineAlerts &) = delete;
    LineAlerts &operator=(const LineAlerts &) = delete;

    void warning(const QString &text) override { line(Kind::Warning, text); }
    void information(const QString &text) override { line(Kind::Information, text); }
    void error(const QString &text) override { line(Kind::Error, text); }

    // Writes the line of each held-back message whose second is over. A timer calls
    // it when that second ends; a test that moves its own clock on may call it too.
    void writeHeld();

    static constexpr qint64 kQuietMs = 1000;

private:
    enum class Kind { Warning, Information, Error }; // the order of LineAlerts.cpp's table
    struct Repeat {
        qint64 lastLine = 0; // when its last line was written
        qint64 held = 0;     // occurrences since then, not yet written
    };

    // A message: its kind and its text made one line.
    using Key = std::pair<int, QString>;

    void line(Kind kind, const QString &text);
    void write(const Key &message, qint64 leftOut);
    // With `all`, also the messages whose second is not over.
    void writeHeld(bool all);
    qint64 now() const { return m_now ? m_now() : m_clock.elapsed(); }
    void scheduleHeld();

    QIODevice *m_out;
    bool m_own = false;
    Form m_form;
    std::function<qint64()> m_now;
    QElapsedTimer m_clock;
    QHash<Key, Repeat> m_repeats;
    QTimer m_heldTimer;
};

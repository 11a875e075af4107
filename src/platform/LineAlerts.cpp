#include "platform/LineAlerts.h"

#include "platform/ServiceManager.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cstdio>

namespace {

// Beyond this many messages remembered, those that would be written at once anyway
// are forgotten, so that many different texts do not pile up.
constexpr qsizetype kRemembered = 64;

struct KindText {
    const char *name;
    const char *priority; // the journal's, as sd-daemon(3) spells it
};
// By LineAlerts::Kind.
constexpr KindText kKinds[] = {{"warning", "<4>"}, {"information", "<6>"}, {"error", "<3>"}};

} // namespace

LineAlerts::LineAlerts() : LineAlerts(nullptr, Form::Plain)
{
    auto *err = new QFile;
    err->open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_out = err;
    m_own = true;
    m_form = ServiceManager::standardErrorIsJournal() ? Form::Journal : Form::Plain;
}

LineAlerts::LineAlerts(QIODevice *out, Form form, std::function<qint64()> now)
    : m_out(out), m_form(form), m_now(std::move(now))
{
    m_clock.start();
    m_heldTimer.setSingleShot(true);
    QObject::connect(&m_heldTimer, &QTimer::timeout, &m_heldTimer, [this] { writeHeld(); });
}

LineAlerts::~LineAlerts()
{
    // The program ends: what was held back is written now, not lost with it.
    writeHeld(true);
    if (m_own)
        delete m_out;
}

void LineAlerts::line(Kind kind, const QString &text)
{
    // A text of several lines stays one line, so that each report is one.
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const Key key{int(kind), flat};
    const qint64 t = now();

    if (m_repeats.size() > kRemembered) {
        for (auto it = m_repeats.begin(); it != m_repeats.end();)
            it = it->held == 0 && t - it->lastLine >= kQuietMs ? m_repeats.erase(it) : ++it;
    }
    const auto found = m_repeats.find(key);
    if (found == m_repeats.end()) {
        m_repeats.insert(key, Repeat{t, 0});
        write(key, 0);
        return;
    }
    if (t - found->lastLine < kQuietMs) {
        ++found->held;
        scheduleHeld();
        return;
    }
    // This one is written; all held before it are left out.
    const qint64 leftOut = found->held;
    *found = Repeat{t, 0};
    write(key, leftOut);
}

void LineAlerts::writeHeld()
{
    writeHeld(false);
}

void LineAlerts::writeHeld(bool all)
{
    const qint64 t = now();
    QList<std::pair<qint64, Key>> due;
    for (auto it = m_repeats.cbegin(); it != m_repeats.cend(); ++it)
        if (it->held > 0 && (all || t - it->lastLine >= kQuietMs))
            due.append({it->lastLine, it.key()});
    // In the order their seconds began, as they would have come.
    std::sort(due.begin(), due.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : std::as_const(due)) {
        const Key &key = entry.second;
        Repeat &r = m_repeats[key];
        // The line stands for the last one held back; the others are counted.
        const qint64 leftOut = r.held - 1;
        r = Repeat{t, 0};
        write(key, leftOut);
    }
    if (!all)
        scheduleHeld();
}

void LineAlerts::scheduleHeld()
{
    if (m_heldTimer.isActive())
        return;
    qint64 due = -1;
    for (const Repeat &r : std::as_const(m_repeats))
        if (r.held > 0 && (due < 0 || r.lastLine + kQuietMs < due))
            due = r.lastLine + kQuietMs;
    if (due >= 0)
        m_heldTimer.start(int(qBound(qint64(0), due - now(), kQuietMs)));
}

void LineAlerts::write(const Key &message, qint64 leftOut)
{
    const KindText &kind = kKinds[message.first];
    QByteArray out = m_form == Form::Journal
                         ? QByteArray(kind.priority)
                         : QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ';
    out += kind.name;
    out += ": ";
    out += message.second.toUtf8();
    if (leftOut > 0)
        out += " (" + QByteArray::number(leftOut) + " more like this left out)";
    out += '\n';
    m_out->write(out);
}

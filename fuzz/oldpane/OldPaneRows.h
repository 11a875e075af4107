#pragma once

#include "oldpane/OldGbkMetrics.h"

#include <QByteArray>
#include <deque>

// The wrapped display rows of a pane's bytes, kept as the byte offset where each
// row starts. Appending re-wraps only the tail, so the cost follows the arrival.
class OldPaneRows {
public:
    enum class Kind { Text, Blank, Control, Break, Pending };
    struct Char {
        qsizetype pos;
        int len;
        Kind kind;
        qreal x;
        qreal width;
    };

    void setMetrics(const OldGbkMetrics *metrics) { m_metrics = metrics; }
    void rebuild(const QByteArray &text, qreal width);
    // The text grew; everything before oldSize is as it was.
    void extend(const QByteArray &text, qsizetype oldSize);
    // The text lost everything before the start of row `row`.
    void dropFront(qsizetype row);

    // Rows, counting the empty row after a final line break.
    qsizetype count() const { return qsizetype(m_starts.size()); }
    qsizetype start(qsizetype row) const { return m_starts[size_t(row)]; }
    qsizetype end(qsizetype row, qsizetype textSize) const
    {
        return row + 1 < count() ? m_starts[size_t(row) + 1] : textSize;
    }
    qsizetype rowAt(qsizetype offset) const;
    qreal width() const { return m_width; }

    // Calls f(const Char &) for every character of [from, to), which must start a
    // character, with x measured from `from` (a row start).
    template <class F> void walk(const QByteArray &text, qsizetype from, qsizetype to, F f) const
    {
        const auto *data = reinterpret_cast<const uchar *>(text.constData());
        const uchar *end = data + text.size();
        qreal x = 0;
        for (qsizetype i = from; i < to;) {
            const uchar c = data[i];
            Char ch{i, 1, Kind::Text, x, 0};
            if (c == '\r' || c == '\n') {
                ch.kind = Kind::Break;
                if (c == '\r' && data + i + 1 < end && data[i + 1] == '\n')
                    ch.len = 2;
            } else if (c == '\t') {
                ch.kind = Kind::Blank;
                ch.width = m_metrics->tab(x);
            } else if (c == ' ') {
                ch.kind = Kind::Blank;
                ch.width = m_metrics->single(c);
            } else if (OldGbkMetrics::isControl(c)) {
                ch.kind = Kind::Control;
            } else if (OldGbkMetrics::isPendingLead(data + i, end)) {
                ch.kind = Kind::Pending;
            } else {
                ch.len = OldGbkMetrics::charLength(data + i, end);
                ch.width = ch.len == 2 ? m_metrics->wide(c, data[i + 1]) : m_metrics->single(c);
            }
            f(ch);
            x += ch.width;
            i += ch.len;
        }
    }

private:
    void wrapFrom(const QByteArray &text, size_t row);

    const OldGbkMetrics *m_metrics = nullptr;
    // In blocks, not one array: a pane of millions of rows grows without ever
    // copying them all into new memory, which would stop the window for a while.
    std::deque<qsizetype> m_starts{0};
    qreal m_width = 0;
};

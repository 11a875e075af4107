#include "oldpane/OldPaneRows.h"

#include <algorithm>

namespace {

bool isHexDigit(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

void OldPaneRows::rebuild(const QByteArray &text, qreal width)
{
    m_width = width;
    m_starts.assign(1, 0);
    wrapFrom(text, 0);
}

void OldPaneRows::extend(const QByteArray &text, qsizetype oldSize)
{
    // The last row's start may hang on a line break at the old end (a CR whose LF
    // arrives now), so an empty last row is re-wrapped from the row before it.
    size_t row = m_starts.size() - 1;
    if (row > 0 && m_starts[row] >= oldSize)
        --row;
    wrapFrom(text, row);
}

void OldPaneRows::dropFront(qsizetype row)
{
    const qsizetype cut = m_starts[size_t(row)];
    m_starts.erase(m_starts.begin(), m_starts.begin() + row);
    for (qsizetype &start : m_starts)
        start -= cut;
}

qsizetype OldPaneRows::rowAt(qsizetype offset) const
{
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return qsizetype(it - m_starts.begin()) - 1;
}

// Greedy word wrap: a row ends after a line break, or before the character that
// would cross the width, going back to the last blank or the edge of a double-byte
// character when there is one. Blanks hang past the edge; a word wider than the
// row breaks anywhere.
void OldPaneRows::wrapFrom(const QByteArray &text, size_t row)
{
    m_starts.resize(row + 1);
    const auto *data = reinterpret_cast<const uchar *>(text.constData());
    const uchar *end = data + text.size();
    const qsizetype n = text.size();
    const OldGbkMetrics &metrics = *m_metrics;
    const qreal limit = m_width;
    qsizetype rowStart = m_starts.back();
    qsizetype breakAt = -1;
    qreal xAtBreak = 0;
    qreal x = 0;
    qsizetype i = rowStart;
    // Starts a new row for the character at i, which would cross the width. True when
    // the partial word moved to the new row: the character is then looked at again.
    const auto breakBefore = [&](qsizetype at) {
        const bool movesWord = breakAt > rowStart && breakAt < at;
        m_starts.push_back(movesWord ? breakAt : at);
        rowStart = m_starts.back();
        x = movesWord ? x - xAtBreak : 0;
        breakAt = -1;
        return movesWord;
    };
    // The hex display form is words of two digits and a blank: wrapped a word at a
    // time, it gives the rows the character walk below gives, in a third of the steps.
    const qreal blank = metrics.single(' ');
    qsizetype wordless = -1; // a row start where the word steps found no word
    while (i < n) {
        // At a row's start, or one digit into it when its word moved down.
        if (breakAt < 0 && i - rowStart <= 1 && rowStart != wordless &&
            isHexDigit(data[rowStart]) && x == (i == rowStart ? 0 : metrics.single(data[i - 1]))) {
            qsizetype j = rowStart;
            qreal rx = 0;
            while (j + 2 < n && isHexDigit(data[j]) && isHexDigit(data[j + 1]) &&
                   data[j + 2] == ' ') {
                const qreal end = rx + metrics.single(data[j]) + metrics.single(data[j + 1]);
                if (end <= limit) {
                    rx = end + blank;
                    j += 3;
                } else if (j > rowStart) {
                    m_starts.push_back(j); // the word that crosses the width starts a row
                    rowStart = j;
                    rx = 0;
                } else {
                    break; // wider than a row: broken by the walk
                }
            }
            // The walk goes on from the last word boundary.
            i = j;
            x = rx;
            if (j == rowStart) {
                wordless = rowStart;
            } else {
                breakAt = j;
                xAtBreak = rx;
            }
            continue;
        }
        const uchar c = data[i];
        if (c > 0x20 && c < 0x7F) {
            // A plain character, by far the most common: kept on a short path.
            const qreal w = metrics.single(c);
            if (x + w > limit && x > 0 && breakBefore(i))
                continue;
            x += w;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            i += (c == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
            m_starts.push_back(i);
            rowStart = i;
            x = 0;
            breakAt = -1;
            continue;
        }
        if (c == ' ' || c == '\t') {
            x += c == ' ' ? metrics.single(c) : metrics.tab(x);
            breakAt = ++i;
            xAtBreak = x;
            continue;
        }
        int len = 1;
        qreal w;
        if (c < 0x80) {
            w = metrics.single(c);
        } else if (OldGbkMetrics::isPendingLead(data + i, end)) {
            w = 0;
        } else {
            len = OldGbkMetrics::charLength(data + i, end);
            w = len == 2 ? metrics.wide(c, data[i + 1]) : metrics.single(c);
        }
        if (len == 2 && i > rowStart) {
            breakAt = i;
            xAtBreak = x;
        }
        if (x + w > limit && x > 0 && breakBefore(i))
            continue;
        x += w;
        i += len;
        if (len == 2) {
            breakAt = i;
            xAtBreak = x;
        }
    }
}

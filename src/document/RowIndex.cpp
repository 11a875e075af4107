#include "document/RowIndex.h"

#include "document/PaneDocument.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kMarkRows = 64;
// Shown bytes walked per piece, and how far short of a growing text's end a walk
// stops: no rule looks further ahead than this.
constexpr qint64 kPiece = qint64(64) << 10;
constexpr qint64 kMargin = 4;
constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();
// Near the end the walk catches up at once; further back, the last rows are
// wrapped from a line break in this much of the end.
constexpr qint64 kCatchUp = qint64(1) << 20;
constexpr qint64 kTail = qint64(256) << 10;
// The first stretch of the end tried for the last rows; it grows until they fit.
constexpr qint64 kFirstTail = qint64(4) << 10;

// No break point yet, or no row start without a word: far below any offset, so
// that it stays so when offsets move by a piece's start.
constexpr qint64 kNone = std::numeric_limits<qint64>::min() / 4;

bool isHexDigit(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Greedy word wrap of data [0, n) from s (offsets relative to data) until s.i
// reaches stop: a row ends after a line break, or before the character that would
// cross the width, going back to the last blank or the edge of a double-byte
// character when there is one. Blanks hang past the edge; a word wider than the
// row breaks anywhere.
template <class Push>
void wrap(const CharWidths &metrics, qreal limit, const uchar *data, qint64 n, qint64 stop,
          RowIndex::State &s, Push push)
{
    const uchar *end = data + n;
    qint64 rowStart = s.rowStart;
    qint64 breakAt = s.breakAt;
    qreal xAtBreak = s.xAtBreak;
    qreal x = s.x;
    qint64 i = s.i;
    qint64 wordless = s.wordless;
    bool more = true;
    const auto newRow = [&](qint64 at) {
        rowStart = at;
        more = push(at) && more;
    };
    // Starts a new row for the character at i, which would cross the width. True when
    // the partial word moved to the new row: the character is then looked at again.
    const auto breakBefore = [&](qint64 at) {
        const bool movesWord = breakAt > rowStart && breakAt < at;
        newRow(movesWord ? breakAt : at);
        x = movesWord ? x - xAtBreak : 0;
        breakAt = kNone;
        return movesWord;
    };
    // The hex display form is words of two digits and a blank: wrapped a word at a
    // time, it gives the rows the character walk below gives, in a third of the steps.
    const qreal blank = metrics.single(' ');
    // A line of plain characters that fits whatever their widths is passed in one
    // step: device text is mostly such lines, and nothing in them can break a row.
    const qreal widest = metrics.widestPlain();
    while (i < stop && more) {
        if (x == 0 && widest > 0 && data[i] > 0x20 && data[i] < 0x7F) {
            const qint64 fits = qint64((limit - widest) / widest); // a width's room spare
            const qint64 reach = qMin(stop, i + fits);
            const auto *nl = static_cast<const uchar *>(
                std::memchr(data + i, '\n', size_t(qMax<qint64>(0, reach - i))));
            if (nl) {
                qint64 p = nl - data;
                if (p > i && data[p - 1] == '\r')
                    --p;
                // No early exit, so that the check runs many bytes a step.
                bool plain = true;
                for (qint64 k = i; k < p; ++k)
                    plain &= uchar(data[k] - 0x20) < 0x5F;
                if (plain) {
                    i = p; // the line break is taken next
                    continue;
                }
            }
        }
        // At a row's start, or one digit into it when its word moved down.
        if (breakAt == kNone && i - rowStart <= 1 && rowStart != wordless &&
            isHexDigit(data[rowStart]) && x == (i == rowStart ? 0 : metrics.single(data[i - 1]))) {
            qint64 j = rowStart;
            qreal rx = 0;
            while (j + 2 < n && isHexDigit(data[j]) && isHexDigit(data[j + 1]) &&
                   data[j + 2] == ' ' && more) {
                const qreal wordEnd = rx + metrics.single(data[j]) + metrics.single(data[j + 1]);
                if (wordEnd <= limit) {
                    rx = wordEnd + blank;
                    j += 3;
                } else if (j > rowStart) {
                    newRow(j); // the word that crosses the width starts a row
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
            newRow(i);
            x = 0;
            breakAt = kNone;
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
        } else if (CharWidths::isPendingLead(data + i, end)) {
            w = 0;
        } else {
            len = CharWidths::charLength(data + i, end);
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
    s = {i, rowStart, breakAt, wordless, x, xAtBreak};
}

// Offsets of a state moved by `by`.
RowIndex::State shifted(RowIndex::State s, qint64 by)
{
    s.i += by;
    s.rowStart += by;
    s.breakAt += by;
    s.wordless += by;
    return s;
}

} // namespace

RowIndex::State RowIndex::State::at(qint64 rowStart)
{
    return {rowStart, rowStart, kNone, kNone, 0, 0};
}

RowIndex::RowIndex(const PaneDocument &doc, const CharWidths &widths) : m_doc(doc), m_widths(widths)
{
}

void RowIndex::reset(qreal width)
{
    m_width = width;
    m_state = State::at(0);
    m_rows = 1;
    m_cutAt = -1;
    m_marks.assign(1, Mark{0, 0});
}

template <class Push>
void RowIndex::run(State &s, qint64 stopAt, bool atEnd, qint64 budget, Push push) const
{
    const qint64 size = m_doc.size();
    bool more = true;
    const auto pushing = [&](qint64 start) {
        more = push(start) && more;
        return more;
    };
    while (s.i < stopAt && more && budget > 0) {
        // From one byte back: a word that moved down looks at the digit before it.
        const qint64 base = qMax<qint64>(0, s.i - 1);
        const qint64 pieceEnd = qMin(size, s.i + kPiece);
        const bool final = atEnd && pieceEnd == size;
        const qint64 stop = qMin(stopAt, final ? size : pieceEnd - kMargin);
        if (stop <= s.i)
            break;
        const QByteArray piece = m_doc.text(base, pieceEnd);
        State local = shifted(s, -base);
        wrap(m_widths, m_width, reinterpret_cast<const uchar *>(piece.constData()), piece.size(),
             stop - base, local, [&](qint64 start) { return pushing(base + start); });
        s = shifted(local, base);
        budget -= pieceEnd - base;
    }
}

void RowIndex::pushed(qint64 start)
{
    ++m_rows;
    if (m_rows - 1 - m_marks.back().row >= kMarkRows)
        m_marks.push_back({m_rows - 1, start});
}

bool RowIndex::extend(qint64 budget)
{
    run(m_state, m_doc.size() - kMargin, false, budget, [this](qint64 start) {
        pushed(start);
        return true;
    });
    return caughtUp();
}

bool RowIndex::caughtUp() const
{
    return m_state.i >= m_doc.size() - kMargin;
}

void RowIndex::extendTo(qint64 offset)
{
    if (m_state.i < offset + kMargin)
        run(m_state, qMin(offset + kMargin, m_doc.size() - kMargin), false, kUnbounded,
            [this](qint64 start) {
                pushed(start);
                return true;
            });
}

qint64 RowIndex::count()
{
    extend(kUnbounded);
    // The last few bytes, where a growing text may still change: walked, not kept.
    State s = m_state;
    qint64 rows = m_rows;
    run(s, m_doc.size(), true, kUnbounded, [&rows](qint64) {
        ++rows;
        return true;
    });
    return rows;
}

qint64 RowIndex::lineCount()
{
    const qint64 rows = count();
    // The empty row after a final line break, or of an empty pane, is no line.
    return start(rows - 1) == m_doc.size() ? rows - 1 : rows;
}

bool RowIndex::moreLinesThan(qint64 lines)
{
    // Two rows more than the lines asked for hold one line more, whatever the last.
    while (m_rows < lines + 2 && !caughtUp())
        extend(kPiece);
    return m_rows >= lines + 2 || lineCount() > lines;
}

double RowIndex::bytesPerRow() const
{
    const double perRow = m_rows > 1 ? double(m_state.rowStart) / double(m_rows - 1)
                                     : m_width / qMax(1.0, m_widths.single('0'));
    return qMax(1.0, perRow);
}

qint64 RowIndex::estimatedCount() const
{
    if (caughtUp())
        return m_rows + 1;
    return m_rows + qint64(double(m_doc.size() - m_state.rowStart) / bytesPerRow());
}

qint64 RowIndex::estimatedOffset(qint64 row) const
{
    if (row < m_rows)
        return markForRow(row).start;
    return qMin(m_doc.size(), m_state.rowStart + qint64(double(row - m_rows + 1) * bytesPerRow()));
}

bool RowIndex::walked(qint64 offset) const
{
    return caughtUp() || m_state.i >= offset + kMargin;
}

qint64 RowIndex::resyncPoint(qint64 from) const
{
    const qint64 size = m_doc.size();
    const QByteArray near = m_doc.text(from, qMin(size, from + kTail));
    qsizetype k = 0;
    while (k < near.size() && near[k] != '\r' && near[k] != '\n')
        ++k;
    if (k < near.size())
        return from + k + (near[k] == '\r' && k + 1 < near.size() && near[k + 1] == '\n' ? 2 : 1);
    // None: from after a space or tab, where a wrapped row may start (in the hex form,
    // the start of a group); failing that, after a byte that never leads a
    // double-byte character.
    for (k = 0; k < near.size(); ++k)
        if (near[k] == ' ' || near[k] == '\t')
            return from + k + 1;
    k = 1;
    while (k < near.size() && uchar(near[k - 1]) >= 0x81)
        ++k;
    return qMin(size, from + k);
}

std::vector<qint64> RowIndex::startsFrom(qint64 offset, qint64 n, bool resync) const
{
    const qint64 from = resync && offset > 0 ? resyncPoint(offset) : offset;
    std::vector<qint64> out{from};
    State s = State::at(from);
    run(s, m_doc.size(), true, kUnbounded, [&](qint64 start) {
        out.push_back(start);
        return qint64(out.size()) < n;
    });
    return out;
}

const RowIndex::Mark &RowIndex::markForRow(qint64 row) const
{
    const auto it = std::upper_bound(m_marks.begin(), m_marks.end(), row,
                                     [](qint64 r, const Mark &m) { return r < m.row; });
    return *(it - 1);
}

const RowIndex::Mark &RowIndex::markForOffset(qint64 offset) const
{
    const auto it = std::upper_bound(m_marks.begin(), m_marks.end(), offset,
                                     [](qint64 o, const Mark &m) { return o < m.start; });
    return *(it - 1);
}

std::vector<qint64> RowIndex::starts(qint64 first, qint64 n)
{
    std::vector<qint64> out;
    if (n <= 0)
        return out;
    while (m_rows <= first + n && !caughtUp())
        extend(kPiece);
    const Mark &mark = markForRow(first);
    qint64 row = mark.row;
    if (row >= first)
        out.push_back(mark.start);
    State s = State::at(mark.start);
    run(s, m_doc.size(), true, kUnbounded, [&](qint64 start) {
        ++row;
        if (row >= first)
            out.push_back(start);
        return row < first + n - 1;
    });
    return out;
}

qint64 RowIndex::start(qint64 row)
{
    const std::vector<qint64> one = starts(row, 1);
    return one.empty() ? m_doc.size() : one.front();
}

qint64 RowIndex::end(qint64 row)
{
    const std::vector<qint64> two = starts(row, 2);
    return two.size() == 2 ? two[1] : m_doc.size();
}

qint64 RowIndex::rowAt(qint64 offset)
{
    extendTo(offset);
    const Mark &mark = markForOffset(offset);
    qint64 row = mark.row;
    State s = State::at(mark.start);
    run(s, m_doc.size(), true, kUnbounded, [&](qint64 start) {
        if (start > offset)
            return false;
        ++row;
        return true;
    });
    return row;
}

std::vector<qint64> RowIndex::lastStarts(qint64 n, qint64 *firstRow)
{
    const qint64 size = m_doc.size();
    if (size - m_state.i <= kCatchUp) {
        // Lines, not rows: the empty row after a final line break is not shown last,
        // also when all the lines fit (an empty pane keeps its one empty row).
        const qint64 lines = qMax<qint64>(1, lineCount());
        const qint64 first = qMax<qint64>(0, lines - n);
        *firstRow = first;
        return starts(first, qMin(n, lines - first));
    }
    // Far behind: the rows after a line break do not depend on what comes before it.
    // Wrapped from as little of the end as holds them, since this runs every frame.
    std::vector<qint64> all;
    for (qint64 tail = kFirstTail;; tail *= 4) {
        const qint64 back = qMax(m_state.rowStart, size - qMin(tail, kTail));
        const qint64 from = resyncPoint(back);
        all.assign(1, from);
        State s = State::at(from);
        run(s, size, true, kUnbounded, [&all](qint64 start) {
            all.push_back(start);
            return true;
        });
        if (all.size() > 1 && all.back() == size)
            all.pop_back(); // no empty last line on screen either
        if (qint64(all.size()) >= n || tail >= kTail || back == m_state.rowStart)
            break;
    }
    const size_t keep = size_t(qMin<qint64>(n, qint64(all.size())));
    *firstRow = qMax<qint64>(0, estimatedCount() - qint64(keep));
    return std::vector<qint64>(all.end() - qint64(keep), all.end());
}

qint64 RowIndex::cutPoint(qint64 cut, qint64 maxWalk)
{
    if (cut + kMargin - m_state.i > maxWalk)
        return -1;
    extendTo(cut);
    const Mark &mark = markForOffset(cut);
    qint64 row = mark.row;
    qint64 at = mark.start;
    qint64 next = -1;
    State s = State::at(mark.start);
    run(s, m_doc.size(), true, kUnbounded, [&](qint64 start) {
        if (start > cut) {
            next = start;
            return false;
        }
        ++row;
        at = start;
        return true;
    });
    if (at < cut && next >= 0) {
        ++row;
        at = next;
    }
    if (row <= 0 || at >= m_doc.size())
        return -1;
    m_cutAt = at;
    m_cutRow = row;
    return at;
}

void RowIndex::frontDropped(qint64 cut, bool rowAligned)
{
    if (!rowAligned || cut != m_cutAt || m_state.rowStart < cut) {
        reset(m_width);
        return;
    }
    const qint64 dropped = m_cutRow;
    m_cutAt = -1;
    std::vector<Mark> kept{{0, 0}};
    for (const Mark &m : m_marks) {
        if (m.start > cut)
            kept.push_back({m.row - dropped, m.start - cut});
    }
    m_marks.swap(kept);
    m_rows -= dropped;
    m_state = shifted(m_state, -cut);
}

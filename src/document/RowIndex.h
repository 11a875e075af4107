#pragma once

#include "document/CharWidths.h"

#include <QtGlobal>
#include <vector>

class PaneDocument;

// The wrapped display rows of a pane document at one width, found lazily: the
// walk over what is held goes on in pieces (extend), off the arrival's path, and
// keeps only every 64th row start; any row is found again from the nearest of
// them. Rows are exact for any question asked; only the row count of a part not
// yet walked is an estimate (estimatedCount), for a scroll bar.
class RowIndex {
public:
    RowIndex(const PaneDocument &doc, const CharWidths &widths);

    // Forgets every row; the next walk starts from the top at `width`.
    void reset(qreal width);
    qreal width() const { return m_width; }

    // Walks on for at most `budget` shown bytes; true when the walk has caught up.
    bool extend(qint64 budget);
    bool caughtUp() const;
    // Where the walk stands: everything before it has been walked.
    qint64 walkedTo() const { return m_state.i; }
    // Rows whose start the walk has found.
    qint64 knownRows() const { return m_rows; }

    // Rows, counting the empty row after a final line break (walks what is left).
    qint64 count();
    // Display lines: the rows without an empty last one.
    qint64 lineCount();
    bool moreLinesThan(qint64 lines);
    // Row count for a scroll bar: exact once caught up, an estimate before.
    qint64 estimatedCount() const;

    // The starts of rows first .. first + n - 1 (fewer at the end), each exact.
    std::vector<qint64> starts(qint64 first, qint64 n);
    qint64 start(qint64 row);
    // End of a row: the next row's start, or the end of the text.
    qint64 end(qint64 row);
    qint64 rowAt(qint64 offset);
    // The last rows, for a view that follows new content: exact when the walk is
    // near the end, else wrapped from a line break near the end.
    std::vector<qint64> lastStarts(qint64 n, qint64 *firstRow);

    // Starts of `n` rows wrapped afresh from `offset`, a row start; with resync from
    // the first line break near it instead, after which the rows are exact.
    std::vector<qint64> startsFrom(qint64 offset, qint64 n, bool resync) const;
    // Where row `row` about starts, from the rows walked so far.
    qint64 estimatedOffset(qint64 row) const;
    // True when the walk has passed `offset` for good.
    bool walked(qint64 offset) const;

    // Where a front cut of about `cut` goes: a row start at or after it, with a
    // row after it, or -1 when the walk would take more than `maxWalk` bytes.
    qint64 cutPoint(qint64 cut, qint64 maxWalk);
    // Everything before `cut` was dropped; rows after a row start stay.
    void frontDropped(qint64 cut, bool rowAligned);

    // Where a walk stands: the next byte, the row it is in, the last point the row
    // may break at and the width so far.
    struct State {
        qint64 i;
        qint64 rowStart;
        qint64 breakAt;
        qint64 wordless;
        qreal x;
        qreal xAtBreak;
        // A fresh walk from a row start.
        static State at(qint64 rowStart);
    };

private:
    struct Mark {
        qint64 row;
        qint64 start;
    };
    // Wraps on from `s` through the document up to `stopAt`, calling push(start)
    // for each new row start until it returns false. With atEnd the text's end is
    // final; without, the walk stops a few bytes short of it, where nothing to
    // come can change what it found.
    template <class Push>
    void run(State &s, qint64 stopAt, bool atEnd, qint64 budget, Push push) const;
    // Rows from the mark at or before `row` (by row) or `offset` (by start).
    const Mark &markForRow(qint64 row) const;
    const Mark &markForOffset(qint64 offset) const;
    void pushed(qint64 start);
    qint64 resyncPoint(qint64 from) const;
    double bytesPerRow() const;
    void extendTo(qint64 offset);

    const PaneDocument &m_doc;
    const CharWidths &m_widths;
    qreal m_width = 1;
    State m_state = State::at(0);
    qint64 m_rows = 1;
    // The last cut found, and its row: the rows before it go when it is made.
    qint64 m_cutAt = -1;
    qint64 m_cutRow = 0;
    std::vector<Mark> m_marks{{0, 0}};
};

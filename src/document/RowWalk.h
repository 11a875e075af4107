#pragma once

#include "document/CharWidths.h"

// The characters of a stretch of shown text as the rows see them: kind, bytes,
// place and width.
namespace RowWalk {

enum class Kind { Text, Blank, Control, Break, Pending };
struct Char {
    qint64 pos;
    int len;
    Kind kind;
    qreal x;
    qreal width;
};

// Calls f(const Char &) for every character of [from, to), which must start a
// character, with x measured from `from` (a row start). `data` holds the shown
// bytes of [base, base + n); a lead byte at data + n waits for its trail.
template <class F>
void walk(const CharWidths &widths, const uchar *data, qint64 base, qint64 n, qint64 from,
          qint64 to, F f)
{
    const uchar *end = data + n;
    qreal x = 0;
    for (qint64 i = from - base; i < to - base;) {
        const uchar c = data[i];
        Char ch{base + i, 1, Kind::Text, x, 0};
        if (c == '\r' || c == '\n') {
            ch.kind = Kind::Break;
            if (c == '\r' && data + i + 1 < end && data[i + 1] == '\n')
                ch.len = 2;
        } else if (c == '\t') {
            ch.kind = Kind::Blank;
            ch.width = widths.tab(x);
        } else if (c == ' ') {
            ch.kind = Kind::Blank;
            ch.width = widths.single(c);
        } else if (CharWidths::isControl(c)) {
            ch.kind = Kind::Control;
        } else if (CharWidths::isPendingLead(data + i, end)) {
            ch.kind = Kind::Pending;
        } else {
            ch.len = CharWidths::charLength(data + i, end);
            ch.width = ch.len == 2 ? widths.wide(c, data[i + 1]) : widths.single(c);
        }
        f(ch);
        x += ch.width;
        i += ch.len;
    }
}

} // namespace RowWalk

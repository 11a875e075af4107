#pragma once

#include <QtGlobal>
#include <QtMath>
#include <array>
#include <functional>
#include <vector>

// Widths of GBK characters in one font, as numbers: the view measures them once,
// and the rows are wrapped from them without knowing any font.
class CharWidths {
public:
    // Measures a double-byte character the first time it is needed.
    using WideMeasure = std::function<qreal(uchar lead, uchar trail)>;

    CharWidths() : m_wide(size_t(1) << 16, -1.0f) {}
    CharWidths(const std::array<qreal, 256> &single, qreal tabStop, WideMeasure wide)
        : m_single(single), m_wide(size_t(1) << 16, -1.0f), m_measure(std::move(wide)),
          m_tabStop(qMax<qreal>(1, tabStop))
    {
        for (int c = 0x20; c < 0x7F; ++c)
            m_widestPlain = qMax(m_widestPlain, m_single[size_t(c)]);
    }

    static bool isLead(uchar c) { return c >= 0x81 && c <= 0xFE; }
    static bool isTrail(uchar c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
    // Bytes of the character at p (1 or 2); a lead byte without a valid trail is
    // one character on its own.
    static int charLength(const uchar *p, const uchar *end)
    {
        return isLead(*p) && p + 1 < end && isTrail(p[1]) ? 2 : 1;
    }
    // A lead byte at the very end waits for its trail: it has no width yet.
    static bool isPendingLead(const uchar *p, const uchar *end)
    {
        return p + 1 == end && isLead(*p);
    }
    // Control characters are kept in the content but take no room and are not drawn.
    static bool isControl(uchar c) { return c < 0x20 || c == 0x7F; }

    qreal single(uchar c) const { return m_single[c]; }
    // The widest of the characters from the blank to '~'.
    qreal widestPlain() const { return m_widestPlain; }
    qreal wide(uchar lead, uchar trail) const
    {
        float &w = m_wide[size_t(lead) << 8 | trail];
        if (w < 0)
            w = m_measure ? float(m_measure(lead, trail)) : float(2 * m_single['M']);
        return w;
    }
    // Advance of a tab that starts at x: to the next tab stop.
    qreal tab(qreal x) const
    {
        const qreal stop = m_tabStop;
        return stop * (qFloor(x / stop) + 1) - x;
    }

private:
    std::array<qreal, 256> m_single{};
    mutable std::vector<float> m_wide;
    WideMeasure m_measure;
    qreal m_tabStop = 8;
    qreal m_widestPlain = 0;
};

#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QtGlobal>
#include <QtMath>
#include <array>
#include <vector>

// Character widths of GBK bytes in one font, measured once and cached, so that
// wrapping never lays out whole rows of text.
class OldGbkMetrics {
public:
    explicit OldGbkMetrics(const QFont &font = QFont());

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
    qreal wide(uchar lead, uchar trail) const
    {
        float &w = m_wide[size_t(lead) << 8 | trail];
        if (w < 0)
            w = float(measureWide(lead, trail));
        return w;
    }
    // Advance of a tab that starts at x: to the next tab stop.
    qreal tab(qreal x) const
    {
        const qreal stop = m_tabStop;
        return stop * (qFloor(x / stop) + 1) - x;
    }
    qreal lineHeight() const { return m_lineHeight; }
    qreal ascent() const { return m_ascent; }

private:
    qreal measureWide(uchar lead, uchar trail) const;

    QFontMetricsF m_metrics;
    std::array<qreal, 256> m_single{};
    mutable std::vector<float> m_wide;
    qreal m_tabStop = 8;
    qreal m_lineHeight = 1;
    qreal m_ascent = 0;
};

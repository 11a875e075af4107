#pragma once

#include "document/CharWidths.h"

#include <QFont>
#include <QFontMetricsF>

// Character widths of GBK bytes in one font, measured once and cached, so that
// wrapping never lays out whole rows of text; and the font's line metrics.
class GbkMetrics {
public:
    explicit GbkMetrics(const QFont &font = QFont());

    const CharWidths &widths() const { return m_widths; }
    qreal single(uchar c) const { return m_widths.single(c); }
    qreal lineHeight() const { return m_lineHeight; }
    qreal ascent() const { return m_ascent; }

private:
    QFontMetricsF m_metrics;
    CharWidths m_widths;
    qreal m_lineHeight = 1;
    qreal m_ascent = 0;
};

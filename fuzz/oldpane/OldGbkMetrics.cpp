/*
 * Measures GBK text in one font: the constructor fills a table of single-byte widths, with control
 * bytes at 0, and presets 65536 further slots to -1, while measureWide works out a double-byte
 * character on request.
 */
#include "oldpane/OldGbkMetrics.h"

#include "bytes/Gbk.h"

OldGbkMetrics::OldGbkMetrics(const QFont &font) : m_metrics(font), m_wide(size_t(1) << 16, -1.0f)
{
    for (int c = 0; c < 256; ++c) {
        if (isControl(uchar(c)))
            m_single[size_t(c)] = 0;
        else if (c < 0x80)
            m_single[size_t(c)] = m_metrics.horizontalAdvance(QChar(c));
        else
            m_single[size_t(c)] = m_metrics.horizontalAdvance(Gbk::decode(QByteArray(1, char(c))));
    }
    // Tab stops every eight average letters, as a classic text box sets them.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_tabStop = qMax<qreal>(1, 8 * m_metrics.horizontalAdvance(letters) / letters.size());
    m_lineHeight = qMax<qreal>(1, qCeil(m_metrics.height()));
    m_ascent = m_metrics.ascent();
}

// Measures afresh on each call and stores nothing.
qreal OldGbkMetrics::measureWide(uchar lead, uchar trail) const
{
    const char pair[2] = {char(lead), char(trail)};
    return m_metrics.horizontalAdvance(Gbk::decode(QByteArray(pair, 2)));
}

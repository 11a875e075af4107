/*
 * Measures each single byte's width in the font once and hands CharWidths that table, a tab stop
 * and a callback for two-byte characters.
 */
#include "controls/pane/GbkMetrics.h"

#include "bytes/Gbk.h"

GbkMetrics::GbkMetrics(const QFont &font) : m_metrics(font)
{
    std::array<qreal, 256> single{};
    for (int c = 0; c < 256; ++c) {
        if (CharWidths::isControl(uchar(c)))
            single[size_t(c)] = 0;
        else if (c < 0x80)
            single[size_t(c)] = m_metrics.horizontalAdvance(QChar(c));
        else
            single[size_t(c)] = m_metrics.horizontalAdvance(Gbk::decode(QByteArray(1, char(c))));
    }
    // Tab stops every eight average letters, as a classic text box sets them.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Eight times the average of 52 letters: a total of 364 gives 8 * 364 / 52 = 56.
    const qreal tabStop = 8 * m_metrics.horizontalAdvance(letters) / letters.size();
    const QFontMetricsF metrics = m_metrics;
    // The callback holds its own copy of the metrics, so it doesn't depend on this object's
    // lifetime.
    m_widths = CharWidths(single, tabStop, [metrics](uchar lead, uchar trail) {
        const char pair[2] = {char(lead), char(trail)};
        return metrics.horizontalAdvance(Gbk::decode(QByteArray(pair, 2)));
    });
    m_lineHeight = qMax<qreal>(1, qCeil(m_metrics.height()));
    m_ascent = m_metrics.ascent();
}

/*
 * Draws a count as text and gathers bursts of changes into single repaints. setText and setSource
 * start a one-shot timer, whose timeout calls refresh to update the accessible name, the size
 * hint's layout and the picture.
 */
#include "controls/CounterLabel.h"

#include <QPainter>

namespace {
constexpr int kFrameMs = 16;
}

CounterLabel::CounterLabel(QWidget *parent) : QWidget(parent)
{
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(kFrameMs);
    connect(&m_repaint, &QTimer::timeout, this, &CounterLabel::refresh);
    setAccessibleName(text());
}

void CounterLabel::refresh()
{
    const QString shown = text();
    setAccessibleName(shown);
    // The status bar makes room for a longer count; it is laid out again only when
    // the count gains or loses a digit.
    if (shown.size() != m_shownLength) {
        // Going from 99 to 100 changes the length from 2 to 3 and asks for a new layout; 100 to
        // 101 only repaints.
        m_shownLength = shown.size();
        updateGeometry();
    }
    update();
}

void CounterLabel::setText(const QString &text)
{
    const qint64 count = text.toLongLong();
    if (m_write)
        m_write(count);
    else
        m_count = count;
    changed();
}

void CounterLabel::setSource(std::function<qint64()> read, std::function<void(qint64)> write)
{
    m_read = std::move(read);
    m_write = std::move(write);
    changed();
}

void CounterLabel::changed()
{
    // Restarting a running timer would postpone the repaint with each change, so steady traffic
    // could hold it off indefinitely.
    if (!m_repaint.isActive())
        m_repaint.start();
}

QSize CounterLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(text()) + 4, fontMetrics().height());
}

void CounterLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect().adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

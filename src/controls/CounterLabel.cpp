#include "controls/CounterLabel.h"

#include <QPainter>

namespace {
constexpr int kFrameMs = 16;
}

CounterLabel::CounterLabel(QWidget *parent) : QWidget(parent)
{
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(kFrameMs);
    connect(&m_repaint, &QTimer::timeout, this, [this] {
        const QString shown = text();
        setAccessibleName(shown);
        // The status bar makes room for a longer count; it is laid out again only
        // when the count gains or loses a digit.
        if (shown.size() != m_shownLength) {
            m_shownLength = shown.size();
            updateGeometry();
        }
        update();
    });
    setAccessibleName(text());
}

void CounterLabel::setText(const QString &text)
{
    m_count = text.toLongLong();
    changed();
}

void CounterLabel::add(qint64 bytes)
{
    m_count += bytes;
    changed();
}

void CounterLabel::changed()
{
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

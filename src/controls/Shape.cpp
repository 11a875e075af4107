/*
 * Paints an ellipse from two stored colours; each setter schedules a repaint.
 */
#include "controls/Shape.h"

#include <QPainter>

void Shape::setPenColor(const QColor &c)
{
    m_pen = c;
    update();
}

void Shape::setBrushColor(const QColor &c)
{
    m_brush = c;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_pen, 1));
    p.setBrush(m_brush.isValid() ? QBrush(m_brush) : Qt::NoBrush);
    // Inset by half the pen width, so the outline isn't clipped.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

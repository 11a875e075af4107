#pragma once

#include <QColor>
#include <QWidget>

// A circle drawn with an outline colour and an optional fill.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget *parent = nullptr) : QWidget(parent) {}

    QColor penColor() const { return m_pen; }
    QColor brushColor() const { return m_brush; }
    void setPenColor(const QColor &c);
    void setBrushColor(const QColor &c); // an invalid colour means no fill

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_pen = Qt::black;
    QColor m_brush;
};

#pragma once

#include <QTimer>
#include <QWidget>

// A traffic counter: its caption is the decimal text of a 64-bit count. The count
// is exact at once; the caption is repainted at most once a frame, so a flood of
// arrivals costs an addition each, and the status bar is laid out again only when
// the count's number of digits changes.
class CounterLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit CounterLabel(QWidget *parent = nullptr);

    QString text() const { return QString::number(m_count); }
    // A caption that is not a number counts as 0.
    void setText(const QString &text);

    qint64 value() const { return m_count; }
    void add(qint64 bytes);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    qint64 m_count = 0;
    qsizetype m_shownLength = 1;
    QTimer m_repaint;
};

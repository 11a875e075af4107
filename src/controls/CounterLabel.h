#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

// A traffic counter: its caption is the decimal text of a 64-bit count, kept by the
// label or, once given a source, by the bridge. The text is exact at once; the
// caption is repainted when told (at most once a frame), and the status bar is laid
// out again only when the count's number of digits changes.
class CounterLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit CounterLabel(QWidget *parent = nullptr);

    QString text() const { return QString::number(value()); }
    // A caption that is not a number counts as 0.
    void setText(const QString &text);

    // Where the count is kept from now on: read for the text, written by setText.
    void setSource(std::function<qint64()> read, std::function<void(qint64)> write);
    qint64 value() const { return m_read ? m_read() : m_count; }
    // The caption shows the count now.
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The caption follows within a frame.
    void changed();

    std::function<qint64()> m_read;
    std::function<void(qint64)> m_write;
    qint64 m_count = 0;
    qsizetype m_shownLength = 1;
    QTimer m_repaint;
};

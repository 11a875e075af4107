#pragma once

// The receive pane as it was when it stored the shown text itself, kept only so
// that the fuzz target can compare the pane of today with it, step by step.

#include "oldpane/OldGbkMetrics.h"
#include "oldpane/OldPaneRows.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>
#include <QTimer>

// A read-only, word-wrapping text box for received traffic. It keeps the bytes it
// shows (GBK text or the hex display form) and wraps them into rows itself, so an
// arrival costs time in proportion to its own size, however much the pane holds.
class OldPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit OldPane(QWidget *parent = nullptr);

    // Whole content. Holding on to the copy while appending makes the next append
    // copy the whole content once.
    QByteArray bytes() const;
    // Replaces the whole content as given, cut at its first zero byte.
    void setBytes(const QByteArray &b);
    // Appends an arrival, cut at its first zero byte. With normaliseLineBreaks every
    // line break of the combined text becomes CR LF.
    void appendBytes(QByteArrayView b, bool normaliseLineBreaks = false);
    // Appends the hex display form of raw bytes, as appendBytes would append it.
    void appendHexDisplay(QByteArrayView raw, bool normaliseLineBreaks = false);
    void clear();

    // The most a pane holds: an arrival that would pass it first drops the oldest
    // half of the content, whole rows at a time, and trimmed() follows.
    static constexpr qsizetype kDefaultLimit = qsizetype(1) << 30;
    void setLimit(qsizetype bytes) { m_limit = bytes; }

    // Display lines, wrapped rows included, without an empty last line.
    qsizetype lineCount() const;
    // Text of one display line, without its line break.
    QString lineText(qsizetype line) const;
    // The width that lines wrap at, in pixels.
    qreal wrapWidth() const;

    QString selectedText() const;
    void copy();
    void selectAll();
    // Selection as byte offsets of the content; the cursor end is where a drag is.
    qsizetype selectionStart() const { return qMin(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return qMax(m_anchor, m_cursor); }
    qsizetype cursorPosition() const { return m_cursor; }
    void setSelection(qsizetype anchor, qsizetype cursor);

    // Byte offsets and characters, for tools that count in characters.
    qsizetype charIndexOf(qsizetype byteOffset) const;
    qsizetype byteOffsetOfChar(qsizetype charIndex) const;
    // Where the character at a byte offset is drawn, in viewport coordinates.
    QRectF charRect(qsizetype byteOffset) const;
    qsizetype offsetAt(const QPoint &viewportPos) const;
    void scrollToOffset(qsizetype byteOffset);
    // Grows whenever the content is replaced rather than appended to.
    quint64 generation() const { return m_generation; }

signals:
    // A character typed into the pane, as one byte; it is never shown.
    void keyPressed(char c);
    // The oldest content was dropped to stay within the limit (emitted on the next
    // turn of the event loop, outside the arrival that caused it).
    void trimmed();

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void replaceContent(const QByteArray &content);
    char *room(qsizetype size);
    void keepWithinLimit(qsizetype incoming);
    void appended(qsizetype oldSize, const char *end);
    bool rowsCurrent() const;
    void ensureRows() const;
    void rebuildRows() const;
    void prepareRows();
    qsizetype rowLines() const;
    void scheduleSync();
    void syncView();
    void emitBytes(const QByteArray &bytes);
    bool handleNavigation(QKeyEvent *e);
    qsizetype visibleRows() const;
    qsizetype rowContentEnd(qsizetype row) const;
    void selectWordAt(qsizetype offset);
    void paintRow(QPainter &p, qsizetype row, qreal y);

    QByteArray m_bytes;
    qsizetype m_faultedTo = 0; // the room up to here has its pages
    qsizetype m_limit = kDefaultLimit;
    bool m_normalised = true;
    OldGbkMetrics m_metrics;
    mutable OldPaneRows m_rows;
    mutable bool m_rowsValid = false;
    mutable qsizetype m_keepTopOffset = -1;
    QTimer m_rewrapTimer;
    QTimer m_syncTimer;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_follow = true;
    bool m_syncPending = false;
    bool m_syncing = false;
    bool m_painting = false;
    bool m_dragging = false;
    quint64 m_generation = 0;
};

#pragma once

#include "controls/pane/GbkMetrics.h"
#include "controls/pane/PaneGeometry.h"
#include "document/PaneDocument.h"
#include "document/RowIndex.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <vector>

class PaneInput;

// A read-only, word-wrapping view of received traffic over a pane document. It
// lays out and paints only the rows on screen; the walk over all rows goes on
// between events, a piece per frame. Typing, the input methods and the mouse are
// handled by its input (PaneInput), assistive tools read the document through
// ReceivePaneAccessible.
class ReceivePane : public QAbstractScrollArea,
                    public PaneGeometry,
                    private PaneDocument::Listener {
    Q_OBJECT
public:
    explicit ReceivePane(QWidget *parent = nullptr);
    ~ReceivePane() override;

    PaneDocument &document() { return m_doc; }
    PaneDocument &paneDocument() override { return m_doc; }
    QWidget *paneViewport() override { return viewport(); }
    const PaneDocument &document() const { return m_doc; }

    // Whole shown text, made for the call.
    QByteArray bytes() const { return m_doc.text(); }
    // Replaces the whole content as given, cut at its first zero byte.
    void setBytes(const QByteArray &b) { m_doc.replace(b); }
    // Appends an arrival, cut at its first zero byte. With normaliseLineBreaks every
    // line break of the combined text becomes CR LF.
    void appendBytes(QByteArrayView b, bool normaliseLineBreaks = false)
    {
        m_doc.append(b, PaneDocument::Form::Text, normaliseLineBreaks);
    }
    // Appends raw bytes shown in the hex display form.
    void appendHexDisplay(QByteArrayView raw, bool normaliseLineBreaks = false)
    {
        m_doc.append(raw, PaneDocument::Form::Hex, normaliseLineBreaks);
    }
    void clear() { m_doc.clear(); }

    static constexpr qsizetype kDefaultLimit = PaneDocument::kDefaultLimit;
    void setLimit(qsizetype bytes) { m_doc.setLimit(bytes); }

    // Display lines, wrapped rows included, without an empty last line.
    // Const to callers: rows are found as they are asked for.
    qsizetype lineCount() const;
    // The same question answered without walking all rows.
    bool moreLinesThan(qsizetype lines);
    // Text of one display line, without its line break.
    QString lineText(qsizetype line) const;
    // The width that lines wrap at, in pixels.
    qreal wrapWidth() const;

    QString selectedText() const;
    void copy();
    void selectAll();
    // Selection as offsets of the shown text; the cursor end is where a drag is.
    qsizetype selectionStart() const { return m_doc.selectionStart(); }
    qsizetype selectionEnd() const { return m_doc.selectionEnd(); }
    qsizetype cursorPosition() const { return m_doc.cursor(); }
    void setSelection(qsizetype anchor, qsizetype cursor) override;

    // Where the character at an offset is drawn, in viewport coordinates.
    QRectF charRect(qsizetype offset) override;
    qsizetype offsetAt(const QPoint &viewportPos) override;
    void scrollToOffset(qsizetype offset) override;
    // The word at an offset, never splitting a double-byte character.
    void selectWordAt(qsizetype offset);
    // Grows whenever the content is replaced rather than appended to.
    quint64 generation() const { return m_doc.generation(); }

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
    void appended(qint64 oldSize) override;
    void replaced(bool viewKept) override;
    void frontDropped(qint64 cut, bool rowAligned) override;
    qint64 cutPoint(qint64 cut) override;

    void ensureWidth();
    void scheduleSync();
    void syncView();
    void syncScrollBar();
    qsizetype visibleRows() const;
    qint64 rowContentEnd(qint64 start, qint64 end) const;
    // The rows on screen: their starts and the row number of the first.
    void layoutScreen();
    void paintRow(QPainter &p, qint64 start, qint64 end, qreal y);
    qint64 screenRowEnd(size_t i) const;
    // A row: its line on screen (may be off screen), start and end.
    struct Row {
        qint64 line;
        qint64 start;
        qint64 end;
    };
    Row rowOf(qint64 offset);

    friend class PaneInput;

    PaneDocument m_doc;
    GbkMetrics m_metrics;
    RowIndex m_rows;
    PaneInput *m_input;
    QTimer m_syncTimer;
    // What the last layout put on screen.
    std::vector<qint64> m_screen;
    qint64 m_screenFirst = 0;
    qint64 m_keepTopOffset = -1;
    bool m_follow = true;
    bool m_syncPending = false;
    // Arrivals at every pane when this one's last frame ran: when they moved on,
    // traffic flows and the walk takes the smaller budget.
    quint64 m_arrivalsAtSync = 0;
    qint64 m_arrivedBytes = 0; // into this pane since the last frame
    double m_walkBytesPerNs;   // as the last walk long enough to tell went
    bool m_syncing = false;
    bool m_painting = false;
};

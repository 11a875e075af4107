#include "controls/pane/ReceivePane.h"

#include "bytes/Gbk.h"
#include "controls/pane/PaneInput.h"
#include "controls/pane/ReceivePaneAccessible.h"
#include "document/RowWalk.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>

#include <QtMath>

namespace {

// Room between the frame and the text, as a classic text box leaves.
constexpr int kMargin = 2;
constexpr int kFrameMs = 16; // about sixty frames a second
// The walk over all rows takes this long at most per frame while traffic flows,
// more while the pane is quiet.
constexpr qint64 kWalkBusyNs = 1'000'000;
constexpr qint64 kWalkIdleNs = 8'000'000;
constexpr qint64 kWalkPiece = qint64(64) << 10;
// What a walk is taken to cover until one has been timed, on the slow side (bytes/ns).
constexpr double kWalkRateGuess = 0.1;
// A walk shorter than this tells too little of its rate.
constexpr qint64 kWalkTimedNs = 200'000;
// A front cut looks for a row start in this much of a walk at most.
constexpr qint64 kCutWalk = qint64(8) << 20;
// Arrivals at any pane of the window's thread: a pane that is quiet itself must not
// take the larger budget while the other one, and the relay with it, are busy.
quint64 s_arrivals = 0;

QFont paneFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(13);
    // Rows are measured character by character; kerning would move drawn text
    // away from the measured positions.
    font.setKerning(false);
    return font;
}

bool isWordByte(uchar c)
{
    return c >= 0x80 || c == '_' || QChar::isLetterOrNumber(c);
}

} // namespace

ReceivePane::ReceivePane(QWidget *parent)
    : QAbstractScrollArea(parent), m_rows(m_doc, m_metrics.widths()), m_input(new PaneInput(*this)),
      m_walkBytesPerNs(kWalkRateGuess)
{
    ReceivePaneAccessible::install();
    setFont(paneFont());
    m_metrics = GbkMetrics(font());
    m_doc.setListener(this);
    m_rows.reset(wrapWidth());

    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on: a bar that comes and goes would change the width and re-wrap.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(1);
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(kFrameMs);
    connect(&m_syncTimer, &QTimer::timeout, this, &ReceivePane::syncView);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only the user's scrolling decides whether the view follows new content.
        if (!m_syncing)
            m_follow = value >= verticalScrollBar()->maximum();
    });
}

ReceivePane::~ReceivePane()
{
    m_doc.setListener(nullptr);
    delete m_input;
}

// The arrival's whole cost here: a frame is asked for.
void ReceivePane::appended(qint64 oldSize)
{
    ++s_arrivals;
    m_arrivedBytes += m_doc.size() - oldSize;
    scheduleSync();
}

void ReceivePane::replaced(bool viewKept)
{
    m_rows.reset(wrapWidth());
    if (!viewKept)
        m_follow = true;
    m_keepTopOffset = -1;
    m_screen.clear();
    scheduleSync();
}

void ReceivePane::frontDropped(qint64 cut, bool rowAligned)
{
    m_rows.frontDropped(cut, rowAligned);
    m_keepTopOffset = -1;
    m_screen.clear();
    QTimer::singleShot(0, this, &ReceivePane::trimmed);
    scheduleSync();
}

qint64 ReceivePane::cutPoint(qint64 cut)
{
    return m_rows.cutPoint(cut, kCutWalk);
}

qreal ReceivePane::wrapWidth() const
{
    return qMax(1, viewport()->width() - 2 * kMargin);
}

// Rows at the current width: a new width forgets the rows, and the walk starts
// again; the first line on screen stays where it was.
void ReceivePane::ensureWidth()
{
    if (m_rows.width() == wrapWidth())
        return;
    if (!m_follow && m_keepTopOffset < 0 && !m_screen.empty())
        m_keepTopOffset = m_screen.front();
    m_rows.reset(wrapWidth());
    m_screen.clear();
    scheduleSync();
}

qsizetype ReceivePane::lineCount() const
{
    auto *self = const_cast<ReceivePane *>(this);
    self->ensureWidth();
    return self->m_rows.lineCount();
}

bool ReceivePane::moreLinesThan(qsizetype lines)
{
    ensureWidth();
    return m_rows.moreLinesThan(lines);
}

qint64 ReceivePane::rowContentEnd(qint64 start, qint64 end) const
{
    const QByteArray tail = m_doc.text(qMax(start, end - 2), end);
    qsizetype k = tail.size();
    while (k > 0 && end > start && (tail[k - 1] == '\n' || tail[k - 1] == '\r')) {
        --k;
        --end;
    }
    return end;
}

QString ReceivePane::lineText(qsizetype line) const
{
    if (line < 0 || line >= lineCount())
        return QString();
    RowIndex &rows = const_cast<ReceivePane *>(this)->m_rows;
    const qint64 start = rows.start(line);
    return Gbk::decode(m_doc.text(start, rowContentEnd(start, rows.end(line))));
}

// A flood of arrivals repaints at most once a frame, not once per arrival.
void ReceivePane::scheduleSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    m_syncTimer.start();
}

qsizetype ReceivePane::visibleRows() const
{
    return qMax<qsizetype>(1,
                           qFloor((viewport()->height() - 2 * kMargin) / m_metrics.lineHeight()));
}

// Once a frame: the next chunk made ready, a piece of the walk over the rows, the
// scroll bar brought up to date.
void ReceivePane::syncView()
{
    m_syncPending = false;
    m_doc.prepareAhead();
    ensureWidth();
    QElapsedTimer spent;
    spent.start();
    const bool busy = s_arrivals != m_arrivalsAtSync;
    qint64 budget = busy ? kWalkBusyNs : kWalkIdleNs;
    // A flood into this pane outruns what a busy frame's walk covers: the walk then
    // waits for a quiet frame rather than take time from the traffic for nothing, and
    // the scroll bar goes by the estimate meanwhile.
    if (busy && double(m_arrivedBytes) > m_walkBytesPerNs * double(kWalkBusyNs))
        budget = 0;
    m_arrivalsAtSync = s_arrivals;
    m_arrivedBytes = 0;
    const qint64 from = m_rows.walkedTo();
    while (!m_rows.caughtUp() && spent.nsecsElapsed() < budget)
        m_rows.extend(kWalkPiece);
    const qint64 took = spent.nsecsElapsed();
    if (took >= kWalkTimedNs && m_rows.walkedTo() > from)
        m_walkBytesPerNs = double(m_rows.walkedTo() - from) / double(took);
    if (!m_rows.caughtUp())
        scheduleSync(); // the walk goes on next frame
    syncScrollBar();
    viewport()->update();
    ReceivePaneAccessible::contentChanged(this);
}

void ReceivePane::syncScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const qsizetype visible = visibleRows();
    const qint64 rows = m_rows.caughtUp() ? m_rows.lineCount() : m_rows.estimatedCount();
    const qint64 maximum = qMax<qint64>(0, rows - visible);
    m_syncing = true;
    bar->setPageStep(int(visible));
    bar->setRange(0, int(qMin<qint64>(maximum, INT_MAX)));
    if (m_follow) {
        bar->setValue(bar->maximum());
    } else if (m_keepTopOffset >= 0 && m_rows.walked(m_keepTopOffset)) {
        // The line that was on top before a new width is on top again.
        bar->setValue(int(qMin<qint64>(m_rows.rowAt(m_keepTopOffset), INT_MAX)));
        m_keepTopOffset = -1;
    }
    m_syncing = false;
}

void ReceivePane::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    scheduleSync();
}

void ReceivePane::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        m_metrics = GbkMetrics(font());
        m_rows.reset(wrapWidth());
        m_screen.clear();
        scheduleSync();
    }
}

void ReceivePane::scrollContentsBy(int, int)
{
    if (!m_painting)
        viewport()->update();
}

// The rows on screen, found from the nearest row the walk has kept; while the walk
// is far behind, from a line break near the place shown.
void ReceivePane::layoutScreen()
{
    ensureWidth();
    const qint64 wanted = visibleRows() + 2;
    const qint64 value = verticalScrollBar()->value();
    if (m_keepTopOffset >= 0) {
        m_screen = m_rows.startsFrom(m_keepTopOffset, wanted, false);
        m_screenFirst = value;
    } else if (m_follow) {
        m_screen = m_rows.lastStarts(wanted - 1, &m_screenFirst);
        if (!m_screen.empty() && m_screen.size() >= size_t(wanted - 1) && m_screen.size() > 1) {
            // As many rows as fit, the last one at the bottom, whether the walk has
            // caught up or the rows were wrapped from near the end.
            const qint64 drop = qint64(m_screen.size()) - visibleRows();
            if (drop > 0) {
                m_screen.erase(m_screen.begin(), m_screen.begin() + drop);
                m_screenFirst += drop;
            }
        }
    } else if (m_rows.caughtUp() || m_rows.knownRows() > value + wanted) {
        m_screen = m_rows.starts(value, wanted);
        m_screenFirst = value;
    } else {
        m_screen = m_rows.startsFrom(m_rows.estimatedOffset(value), wanted, true);
        m_screenFirst = value;
    }
}

qint64 ReceivePane::screenRowEnd(size_t i) const
{
    return i + 1 < m_screen.size() ? m_screen[i + 1] : m_doc.size();
}

void ReceivePane::paintEvent(QPaintEvent *)
{
    if (m_syncPending) {
        // Paint with the scroll position of the current content, not the last frame's;
        // the walk waits for the frame, or painting would keep the thread on it.
        m_painting = true;
        ensureWidth();
        syncScrollBar();
        m_painting = false;
    }
    layoutScreen();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    p.setFont(font());
    const qreal lineHeight = m_metrics.lineHeight();
    qreal y = kMargin;
    for (size_t i = 0; i < m_screen.size() && y < viewport()->height(); ++i, y += lineHeight) {
        // The last start of a list cut short is only where the next row begins.
        if (i + 1 == m_screen.size() && m_screen.size() >= size_t(visibleRows() + 2))
            break;
        paintRow(p, m_screen[i], screenRowEnd(i), y);
    }
}

// Draws runs of plain characters with one call each, at the measured positions;
// tabs and control characters split runs, the selection changes the colours.
void ReceivePane::paintRow(QPainter &p, qint64 start, qint64 end, qreal y)
{
    // One byte past the row: a lead byte at its end is seen as the text goes on.
    const QByteArray row = m_doc.text(start, qMin(end + 1, m_doc.size()));
    const auto *data = reinterpret_cast<const uchar *>(row.constData());
    const qint64 selStart = selectionStart();
    const qint64 selEnd = selectionEnd();
    const QPalette &pal = palette();
    const qreal baseline = y + m_metrics.ascent();
    const qreal lineHeight = m_metrics.lineHeight();
    const CharWidths &widths = m_metrics.widths();

    qint64 runStart = -1;
    qreal runX = 0;
    bool runSelected = false;
    auto flush = [&](qint64 runEnd) {
        if (runStart < 0)
            return;
        p.setPen(pal.color(runSelected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(QPointF(kMargin + runX, baseline),
                   Gbk::decode(row.mid(runStart - start, runEnd - runStart)));
        runStart = -1;
    };

    // Highlight first, so that text drawn later stays on top of it.
    if (selEnd > start && selStart < end && selStart != selEnd) {
        qreal x0 = -1, x1 = -1;
        RowWalk::walk(widths, data, start, row.size(), start, end, [&](const RowWalk::Char &c) {
            if (c.pos < selStart || c.pos >= selEnd)
                return;
            if (x0 < 0)
                x0 = c.x;
            // A selected line break shows as a space's width.
            x1 = c.x + (c.kind == RowWalk::Kind::Break ? m_metrics.single(' ') : c.width);
        });
        if (x0 >= 0)
            p.fillRect(QRectF(kMargin + x0, y, x1 - x0, lineHeight),
                       pal.color(QPalette::Highlight));
    }

    qint64 last = start;
    RowWalk::walk(widths, data, start, row.size(), start, end, [&](const RowWalk::Char &c) {
        last = c.pos;
        const bool drawable = c.kind == RowWalk::Kind::Text ||
                              (c.kind == RowWalk::Kind::Blank && data[c.pos - start] == ' ');
        const bool sel = c.pos >= selStart && c.pos < selEnd;
        if (!drawable || sel != runSelected)
            flush(c.pos);
        if (!drawable)
            return;
        if (runStart < 0) {
            runStart = c.pos;
            runX = c.x;
            runSelected = sel;
        }
        last = c.pos + c.len;
    });
    flush(last);
}

QString ReceivePane::selectedText() const
{
    return Gbk::decode(m_doc.text(selectionStart(), selectionEnd()));
}

void ReceivePane::copy()
{
    if (selectionStart() != selectionEnd())
        QGuiApplication::clipboard()->setText(selectedText());
}

void ReceivePane::selectAll()
{
    setSelection(0, m_doc.size());
}

void ReceivePane::setSelection(qsizetype anchor, qsizetype cursor)
{
    m_doc.setSelection(anchor, cursor);
    viewport()->update();
    ReceivePaneAccessible::selectionChanged(this);
}

// The row of an offset: on screen when it is there, else from the walk.
ReceivePane::Row ReceivePane::rowOf(qint64 offset)
{
    if (m_screen.empty())
        layoutScreen();
    for (size_t i = 0; i < m_screen.size(); ++i) {
        const qint64 end = screenRowEnd(i);
        if (offset >= m_screen[i] && (offset < end || end == m_doc.size()))
            return {qint64(i), m_screen[i], end};
    }
    const qint64 row = m_rows.rowAt(offset);
    return {row - verticalScrollBar()->value(), m_rows.start(row), m_rows.end(row)};
}

QRectF ReceivePane::charRect(qsizetype offset)
{
    offset = qBound<qint64>(0, offset, m_doc.size());
    const Row row = rowOf(offset);
    const QByteArray text = m_doc.text(row.start, qMin(row.end + 1, m_doc.size()));
    qreal x = 0, w = 0;
    RowWalk::walk(m_metrics.widths(), reinterpret_cast<const uchar *>(text.constData()), row.start,
                  text.size(), row.start, row.end, [&](const RowWalk::Char &c) {
                      if (c.pos <= offset) {
                          x = c.x;
                          w = c.width;
                          if (c.pos + c.len <= offset) {
                              x += c.width;
                              w = 0;
                          }
                      }
                  });
    const qreal y = kMargin + row.line * m_metrics.lineHeight();
    return QRectF(kMargin + x, y, w, m_metrics.lineHeight());
}

qsizetype ReceivePane::offsetAt(const QPoint &pos)
{
    layoutScreen();
    if (m_screen.empty())
        return 0;
    qint64 line = qFloor((pos.y() - kMargin) / m_metrics.lineHeight());
    qint64 start, end;
    if (line >= 0 &&
        line < qint64(m_screen.size()) - (m_screen.size() >= size_t(visibleRows() + 2))) {
        start = m_screen[size_t(line)];
        end = screenRowEnd(size_t(line));
    } else {
        const qint64 rows = m_rows.count();
        const qint64 row = qBound<qint64>(0, verticalScrollBar()->value() + line, rows - 1);
        start = m_rows.start(row);
        end = m_rows.end(row);
    }
    const qint64 contentEnd = rowContentEnd(start, end);
    const QByteArray text = m_doc.text(start, qMin(end + 1, m_doc.size()));
    const qreal x = pos.x() - kMargin;
    qint64 found = -1;
    RowWalk::walk(m_metrics.widths(), reinterpret_cast<const uchar *>(text.constData()), start,
                  text.size(), start, contentEnd, [&](const RowWalk::Char &c) {
                      if (found < 0 && x < c.x + c.width / 2)
                          found = c.pos;
                  });
    return found >= 0 ? found : contentEnd;
}

void ReceivePane::scrollToOffset(qsizetype offset)
{
    ensureWidth();
    const qint64 row = m_rows.rowAt(qBound<qint64>(0, offset, m_doc.size()));
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + visibleRows())
        bar->setValue(int(row - visibleRows() + 1));
}

void ReceivePane::selectWordAt(qsizetype offset)
{
    const Row row = rowOf(offset);
    const qint64 contentEnd = rowContentEnd(row.start, row.end);
    const QByteArray text = m_doc.text(row.start, qMin(row.end + 1, m_doc.size()));
    // The row's characters, so that double-byte characters are never split.
    struct Piece {
        qint64 pos;
        qint64 end;
        bool word;
    };
    std::vector<Piece> pieces;
    RowWalk::walk(m_metrics.widths(), reinterpret_cast<const uchar *>(text.constData()), row.start,
                  text.size(), row.start, contentEnd, [&](const RowWalk::Char &c) {
                      const bool word = c.kind == RowWalk::Kind::Text &&
                                        isWordByte(uchar(text[c.pos - row.start]));
                      pieces.push_back({c.pos, c.pos + c.len, word});
                  });
    if (pieces.empty())
        return;
    size_t k = 0;
    while (k + 1 < pieces.size() && pieces[k + 1].pos <= offset)
        ++k;
    size_t first = k, last = k;
    if (pieces[k].word) {
        while (first > 0 && pieces[first - 1].word)
            --first;
        while (last + 1 < pieces.size() && pieces[last + 1].word)
            ++last;
    }
    setSelection(pieces[first].pos, pieces[last].end);
}

bool ReceivePane::event(QEvent *e)
{
    return m_input->event(e) || QAbstractScrollArea::event(e);
}

void ReceivePane::keyPressEvent(QKeyEvent *e)
{
    m_input->keyPress(e);
}

void ReceivePane::inputMethodEvent(QInputMethodEvent *e)
{
    m_input->inputMethod(e);
}

QVariant ReceivePane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return m_input->inputMethodQuery(query);
}

void ReceivePane::mousePressEvent(QMouseEvent *e)
{
    if (!m_input->mousePress(e))
        QAbstractScrollArea::mousePressEvent(e);
}

void ReceivePane::mouseMoveEvent(QMouseEvent *e)
{
    m_input->mouseMove(e);
}

void ReceivePane::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_input->mouseRelease(e))
        QAbstractScrollArea::mouseReleaseEvent(e);
}

void ReceivePane::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (!m_input->mouseDoubleClick(e))
        QAbstractScrollArea::mouseDoubleClickEvent(e);
}

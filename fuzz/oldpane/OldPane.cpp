#include "oldpane/OldPane.h"

#include "bytes/Gbk.h"
#include "bytes/HexCodec.h"
#include "bytes/PaneText.h"
#include "controls/KeyPress.h"
#include "oldpane/OldPaneAccessible.h"
#include "platform/Memory.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <QtMath>

#include <cstring>

namespace {

// Room between the frame and the text, as a classic text box leaves.
constexpr int kMargin = 2;
// Up to this size a width change re-wraps at once; beyond, once the resizing stops.
constexpr qsizetype kEagerRewrap = qsizetype(4) << 20;
constexpr int kRewrapDelayMs = 150;
constexpr int kFrameMs = 16; // about sixty frames a second

// The room a pane grows into is faulted in ahead of the writes, this much at a
// time: one call instead of a fault per page, without holding memory that is
// never written or taking long in one go.
constexpr qsizetype kFaultAhead = qsizetype(4) << 20;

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

OldPane::OldPane(QWidget *parent) : QAbstractScrollArea(parent)
{
    OldPaneAccessible::install();
    setFont(paneFont());
    m_metrics = OldGbkMetrics(font());
    m_rows.setMetrics(&m_metrics);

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
    m_rewrapTimer.setSingleShot(true);
    m_rewrapTimer.setInterval(kRewrapDelayMs);
    connect(&m_rewrapTimer, &QTimer::timeout, this, [this] { ensureRows(); });
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(kFrameMs);
    connect(&m_syncTimer, &QTimer::timeout, this, &OldPane::syncView);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only the user's scrolling decides whether the view follows new content.
        if (!m_syncing)
            m_follow = value >= verticalScrollBar()->maximum();
    });
}

QByteArray OldPane::bytes() const
{
    return m_bytes;
}

void OldPane::setBytes(const QByteArray &b)
{
    QByteArray content = PaneText::cutAtZero(b);
    m_normalised = PaneText::isNormalised(content);
    replaceContent(content);
}

void OldPane::clear()
{
    m_normalised = true;
    replaceContent(QByteArray());
}

void OldPane::replaceContent(const QByteArray &content)
{
    // Room to grow, so that the first arrivals after a replacement do not copy it all.
    m_bytes = QByteArray();
    m_bytes.reserve(content.size() + qMax<qsizetype>(content.size() / 2, 64 * 1024));
    m_bytes.append(content);
    m_faultedTo = m_bytes.size();
    m_anchor = m_cursor = 0;
    m_rowsValid = false;
    m_keepTopOffset = -1;
    m_follow = true;
    ++m_generation;
    ensureRows();
    scheduleSync();
}

void OldPane::appendBytes(QByteArrayView b, bool normaliseLineBreaks)
{
    if (normaliseLineBreaks && !m_normalised) {
        // Rare: earlier arrivals were kept as they came, so the whole text changes.
        QByteArray whole = m_bytes + b.toByteArray();
        m_normalised = true;
        const qsizetype anchor = m_anchor;
        const qsizetype cursor = m_cursor;
        const bool follow = m_follow;
        replaceContent(PaneText::cutAtZero(PaneText::normaliseLineBreaks(whole)));
        m_anchor = qMin(anchor, m_bytes.size());
        m_cursor = qMin(cursor, m_bytes.size());
        m_follow = follow;
        return;
    }

    // Cut and normalised straight into the content: an arrival costs no copy of its own.
    const QByteArrayView kept = PaneText::beforeZero(b);
    if (kept.isEmpty())
        return;
    keepWithinLimit(normaliseLineBreaks ? 2 * kept.size() : kept.size());
    const qsizetype oldSize = m_bytes.size();
    if (normaliseLineBreaks) {
        appended(oldSize, PaneText::normaliseLineBreaksInto(kept, room(2 * kept.size())));
        return;
    }
    char *out = room(kept.size());
    std::memcpy(out, kept.data(), size_t(kept.size()));
    if (m_normalised) {
        // Normalised text ends in a complete CR LF, so the arrival alone decides.
        m_normalised = PaneText::isNormalised(kept);
    }
    appended(oldSize, out + kept.size());
}

void OldPane::appendHexDisplay(QByteArrayView raw, bool normaliseLineBreaks)
{
    if (normaliseLineBreaks && !m_normalised) {
        appendBytes(HexCodec::FormatHexDisplay(raw.toByteArray()), true);
        return;
    }
    // The hex form holds no zero byte and no line break: nothing to cut or normalise.
    if (raw.isEmpty())
        return;
    keepWithinLimit(3 * raw.size());
    const qsizetype oldSize = m_bytes.size();
    appended(oldSize, HexCodec::FormatHexDisplayInto(raw, room(3 * raw.size())));
}

// Room for `size` more bytes at the end of the content, growing it by half at a
// time so that a flood copies the content only now and then.
char *OldPane::room(qsizetype size)
{
    const qsizetype oldSize = m_bytes.size();
    if (m_bytes.capacity() < oldSize + size) {
        m_bytes.reserve(qMax(oldSize + size, oldSize + oldSize / 2 + 4096));
        m_faultedTo = oldSize; // what lies beyond the content may be new memory
    }
    if (oldSize + size > m_faultedTo) {
        const qsizetype from = qMax(m_faultedTo, oldSize);
        m_faultedTo = qMin(m_bytes.capacity(), oldSize + size + kFaultAhead);
        Memory::prefault(m_bytes.constData() + from, m_bytes.constData() + m_faultedTo);
    }
    m_bytes.resize(oldSize + size);
    return m_bytes.data() + oldSize;
}

// A pane that keeps growing for days would take all memory and then the system
// with it; past the limit the newest half stays, cut at a row start so that the
// rows kept need no re-wrap.
void OldPane::keepWithinLimit(qsizetype incoming)
{
    if (m_bytes.size() + incoming <= m_limit || m_bytes.isEmpty())
        return;
    qsizetype cut = m_bytes.size() - m_limit / 2;
    if (cut <= 0)
        return;
    qsizetype row = m_rowsValid ? m_rows.rowAt(cut) : -1;
    if (row >= 0 && m_rows.start(row) < cut && row + 1 < m_rows.count())
        ++row;
    if (row > 0 && m_rows.start(row) < m_bytes.size()) {
        cut = m_rows.start(row);
        m_rows.dropFront(row);
    } else {
        // No row starts near the cut: rows not wrapped yet, or one endless row of
        // characters that take no room. A byte below 0x81 never leads a double-byte
        // character, so the cut goes after one.
        while (cut < m_bytes.size() && uchar(m_bytes[cut - 1]) >= 0x81)
            ++cut;
        m_rowsValid = false;
    }
    // Moved down in place: the buffer keeps its pages, and no growth later has to
    // copy the content into new memory.
    std::memmove(m_bytes.data(), m_bytes.constData() + cut, size_t(m_bytes.size() - cut));
    m_bytes.truncate(m_bytes.size() - cut);
    m_anchor = qMax<qsizetype>(0, m_anchor - cut);
    m_cursor = qMax<qsizetype>(0, m_cursor - cut);
    m_keepTopOffset = -1;
    ++m_generation;
    QTimer::singleShot(0, this, &OldPane::trimmed);
}

// The bytes up to `end` were written into room(): the rest of the room goes.
void OldPane::appended(qsizetype oldSize, const char *end)
{
    m_bytes.truncate(end - m_bytes.constData());
    // Rows waiting for a re-wrap at a new width still grow at their own width.
    if (m_rowsValid)
        m_rows.extend(m_bytes, oldSize);
    scheduleSync();
}

qreal OldPane::wrapWidth() const
{
    return qMax(1, viewport()->width() - 2 * kMargin);
}

bool OldPane::rowsCurrent() const
{
    return m_rowsValid && m_rows.width() == wrapWidth();
}

void OldPane::ensureRows() const
{
    if (!rowsCurrent())
        rebuildRows();
}

void OldPane::rebuildRows() const
{
    if (m_rowsValid && m_keepTopOffset < 0) {
        // Keep the first line on screen in place when the width changes.
        const qsizetype top = qMin<qsizetype>(verticalScrollBar()->value(), m_rows.count() - 1);
        m_keepTopOffset = m_rows.start(qMax<qsizetype>(0, top));
    }
    m_rows.rebuild(m_bytes, wrapWidth());
    m_rowsValid = true;
    // The row count changed: the scroll bar follows on the next turn.
    const_cast<OldPane *>(this)->scheduleSync();
}

// Rows for the screen. While the window edge is dragged, a big content keeps its
// old rows and re-wraps once the resizing stops, so the window stays responsive.
void OldPane::prepareRows()
{
    if (rowsCurrent())
        return;
    if (!m_rowsValid || m_bytes.size() <= kEagerRewrap)
        rebuildRows();
    else if (!m_rewrapTimer.isActive())
        m_rewrapTimer.start();
}

qsizetype OldPane::lineCount() const
{
    ensureRows();
    return rowLines();
}

qsizetype OldPane::rowLines() const
{
    const qsizetype rows = m_rows.count();
    // The empty row after a final line break, or of an empty pane, is no line.
    return m_rows.start(rows - 1) == m_bytes.size() ? rows - 1 : rows;
}

qsizetype OldPane::rowContentEnd(qsizetype row) const
{
    const qsizetype start = m_rows.start(row);
    qsizetype end = m_rows.end(row, m_bytes.size());
    while (end > start && (m_bytes[end - 1] == '\n' || m_bytes[end - 1] == '\r'))
        --end;
    return end;
}

QString OldPane::lineText(qsizetype line) const
{
    if (line < 0 || line >= lineCount())
        return QString();
    const qsizetype start = m_rows.start(line);
    return Gbk::decode(m_bytes.mid(start, rowContentEnd(line) - start));
}

// A flood of arrivals repaints at most once a frame, not once per arrival.
void OldPane::scheduleSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    m_syncTimer.start();
}

qsizetype OldPane::visibleRows() const
{
    return qMax<qsizetype>(1,
                           qFloor((viewport()->height() - 2 * kMargin) / m_metrics.lineHeight()));
}

// Brings the scroll bar up to date with the rows, once per turn of the event loop.
void OldPane::syncView()
{
    m_syncPending = false;
    prepareRows();
    QScrollBar *bar = verticalScrollBar();
    const qsizetype visible = visibleRows();
    const qsizetype maximum = qMax<qsizetype>(0, rowLines() - visible);
    m_syncing = true;
    bar->setPageStep(int(visible));
    bar->setRange(0, int(qMin<qsizetype>(maximum, INT_MAX)));
    if (m_follow)
        bar->setValue(bar->maximum());
    else if (m_keepTopOffset >= 0)
        bar->setValue(int(m_rows.rowAt(m_keepTopOffset)));
    m_keepTopOffset = -1;
    m_syncing = false;
    viewport()->update();
    OldPaneAccessible::contentChanged(this);
}

void OldPane::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (m_rewrapTimer.isActive())
        m_rewrapTimer.start(); // still resizing: wait on
    scheduleSync();
}

void OldPane::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        m_metrics = OldGbkMetrics(font());
        m_rowsValid = false;
        scheduleSync();
    }
}

void OldPane::scrollContentsBy(int, int)
{
    if (!m_painting)
        viewport()->update();
}

void OldPane::paintEvent(QPaintEvent *)
{
    if (m_syncPending) {
        // Paint with the scroll position of the current content, not the last frame's.
        m_painting = true;
        syncView();
        m_painting = false;
    }
    prepareRows();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    p.setFont(font());
    const qreal lineHeight = m_metrics.lineHeight();
    const qsizetype rows = m_rows.count();
    qsizetype row = qBound(qsizetype(0), qsizetype(verticalScrollBar()->value()), rows - 1);
    for (qreal y = kMargin; row < rows && y < viewport()->height(); ++row, y += lineHeight)
        paintRow(p, row, y);
}

// Draws runs of plain characters with one call each, at the measured positions;
// tabs and control characters split runs, the selection changes the colours.
void OldPane::paintRow(QPainter &p, qsizetype row, qreal y)
{
    const qsizetype start = m_rows.start(row);
    const qsizetype end = m_rows.end(row, m_bytes.size());
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    const QPalette &pal = palette();
    const qreal baseline = y + m_metrics.ascent();
    const qreal lineHeight = m_metrics.lineHeight();

    qsizetype runStart = -1;
    qreal runX = 0;
    bool runSelected = false;
    auto flush = [&](qsizetype runEnd) {
        if (runStart < 0)
            return;
        p.setPen(pal.color(runSelected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(QPointF(kMargin + runX, baseline),
                   Gbk::decode(m_bytes.mid(runStart, runEnd - runStart)));
        runStart = -1;
    };

    // Highlight first, so that text drawn later stays on top of it.
    if (selEnd > start && selStart < end && selStart != selEnd) {
        qreal x0 = -1, x1 = -1;
        m_rows.walk(m_bytes, start, end, [&](const OldPaneRows::Char &c) {
            const bool sel = c.pos >= selStart && c.pos < selEnd;
            if (!sel)
                return;
            if (x0 < 0)
                x0 = c.x;
            // A selected line break shows as a space's width.
            x1 = c.x + (c.kind == OldPaneRows::Kind::Break ? m_metrics.single(' ') : c.width);
        });
        if (x0 >= 0)
            p.fillRect(QRectF(kMargin + x0, y, x1 - x0, lineHeight),
                       pal.color(QPalette::Highlight));
    }

    qsizetype last = start;
    m_rows.walk(m_bytes, start, end, [&](const OldPaneRows::Char &c) {
        last = c.pos;
        const bool drawable = c.kind == OldPaneRows::Kind::Text ||
                              (c.kind == OldPaneRows::Kind::Blank && m_bytes[c.pos] == ' ');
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

QString OldPane::selectedText() const
{
    return Gbk::decode(m_bytes.mid(selectionStart(), selectionEnd() - selectionStart()));
}

void OldPane::copy()
{
    if (selectionStart() != selectionEnd())
        QGuiApplication::clipboard()->setText(selectedText());
}

void OldPane::selectAll()
{
    setSelection(0, m_bytes.size());
}

void OldPane::setSelection(qsizetype anchor, qsizetype cursor)
{
    m_anchor = qBound<qsizetype>(0, anchor, m_bytes.size());
    m_cursor = qBound<qsizetype>(0, cursor, m_bytes.size());
    viewport()->update();
    OldPaneAccessible::selectionChanged(this);
}

qsizetype OldPane::charIndexOf(qsizetype byteOffset) const
{
    const auto *data = reinterpret_cast<const uchar *>(m_bytes.constData());
    const uchar *end = data + m_bytes.size();
    const uchar *stop = data + qBound<qsizetype>(0, byteOffset, m_bytes.size());
    qsizetype count = 0;
    for (const uchar *p = data; p < stop && !OldGbkMetrics::isPendingLead(p, end); ++count)
        p += OldGbkMetrics::charLength(p, end);
    return count;
}

qsizetype OldPane::byteOffsetOfChar(qsizetype charIndex) const
{
    const auto *data = reinterpret_cast<const uchar *>(m_bytes.constData());
    const uchar *end = data + m_bytes.size();
    const uchar *p = data;
    for (qsizetype i = 0; i < charIndex && p < end && !OldGbkMetrics::isPendingLead(p, end); ++i)
        p += OldGbkMetrics::charLength(p, end);
    return p - data;
}

QRectF OldPane::charRect(qsizetype byteOffset) const
{
    ensureRows();
    const qsizetype row = m_rows.rowAt(qBound<qsizetype>(0, byteOffset, m_bytes.size()));
    qreal x = 0, w = 0;
    m_rows.walk(m_bytes, m_rows.start(row), m_rows.end(row, m_bytes.size()),
                [&](const OldPaneRows::Char &c) {
                    if (c.pos <= byteOffset) {
                        x = c.x;
                        w = c.width;
                        if (c.pos + c.len <= byteOffset) {
                            x += c.width;
                            w = 0;
                        }
                    }
                });
    const qreal y = kMargin + (row - verticalScrollBar()->value()) * m_metrics.lineHeight();
    return QRectF(kMargin + x, y, w, m_metrics.lineHeight());
}

qsizetype OldPane::offsetAt(const QPoint &pos) const
{
    ensureRows();
    const qsizetype row = qBound(qsizetype(0),
                                 qsizetype(verticalScrollBar()->value()) +
                                     qFloor((pos.y() - kMargin) / m_metrics.lineHeight()),
                                 m_rows.count() - 1);
    const qsizetype contentEnd = rowContentEnd(row);
    const qreal x = pos.x() - kMargin;
    qsizetype found = -1;
    m_rows.walk(m_bytes, m_rows.start(row), contentEnd, [&](const OldPaneRows::Char &c) {
        if (found < 0 && x < c.x + c.width / 2)
            found = c.pos;
    });
    return found >= 0 ? found : contentEnd;
}

void OldPane::scrollToOffset(qsizetype byteOffset)
{
    ensureRows();
    const qsizetype row = m_rows.rowAt(qBound<qsizetype>(0, byteOffset, m_bytes.size()));
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + visibleRows())
        bar->setValue(int(row - visibleRows() + 1));
}

void OldPane::selectWordAt(qsizetype offset)
{
    ensureRows();
    const qsizetype row = m_rows.rowAt(offset);
    // The row's characters, so that double-byte characters are never split.
    struct Piece {
        qsizetype pos;
        qsizetype end;
        bool word;
    };
    std::vector<Piece> pieces;
    m_rows.walk(m_bytes, m_rows.start(row), rowContentEnd(row), [&](const OldPaneRows::Char &c) {
        const bool word = c.kind == OldPaneRows::Kind::Text && isWordByte(uchar(m_bytes[c.pos]));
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

void OldPane::emitBytes(const QByteArray &bytes)
{
    for (char c : bytes)
        emit keyPressed(c);
}

bool OldPane::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        // A plain Tab is a character typed into the pane, not a focus move;
        // Ctrl+Tab and Shift+Tab still move the focus.
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_Tab && ke->modifiers() == Qt::NoModifier) {
            keyPressEvent(ke);
            return true;
        }
    } else if (e->type() == QEvent::ShortcutOverride) {
        // A key that types a character is the pane's to send, even when the window
        // has a shortcut on it (Ctrl+C is 3, for a device's console).
        if (!KeyPress::bytesOf(static_cast<QKeyEvent *>(e)).isEmpty()) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool OldPane::handleNavigation(QKeyEvent *e)
{
    QScrollBar *bar = verticalScrollBar();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Home:
        if (ctrl)
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        if (ctrl)
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

// A classic text box reports every typed character and, being read-only, shows
// none of them. Keys are mapped the way its character messages are.
void OldPane::keyPressEvent(QKeyEvent *e)
{
    // Copying and selecting all are the edit menu's; their keys are characters here.
    if (handleNavigation(e))
        return;
    // Ctrl+Tab leaves the pane, since Tab itself is a character here.
    if (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ControlModifier)) {
        focusNextPrevChild(!(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    const QByteArray typed = KeyPress::bytesOf(e);
    if (!typed.isEmpty()) {
        emitBytes(typed);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void OldPane::inputMethodEvent(QInputMethodEvent *e)
{
    // Text committed by an input method is typed text like any other.
    if (!e->commitString().isEmpty())
        emitBytes(Gbk::encode(e->commitString()));
    e->accept();
}

QVariant OldPane::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return charRect(m_cursor).toRect().translated(viewport()->pos());
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void OldPane::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const qsizetype offset = offsetAt(e->position().toPoint());
    if (e->modifiers() & Qt::ShiftModifier)
        setSelection(m_anchor, offset);
    else
        setSelection(offset, offset);
    m_dragging = true;
}

void OldPane::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = e->position().toPoint();
    // Dragging past the top or bottom edge scrolls, as a text box does.
    if (pos.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (pos.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    setSelection(m_anchor, offsetAt(pos));
}

void OldPane::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    m_dragging = false;
}

void OldPane::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    selectWordAt(offsetAt(e->position().toPoint()));
}

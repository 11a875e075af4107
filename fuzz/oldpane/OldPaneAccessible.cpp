/*
 * Serves the pane's text, selection and character positions to accessibility tools, translating
 * between the pane's byte offsets and the character offsets that tools count in. Both directions
 * of that translation first call count(), which extends a running character total and a sparse
 * table of marks over the bytes that arrived since the last call. The pane pushes its changes
 * through contentChanged() and selectionChanged(), which do nothing while accessibility is
 * inactive. A new pane generation discards the table and makes the next notice a replacement.
 */
#include "oldpane/OldPaneAccessible.h"

#include "bytes/Gbk.h"
#include "oldpane/OldGbkMetrics.h"
#include "oldpane/OldPane.h"

#include <algorithm>
#include <iterator>

#include <QWidget>

namespace {

QAccessibleInterface *paneFactory(const QString &className, QObject *object)
{
    // Qt asks with the class names up the object's inheritance chain, so the match on the name is
    // what makes the downcast valid.
    if (className == QLatin1String("OldPane") && object && object->isWidgetType())
        return new OldPaneAccessible(static_cast<OldPane *>(object));
    return nullptr;
}

} // namespace

OldPaneAccessible::OldPaneAccessible(OldPane *pane)
    : QAccessibleWidget(pane, QAccessible::EditableText)
{
}

void OldPaneAccessible::install()
{
    // Each pane's constructor calls this; the function-local static registers the factory on the
    // first call only.
    static const bool installed = [] {
        QAccessible::installFactory(paneFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

OldPane *OldPaneAccessible::pane() const
{
    return static_cast<OldPane *>(widget());
}

void *OldPaneAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to void*, because this base can lie at another
    // address than the object itself.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State OldPaneAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString OldPaneAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        // m_chars is read as an argument before decodeChars() runs its own count, so it has to be
        // current already.
        count();
        return decodeChars(0, m_chars);
    }
    return QAccessibleWidget::text(t);
}

OldPaneAccessible *OldPaneAccessible::of(OldPane *pane)
{
    // Null when the interface is of another type; callers check for it.
    return dynamic_cast<OldPaneAccessible *>(QAccessible::queryAccessibleInterface(pane));
}

// Resumes at m_countedBytes, so a call costs time for the new bytes only. With plain ASCII, 200000
// bytes leave marks at 0, 65536, 131072 and 196608.
void OldPaneAccessible::count() const
{
    const QByteArray bytes = pane()->bytes(); // shared, not copied
    if (m_generation != pane()->generation() || bytes.size() < m_countedBytes) {
        m_generation = pane()->generation();
        // The mark at zero must stay: it guarantees that the searches below find a mark at or
        // before any clamped offset.
        m_marks.assign(1, Mark{0, 0});
        m_countedBytes = 0;
        m_chars = 0;
    }
    constexpr qsizetype kMarkBytes = qsizetype(64) << 10;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = data + bytes.size();
    const uchar *p = data + m_countedBytes;
    qsizetype chars = m_chars;
    // A lead byte at the end waits for its trail, as the pane's own count does.
    while (p < end && !OldGbkMetrics::isPendingLead(p, end)) {
        if (p - data >= m_marks.back().byte + kMarkBytes)
            m_marks.push_back({p - data, chars});
        p += OldGbkMetrics::charLength(p, end);
        ++chars;
    }
    // A pending lead stays uncounted and is looked at again next time. Bytes 41 B0 count as one
    // character and one byte; once D6 follows, the total is two characters and three bytes.
    m_countedBytes = p - data;
    m_chars = chars;
}

qsizetype OldPaneAccessible::charOfByte(qsizetype byteOffset) const
{
    count();
    // Offsets past a pending lead clamp to the counted end. An offset inside a double-byte
    // character rounds up: offset 1 of a leading pair gives character 1.
    byteOffset = qBound<qsizetype>(0, byteOffset, m_countedBytes);
    // The last mark at or before the offset: with marks at 0 and 65536, offset 70000 walks only
    // 4464 bytes.
    const auto mark = std::prev(
        std::upper_bound(m_marks.begin(), m_marks.end(), byteOffset,
                         [](qsizetype offset, const Mark &m) { return offset < m.byte; }));
    const QByteArray bytes = pane()->bytes();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = data + m_countedBytes;
    qsizetype chars = mark->chars;
    for (const uchar *p = data + mark->byte; p < data + byteOffset; ++chars)
        p += OldGbkMetrics::charLength(p, end);
    return chars;
}

qsizetype OldPaneAccessible::byteOfChar(qsizetype charIndex) const
{
    count();
    charIndex = qBound<qsizetype>(0, charIndex, m_chars);
    // Marks ascend in characters as well as in bytes, so the same search works on either field.
    const auto mark =
        std::prev(std::upper_bound(m_marks.begin(), m_marks.end(), charIndex,
                                   [](qsizetype index, const Mark &m) { return index < m.chars; }));
    const QByteArray bytes = pane()->bytes();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = data + m_countedBytes;
    const uchar *p = data + mark->byte;
    for (qsizetype i = mark->chars; i < charIndex; ++i)
        p += OldGbkMetrics::charLength(p, end);
    return p - data;
}

QString OldPaneAccessible::decodeChars(qsizetype from, qsizetype to) const
{
    const qsizetype start = byteOfChar(from);
    return Gbk::decode(pane()->bytes().mid(start, byteOfChar(to) - start));
}

// Reports what changed since the previous notice, or nothing if neither generation nor character
// count moved. Dropping old content at the limit also raises the generation, so it is told as a
// replacement.
std::optional<OldPaneAccessible::Notice> OldPaneAccessible::takeNotice()
{
    count();
    if (m_noticeGeneration == ~quint64(0))
        m_noticeGeneration = m_generation; // nothing told yet: all of it is new
    const bool replaced = m_noticeGeneration != m_generation;
    if (!replaced && m_noticeChars == m_chars)
        return std::nullopt;
    // Only the newest text goes with the notice; a tool reads the rest on demand.
    const qsizetype from = qMax(replaced ? 0 : m_noticeChars, m_chars - kNoticeChars);
    // Updated only after replaced and from were worked out from the old values.
    m_noticeGeneration = m_generation;
    m_noticeChars = m_chars;
    return Notice{replaced, int(from), decodeChars(from, m_chars)};
}

void OldPaneAccessible::contentChanged(OldPane *pane)
{
    // Leaving before takeNotice() keeps the notice state, so what arrives while accessibility is
    // inactive still counts as new later.
    if (!QAccessible::isActive())
        return;
    OldPaneAccessible *mine = of(pane);
    const auto notice = mine ? mine->takeNotice() : std::nullopt;
    if (!notice)
        return;
    if (notice->replaced) {
        // The old text is gone: only where the new one starts is told.
        QAccessibleTextUpdateEvent ev(pane, notice->position, QString(), notice->text);
        QAccessible::updateAccessibility(&ev);
    } else {
        QAccessibleTextInsertEvent ev(pane, notice->position, notice->text);
        QAccessible::updateAccessibility(&ev);
    }
}

void OldPaneAccessible::selectionChanged(OldPane *pane)
{
    if (!QAccessible::isActive())
        return;
    OldPaneAccessible *mine = of(pane);
    if (!mine)
        return;
    QAccessibleTextSelectionEvent ev(pane, int(mine->charOfByte(pane->selectionStart())),
                                     int(mine->charOfByte(pane->selectionEnd())));
    // The event takes its end as the cursor by default, which is wrong for a backward drag: from 8
    // to 3 the range is 3 to 8 with the cursor at 3.
    ev.setCursorPosition(int(mine->charOfByte(pane->cursorPosition())));
    QAccessible::updateAccessibility(&ev);
}

void OldPaneAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The pane has a single selection, index 0; for other indexes or an empty selection both
    // offsets stay 0.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = int(charOfByte(pane()->selectionStart()));
    *endOffset = int(charOfByte(pane()->selectionEnd()));
}

int OldPaneAccessible::selectionCount() const
{
    return pane()->selectionStart() != pane()->selectionEnd() ? 1 : 0;
}

void OldPaneAccessible::addSelection(int startOffset, int endOffset)
{
    // Replaces the current selection, since the pane cannot hold a second one.
    setSelection(0, startOffset, endOffset);
}

void OldPaneAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection onto the cursor, which stays where it is.
    if (selectionIndex == 0)
        pane()->setSelection(pane()->cursorPosition(), pane()->cursorPosition());
}

void OldPaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // The start becomes the anchor and the end the cursor; byteOfChar() clamps both to the counted
    // text.
    pane()->setSelection(byteOfChar(startOffset), byteOfChar(endOffset));
}

int OldPaneAccessible::cursorPosition() const
{
    return int(charOfByte(pane()->cursorPosition()));
}

void OldPaneAccessible::setCursorPosition(int position)
{
    const qsizetype offset = byteOfChar(position);
    pane()->setSelection(offset, offset);
}

QString OldPaneAccessible::text(int startOffset, int endOffset) const
{
    count();
    // The end is then clamped to no less than start. Of ten characters, 8 to 50 gives the last
    // two, and 5 to 2 gives an empty string.
    const qsizetype start = qBound(qsizetype(0), qsizetype(startOffset), m_chars);
    return decodeChars(start, qBound(start, qsizetype(endOffset), m_chars));
}

int OldPaneAccessible::characterCount() const
{
    count();
    return int(m_chars);
}

QRect OldPaneAccessible::characterRect(int offset) const
{
    const QRect local = pane()->charRect(byteOfChar(offset)).toRect();
    return QRect(pane()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int OldPaneAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = pane()->viewport()->mapFromGlobal(point);
    // offsetAt() settles on the nearest row even for points outside, so they have to be refused
    // here.
    if (!pane()->viewport()->rect().contains(local))
        return -1;
    return int(charOfByte(pane()->offsetAt(local)));
}

void OldPaneAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The end goes first so that the start wins when the range is taller than the view.
    pane()->scrollToOffset(byteOfChar(endIndex));
    pane()->scrollToOffset(byteOfChar(startIndex));
}

QString OldPaneAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One look for the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    Q_UNUSED(offset);
    // No attributes; the reported range spans the text, so a tool stepping through runs needs one
    // call.
    return QString();
}

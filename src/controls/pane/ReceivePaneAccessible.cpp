/*
 * Answers assistive tools' questions about a receive pane by translating between their character
 * offsets and the document's byte offsets. Both directions first bring a cached count up to date
 * with the bytes that arrived, then start at the nearest earlier mark and walk to the target. The
 * cache is mutable because const queries fill it, and it starts over when the document's
 * generation changes or its size drops below what was counted. Changes go the other way: the
 * pane's calls become Qt accessibility events, sent only while accessibility is active.
 */
#include "controls/pane/ReceivePaneAccessible.h"

#include "bytes/Gbk.h"
#include "controls/pane/PaneGeometry.h"
#include "document/CharWidths.h"
#include "document/PaneDocument.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <QWidget>

namespace {

// Qt offers the class names on an object's inheritance chain to the factory, so a null result
// passes the question on. The widget check makes the static cast valid.
QAccessibleInterface *paneFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ReceivePane") && object && object->isWidgetType())
        return new ReceivePaneAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ReceivePaneAccessible::ReceivePaneAccessible(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::EditableText)
{
}

void ReceivePaneAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(paneFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

PaneGeometry *ReceivePaneAccessible::pane() const
{
    // PaneGeometry is a sibling base of QWidget in the pane, so it takes a dynamic cast to cross
    // over. Callers rely on the constructor's precondition for a non-null result.
    return dynamic_cast<PaneGeometry *>(widget());
}

const PaneDocument &ReceivePaneAccessible::doc() const
{
    return pane()->paneDocument();
}

void *ReceivePaneAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The result travels as a void pointer, so it must first be converted to the text interface's
    // own base, which may lie at another address than the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ReceivePaneAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString ReceivePaneAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        count();
        return decodeChars(0, m_chars);
    }
    return QAccessibleWidget::text(t);
}

ReceivePaneAccessible *ReceivePaneAccessible::of(QWidget *pane)
{
    return dynamic_cast<ReceivePaneAccessible *>(QAccessible::queryAccessibleInterface(pane));
}

namespace {

constexpr qint64 kWindow = qint64(64) << 10;

} // namespace

void ReceivePaneAccessible::count() const
{
    const PaneDocument &d = doc();
    const qint64 size = d.size();
    // A new generation means other content, and a smaller size means that counted bytes are gone;
    // either way the old marks no longer fit. The mark {0, 0} goes in first, so both searches find
    // a mark at or before their target.
    if (m_generation != d.generation() || size < m_countedBytes) {
        m_generation = d.generation();
        m_marks.assign(1, Mark{0, 0});
        m_countedBytes = 0;
        m_chars = 0;
    }
    constexpr qsizetype kMarkBytes = qsizetype(64) << 10;
    qint64 pos = m_countedBytes;
    qsizetype chars = m_chars;
    while (pos < size) {
        // A window one byte longer than walked, so that a character is never cut.
        const qint64 to = qMin(size, pos + kWindow + 1);
        const QByteArray window = d.text(pos, to);
        const auto *data = reinterpret_cast<const uchar *>(window.constData());
        const uchar *end = data + window.size();
        const bool last = to == size;
        // Before the end of the text the walk stops one byte short, so a lead on the last walked
        // byte still sees its trail; that character then takes the extra byte too.
        const uchar *stop = last ? end : end - 1;
        const uchar *p = data;
        // A lead byte at the end waits for its trail, as the pane's own count does.
        while (p < stop && !(last && CharWidths::isPendingLead(p, end))) {
            // Bytes below 0x80 are a character each: a run of them is counted eight
            // at a time, since every byte the pane receives passes here.
            const uchar *q = p;
            for (quint64 word; q + 8 <= stop; q += 8) {
                std::memcpy(&word, q, 8);
                if (word & 0x8080808080808080ULL)
                    break;
            }
            if (q > p) {
                const qint64 runStart = pos + (p - data);
                const qint64 runEnd = pos + (q - data);
                // A long run may cross a mark position, so the mark goes inside it, at one
                // character per byte. With the last mark at byte 0, a run over bytes 60000 to
                // 70000 that starts at character 50000 gets the mark {65536, 55536}.
                for (qint64 at; (at = qMax(runStart, m_marks.back().byte + kMarkBytes)) < runEnd;)
                    m_marks.push_back({at, chars + (at - runStart)});
                chars += q - p;
                p = q;
                continue;
            }
            if (pos + (p - data) >= m_marks.back().byte + kMarkBytes)
                m_marks.push_back({pos + (p - data), chars});
            p += CharWidths::charLength(p, end);
            ++chars;
        }
        // The walk ends on a character boundary, so the next call can resume at pos. A pending
        // lead stays uncounted and is read again with what follows it.
        pos += p - data;
        if (last || p == data)
            break;
    }
    m_countedBytes = pos;
    m_chars = chars;
}

qsizetype ReceivePaneAccessible::charOfByte(qsizetype byteOffset) const
{
    count();
    byteOffset = qBound<qsizetype>(0, byteOffset, m_countedBytes);
    const auto mark = std::prev(
        std::upper_bound(m_marks.begin(), m_marks.end(), byteOffset,
                         [](qsizetype offset, const Mark &m) { return offset < m.byte; }));
    // One byte past the offset is read so that a character the offset falls inside is seen whole.
    // The walk then counts it: in a plain byte followed by a double-byte character, offset 2 lies
    // inside the second character and gives 2, the index after it.
    const QByteArray bytes = doc().text(mark->byte, qMin(m_countedBytes, byteOffset + 1));
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = data + bytes.size();
    qsizetype chars = mark->chars;
    for (const uchar *p = data; p < data + (byteOffset - mark->byte); ++chars)
        p += CharWidths::charLength(p, end);
    return chars;
}

qsizetype ReceivePaneAccessible::byteOfChar(qsizetype charIndex) const
{
    count();
    charIndex = qBound<qsizetype>(0, charIndex, m_chars);
    const auto mark =
        std::prev(std::upper_bound(m_marks.begin(), m_marks.end(), charIndex,
                                   [](qsizetype index, const Mark &m) { return index < m.chars; }));
    // The walk needs at most two bytes per character: from the mark {65536, 40000}, finding
    // character 40010 reads no more than 21 bytes.
    const QByteArray bytes = doc().text(
        mark->byte, qMin(m_countedBytes, mark->byte + 2 * (charIndex - mark->chars) + 1));
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = data + bytes.size();
    const uchar *p = data;
    for (qsizetype i = mark->chars; i < charIndex; ++i)
        p += CharWidths::charLength(p, end);
    return mark->byte + (p - data);
}

QString ReceivePaneAccessible::decodeChars(qsizetype from, qsizetype to) const
{
    const qsizetype start = byteOfChar(from);
    return Gbk::decode(doc().text(start, byteOfChar(to)));
}

std::optional<ReceivePaneAccessible::Notice> ReceivePaneAccessible::takeNotice()
{
    count();
    if (m_noticeGeneration == ~quint64(0))
        m_noticeGeneration = m_generation; // nothing told yet: all of it is new
    const bool replaced = m_noticeGeneration != m_generation;
    if (!replaced && m_noticeChars == m_chars)
        return std::nullopt;
    // Only the newest text goes with the notice; a tool reads the rest on demand.
    const qsizetype from = qMax(replaced ? 0 : m_noticeChars, m_chars - kNoticeChars);
    // Everything counted is now taken as told, the part left out too. With 10000 characters told
    // and 15000 now, the notice starts at 10904, and characters 10000 to 10903 go unannounced.
    m_noticeGeneration = m_generation;
    m_noticeChars = m_chars;
    return Notice{replaced, int(from), decodeChars(from, m_chars)};
}

void ReceivePaneAccessible::contentChanged(QWidget *pane)
{
    // Returning before takeNotice() saves the count when no tool listens and leaves the told
    // position alone, so the first notice after a tool appears covers the change since.
    if (!QAccessible::isActive())
        return;
    ReceivePaneAccessible *mine = of(pane);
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

void ReceivePaneAccessible::selectionChanged(QWidget *pane)
{
    if (!QAccessible::isActive())
        return;
    ReceivePaneAccessible *mine = of(pane);
    if (!mine)
        return;
    const PaneDocument &d = mine->doc();
    QAccessibleTextSelectionEvent ev(pane, int(mine->charOfByte(d.selectionStart())),
                                     int(mine->charOfByte(d.selectionEnd())));
    // The cursor may be at either end of the selection, so its position is sent on its own.
    ev.setCursorPosition(int(mine->charOfByte(d.cursor())));
    QAccessible::updateAccessibility(&ev);
}

void ReceivePaneAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = int(charOfByte(doc().selectionStart()));
    *endOffset = int(charOfByte(doc().selectionEnd()));
}

int ReceivePaneAccessible::selectionCount() const
{
    return doc().selectionStart() != doc().selectionEnd() ? 1 : 0;
}

void ReceivePaneAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void ReceivePaneAccessible::removeSelection(int selectionIndex)
{
    // Removing collapses the selection at the cursor, which stays where it was.
    if (selectionIndex == 0)
        pane()->setSelection(doc().cursor(), doc().cursor());
}

void ReceivePaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    pane()->setSelection(byteOfChar(startOffset), byteOfChar(endOffset));
}

int ReceivePaneAccessible::cursorPosition() const
{
    return int(charOfByte(doc().cursor()));
}

void ReceivePaneAccessible::setCursorPosition(int position)
{
    const qsizetype offset = byteOfChar(position);
    pane()->setSelection(offset, offset);
}

QString ReceivePaneAccessible::text(int startOffset, int endOffset) const
{
    count();
    // Bounding the end by the start makes a reversed range empty: with 10 characters, 8 to 3
    // becomes 8 to 8, while -2 to 4 becomes 0 to 4.
    const qsizetype start = qBound(qsizetype(0), qsizetype(startOffset), m_chars);
    return decodeChars(start, qBound(start, qsizetype(endOffset), m_chars));
}

int ReceivePaneAccessible::characterCount() const
{
    count();
    return int(m_chars);
}

QRect ReceivePaneAccessible::characterRect(int offset) const
{
    const QRect local = pane()->charRect(byteOfChar(offset)).toRect();
    return QRect(pane()->paneViewport()->mapToGlobal(local.topLeft()), local.size());
}

int ReceivePaneAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = pane()->paneViewport()->mapFromGlobal(point);
    if (!pane()->paneViewport()->rect().contains(local))
        return -1;
    return int(charOfByte(pane()->offsetAt(local)));
}

void ReceivePaneAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The start is scrolled to last, so it wins when the range does not fit on screen.
    pane()->scrollToOffset(byteOfChar(endIndex));
    pane()->scrollToOffset(byteOfChar(startIndex));
}

QString ReceivePaneAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One look for the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    Q_UNUSED(offset);
    return QString();
}

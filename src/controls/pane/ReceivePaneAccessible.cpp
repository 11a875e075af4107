#include "controls/pane/ReceivePaneAccessible.h"

#include "controls/pane/ReceivePane.h"

#include <QWidget>

namespace {

QAccessibleInterface *paneFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ReceivePane") && object && object->isWidgetType())
        return new ReceivePaneAccessible(static_cast<ReceivePane *>(object));
    return nullptr;
}

} // namespace

ReceivePaneAccessible::ReceivePaneAccessible(ReceivePane *pane)
    : QAccessibleWidget(pane, QAccessible::EditableText)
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

ReceivePane *ReceivePaneAccessible::pane() const
{
    return static_cast<ReceivePane *>(widget());
}

void *ReceivePaneAccessible::interface_cast(QAccessible::InterfaceType type)
{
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
    if (t == QAccessible::Value)
        return decoded();
    return QAccessibleWidget::text(t);
}

const QString &ReceivePaneAccessible::decoded() const
{
    const QByteArray bytes = pane()->bytes();
    if (m_generation != pane()->generation() || bytes.size() < m_decodedBytes) {
        m_generation = pane()->generation();
        m_decoder.reset();
        m_text.clear();
        m_decodedBytes = 0;
    }
    if (bytes.size() > m_decodedBytes) {
        m_text += m_decoder.decode(bytes.mid(m_decodedBytes));
        m_decodedBytes = bytes.size();
    }
    return m_text;
}

void ReceivePaneAccessible::notifyChange()
{
    const quint64 oldGeneration = m_generation;
    const QString oldText = m_text; // shared, not copied
    const int oldSize = int(oldText.size());
    const QString &now = decoded();
    if (oldGeneration == m_generation && now.size() >= oldSize) {
        if (now.size() == oldSize)
            return;
        QAccessibleTextInsertEvent ev(pane(), oldSize, now.mid(oldSize));
        QAccessible::updateAccessibility(&ev);
    } else {
        QAccessibleTextUpdateEvent ev(pane(), 0, oldText, now);
        QAccessible::updateAccessibility(&ev);
    }
}

void ReceivePaneAccessible::contentChanged(ReceivePane *pane)
{
    if (!QAccessible::isActive())
        return;
    if (auto *iface = QAccessible::queryAccessibleInterface(pane))
        if (auto *mine = dynamic_cast<ReceivePaneAccessible *>(iface))
            mine->notifyChange();
}

void ReceivePaneAccessible::selectionChanged(ReceivePane *pane)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextSelectionEvent ev(pane, int(pane->charIndexOf(pane->selectionStart())),
                                     int(pane->charIndexOf(pane->selectionEnd())));
    ev.setCursorPosition(int(pane->charIndexOf(pane->cursorPosition())));
    QAccessible::updateAccessibility(&ev);
}

void ReceivePaneAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = int(pane()->charIndexOf(pane()->selectionStart()));
    *endOffset = int(pane()->charIndexOf(pane()->selectionEnd()));
}

int ReceivePaneAccessible::selectionCount() const
{
    return pane()->selectionStart() != pane()->selectionEnd() ? 1 : 0;
}

void ReceivePaneAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void ReceivePaneAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        pane()->setSelection(pane()->cursorPosition(), pane()->cursorPosition());
}

void ReceivePaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    pane()->setSelection(pane()->byteOffsetOfChar(startOffset),
                         pane()->byteOffsetOfChar(endOffset));
}

int ReceivePaneAccessible::cursorPosition() const
{
    return int(pane()->charIndexOf(pane()->cursorPosition()));
}

void ReceivePaneAccessible::setCursorPosition(int position)
{
    const qsizetype offset = pane()->byteOffsetOfChar(position);
    pane()->setSelection(offset, offset);
}

QString ReceivePaneAccessible::text(int startOffset, int endOffset) const
{
    const QString &all = decoded();
    startOffset = qBound(0, startOffset, int(all.size()));
    endOffset = qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int ReceivePaneAccessible::characterCount() const
{
    return int(decoded().size());
}

QRect ReceivePaneAccessible::characterRect(int offset) const
{
    const QRect local = pane()->charRect(pane()->byteOffsetOfChar(offset)).toRect();
    return QRect(pane()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ReceivePaneAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = pane()->viewport()->mapFromGlobal(point);
    if (!pane()->viewport()->rect().contains(local))
        return -1;
    return int(pane()->charIndexOf(pane()->offsetAt(local)));
}

void ReceivePaneAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    pane()->scrollToOffset(pane()->byteOffsetOfChar(endIndex));
    pane()->scrollToOffset(pane()->byteOffsetOfChar(startIndex));
}

QString ReceivePaneAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One look for the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    Q_UNUSED(offset);
    return QString();
}

#include "controls/pane/PaneInput.h"

#include "bytes/Gbk.h"
#include "controls/KeyPress.h"
#include "controls/pane/ReceivePane.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

void PaneInput::emitBytes(const QByteArray &bytes)
{
    for (char c : bytes)
        emit m_pane.keyPressed(c);
}

bool PaneInput::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        // A plain Tab is a character typed into the pane, not a focus move;
        // Ctrl+Tab and Shift+Tab still move the focus.
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_Tab && ke->modifiers() == Qt::NoModifier) {
            keyPress(ke);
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
    return false;
}

bool PaneInput::navigate(QKeyEvent *e)
{
    QScrollBar *bar = m_pane.verticalScrollBar();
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
void PaneInput::keyPress(QKeyEvent *e)
{
    // Copying and selecting all are the edit menu's; their keys are characters here.
    if (navigate(e))
        return;
    // Ctrl+Tab leaves the pane, since Tab itself is a character here.
    if (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ControlModifier)) {
        m_pane.focusNextPrevChild(!(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    const QByteArray typed = KeyPress::bytesOf(e);
    if (!typed.isEmpty()) {
        emitBytes(typed);
        return;
    }
    m_pane.QAbstractScrollArea::keyPressEvent(e);
}

void PaneInput::inputMethod(QInputMethodEvent *e)
{
    // Text committed by an input method is typed text like any other.
    if (!e->commitString().isEmpty())
        emitBytes(Gbk::encode(e->commitString()));
    e->accept();
}

QVariant PaneInput::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return m_pane.charRect(m_pane.cursorPosition())
            .toRect()
            .translated(m_pane.viewport()->pos());
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
    default:
        return m_pane.QAbstractScrollArea::inputMethodQuery(query);
    }
}

bool PaneInput::mousePress(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    const qsizetype offset = m_pane.offsetAt(e->position().toPoint());
    if (e->modifiers() & Qt::ShiftModifier)
        m_pane.setSelection(m_pane.document().anchor(), offset);
    else
        m_pane.setSelection(offset, offset);
    m_dragging = true;
    return true;
}

void PaneInput::mouseMove(QMouseEvent *e)
{
    if (!m_dragging || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = e->position().toPoint();
    // Dragging past the top or bottom edge scrolls, as a text box does.
    if (pos.y() < 0)
        m_pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (pos.y() > m_pane.viewport()->height())
        m_pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    m_pane.setSelection(m_pane.document().anchor(), m_pane.offsetAt(pos));
}

bool PaneInput::mouseRelease(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    m_dragging = false;
    return true;
}

bool PaneInput::mouseDoubleClick(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    m_pane.selectWordAt(m_pane.offsetAt(e->position().toPoint()));
    return true;
}

#pragma once

#include <QVariant>

class QByteArray;
class QEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class ReceivePane;

// What the keyboard, the input methods and the mouse do in a receive pane: typed
// characters are sent, never shown; keys scroll; the mouse selects.
class PaneInput {
public:
    explicit PaneInput(ReceivePane &pane) : m_pane(pane) {}

    // True when the event was the pane's own (a Tab typed, a shortcut taken).
    bool event(QEvent *e);
    void keyPress(QKeyEvent *e);
    void inputMethod(QInputMethodEvent *e);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    // False when the base class should have the event.
    bool mousePress(QMouseEvent *e);
    void mouseMove(QMouseEvent *e);
    bool mouseRelease(QMouseEvent *e);
    bool mouseDoubleClick(QMouseEvent *e);

private:
    bool navigate(QKeyEvent *e);
    void emitBytes(const QByteArray &bytes);

    ReceivePane &m_pane;
    bool m_dragging = false;
};

/*
 * Lets a handler inspect and drop characters before a widget receives them. filter() installs an
 * event filter, which turns each key press into a single char through characterOf and passes it to
 * the handler by reference. A 0 means two things: from characterOf, that the key types nothing and
 * goes straight to the widget; from the handler, that the key is swallowed.
 */
#include "ui/KeyPress.h"

#include "datapath/Gbk.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace KeyPress {
namespace {

class Filter : public QObject {
public:
    // The widget becomes the filter's parent and deletes it, so filter() need not keep the
    // pointer.
    Filter(QWidget *widget, std::function<void(char &)> handler)
        : QObject(widget), m_handler(std::move(handler))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter belongs to the window's default button before any key filter sees it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
        char c = characterOf(key);
        if (c == 0)
            return false;
        m_handler(c);
        // Returning true stops the event. A handler's change to another character has no effect,
        // since the widget still receives the original event.
        return c == 0;
    }

private:
    std::function<void(char &)> m_handler;
};

} // namespace

char characterOf(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Ctrl+A gives 1 and Ctrl+V gives 22. This comes before the text is read, so the result does
    // not depend on what the platform puts there.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A &&
        event->key() <= Qt::Key_Z)
        return char(event->key() - Qt::Key_A + 1);
    const QString text = event->text();
    if (text.isEmpty() || !text[0].isPrint())
        return 0;
    if (text[0].unicode() < 0x80)
        return char(text[0].unicode());
    // A character outside ASCII arrives as the first byte of its code-page form.
    const QByteArray bytes = Gbk::encode(text);
    // Where char is signed, a byte from 0x80 up is negative, so it fails range tests such as '0'
    // to '9'.
    return bytes.isEmpty() ? 0 : bytes[0];
}

void filter(QWidget *widget, std::function<void(char &)> handler)
{
    new Filter(widget, std::move(handler));
}

} // namespace KeyPress

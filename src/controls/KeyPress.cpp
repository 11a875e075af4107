#include "controls/KeyPress.h"

#include "bytes/Gbk.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace KeyPress {
namespace {

class Filter : public QObject {
public:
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
        // Enter belongs to the window's default button and Tab to the focus chain
        // before any key filter sees them.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
        }
        // An edit also takes text typed with Alt, so that counts as typed here.
        QByteArray typed = bytesOf(key);
        if (typed.isEmpty())
            typed = Gbk::encode(key->text());
        char c = typed.isEmpty() ? 0 : typed[0];
        if (c == 0)
            return false;
        m_handler(c);
        return c == 0;
    }

private:
    std::function<void(char &)> m_handler;
};

} // namespace

QByteArray bytesOf(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & (Qt::AltModifier | Qt::MetaModifier);
    const QString text = event->text();
    // Printable text is typed text; AltGr arrives as Ctrl+Alt on some systems.
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F &&
        ctrl == alt) {
        if (text.size() == 1 && text.at(0).unicode() < 0x80)
            return QByteArray(1, char(text.at(0).unicode()));
        return Gbk::encode(text);
    }
    if (alt)
        return QByteArray(); // menu accelerators and window keys
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QByteArray(1, ctrl ? 10 : 13);
    case Qt::Key_Backspace:
        return QByteArray(1, ctrl ? 127 : 8);
    case Qt::Key_Tab:
        return ctrl ? QByteArray() : QByteArray(1, 9);
    case Qt::Key_Escape:
        return QByteArray(1, 27);
    default:
        break;
    }
    if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QByteArray(1, char(key - Qt::Key_A + 1));
    if (ctrl && key >= Qt::Key_BracketLeft && key <= Qt::Key_Underscore) // [ \ ] ^ _
        return QByteArray(1, char(key - Qt::Key_BracketLeft + 27));
    return QByteArray();
}

void filter(QWidget *widget, std::function<void(char &)> handler)
{
    new Filter(widget, std::move(handler));
}

} // namespace KeyPress

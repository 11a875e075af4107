#include "controls/KeyPress.h"

#include "bytes/Gbk.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace KeyPress {
namespace {

// The bytes of the characters a key press types into an edit: bytesOf, or the
// printable text an edit also takes with Alt. Keys without a character (Delete,
// arrows) type nothing, whatever text the platform gives them.
QByteArray typedInto(const QKeyEvent *key)
{
    QByteArray typed = bytesOf(key);
    if (!typed.isEmpty())
        return typed;
    const QString text = key->text();
    for (QChar ch : text) {
        if (!ch.isPrint())
            return QByteArray();
    }
    return Gbk::encode(text);
}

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
        if (event->type() == QEvent::KeyPress)
            return dropsKey(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::InputMethod)
            filterCommit(static_cast<QInputMethodEvent *>(event));
        return false;
    }

private:
    // True when the handler drops a byte of the typed character.
    bool drops(const QByteArray &bytes) const
    {
        for (char b : bytes) {
            char c = b;
            m_handler(c);
            if (c == 0)
                return true;
        }
        return false;
    }

    bool dropsKey(const QKeyEvent *key) const
    {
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
        return drops(typedInto(key));
    }

    // An input method's commit is typed text too: each of its characters passes the
    // handler as if typed alone. The composition shown meanwhile is not text yet.
    void filterCommit(QInputMethodEvent *event) const
    {
        const QString commit = event->commitString();
        if (commit.isEmpty())
            return;
        QString kept;
        for (qsizetype i = 0; i < commit.size(); ++i) {
            const qsizetype n = commit.at(i).isHighSurrogate() && i + 1 < commit.size() ? 2 : 1;
            const QStringView ch = QStringView(commit).mid(i, n);
            if (!drops(Gbk::encode(ch)))
                kept += ch;
            i += n - 1;
        }
        if (kept != commit)
            event->setCommitString(kept, event->replacementStart(), event->replacementLength());
    }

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

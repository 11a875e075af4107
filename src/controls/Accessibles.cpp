/*
 * Gives Qt's accessibility layer its own description of plain buttons and of bare top-level
 * widgets. install() registers factory(), which Qt calls with a class name and an object; it
 * answers with a new interface, or with null to leave the object to others. ButtonAccessible keeps
 * no state of its own but asks the button at each call, and its actions end in a click posted to
 * the event loop.
 */
#include "controls/Accessibles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// The search goes on behind the character that moved into the gap, so the second "&" of a pair
// survives: "&Save && close" becomes "Save & close".
QString withoutMnemonics(QString text)
{
    // "&&" stands for a literal "&", a lone "&" marks the mnemonic.
    for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0 && i < text.size();
         i = text.indexOf(QLatin1Char('&'), i + 1))
        text.remove(i, 1);
    return text;
}

// A check box, radio button, push button or tool button whose every action is a click.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton *button) : QAccessibleWidget(button, roleOf(button))
    {
        // Chosen once, from what the button is when the interface is made; role() and state()
        // follow later changes.
        addControllingSignal(button->isCheckable() ? QStringLiteral("toggled(bool)")
                                                   : QStringLiteral("clicked()"));
    }

    QAccessible::Role role() const override { return roleOf(button()); }

    QString text(QAccessible::Text t) const override
    {
        QString s;
        if (t == QAccessible::Name) {
            s = widget()->accessibleName();
            if (s.isEmpty())
                s = withoutMnemonics(button()->text());
        }
        // An accessible name set on the widget wins, then the button's label; with neither, and
        // for other kinds of text, Qt's answer is used.
        return s.isEmpty() ? QAccessibleWidget::text(t) : s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton *b = button();
        s.checkable = b->isCheckable();
        s.checked = b->isChecked();
        // isChecked() has two values and cannot express the third state of a box, so that is
        // reported separately.
        if (const auto *box = qobject_cast<const QCheckBox *>(b))
            s.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        s.pressed = b->isDown();
        if (const auto *push = qobject_cast<const QPushButton *>(b))
            s.defaultButton = push->isDefault();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button offers no click, in line with doAction(), which ignores one.
        if (widget()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    // Press and toggle both come down to a click, whichever of them actionNames() listed. The
    // button is the timer's context, so a click still waiting is dropped if the button is
    // destroyed first.
    void doAction(const QString &action) override
    {
        if (action != pressAction() && action != toggleAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!widget()->isEnabled())
            return;
        // Queued: the caller (an assistive tool across the bus) gets its answer before
        // a handler opens a modal box and its nested loop.
        QTimer::singleShot(0, button(), &QAbstractButton::click);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction() && !button()->shortcut().isEmpty())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return {};
    }

private:
    // The cast holds because the constructor takes nothing but a QAbstractButton.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    // Static, since the constructor needs it before the base class exists. An auto-exclusive
    // checkable button counts as a radio button, whatever its class.
    static QAccessible::Role roleOf(const QAbstractButton *b)
    {
        if (!b->isCheckable())
            return QAccessible::Button;
        return b->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
};

bool hasMenu(QObject *object)
{
    if (auto *push = qobject_cast<QPushButton *>(object))
        return push->menu();
    if (auto *tool = qobject_cast<QToolButton *>(object))
        return tool->menu();
    return false;
}

// Qt tries the names of the base classes in turn, so a class derived from QPushButton arrives here
// under that name too. Qt takes ownership of the interface returned.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Buttons with a menu keep Qt's interface, which opens the menu.
    if ((className == QLatin1String("QCheckBox") || className == QLatin1String("QRadioButton") ||
         className == QLatin1String("QPushButton") || className == QLatin1String("QToolButton")) &&
        !hasMenu(object))
        return new ButtonAccessible(static_cast<QAbstractButton *>(widget));
    // Reached only when no class below QWidget has an interface of its own.
    if (className == QLatin1String("QWidget") && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

namespace Accessibles {

void install()
{
    // A static local is initialized once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Accessibles

/*
 * Puts states and texts into controls from code so that handlers wired to user signals can run
 * too, and stores each widget's hint in a dynamic property that stays readable while the tool tip
 * is off.
 */
#include "controls/Assign.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QVariant>

namespace Assign {

void checked(QAbstractButton *box, bool value)
{
    box->setChecked(value);
    // setChecked emits toggled, and only on a change, so clicked has to be emitted by hand.
    emit box->clicked(value);
}

void radio(QRadioButton *button, bool value)
{
    if (!value) {
        // An auto-exclusive button refuses to be unchecked directly.
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(exclusive);
        return;
    }
    if (button->isChecked())
        return;
    button->setChecked(true);
    emit button->clicked(true);
}

void text(QLineEdit *edit, const QString &value)
{
    // Setting an equal text would still move the cursor and clear the undo history.
    if (edit->text() != value)
        edit->setText(value);
}

void hint(QWidget *widget, const QString &text, bool shown)
{
    widget->setProperty("hint", text);
    widget->setToolTip(shown ? text : QString());
}

QString hintOf(const QWidget *widget)
{
    return widget->property("hint").toString();
}

} // namespace Assign

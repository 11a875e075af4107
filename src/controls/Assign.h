#pragma once

#include <QString>

class QAbstractButton;
class QLineEdit;
class QRadioButton;
class QWidget;

// Assignments from code with the consequences the handlers rely on; Qt itself
// only signals real changes.
namespace Assign {

// Runs the box's click handler (its clicked signal) even when the state is unchanged.
void checked(QAbstractButton *box, bool checked);
// Runs the click handler only when the button becomes set; unsetting clears it alone.
void radio(QRadioButton *button, bool checked);
// The change handler runs only when the text differs (textChanged does exactly that).
void text(QLineEdit *edit, const QString &text);

// A hint is kept in the "hint" property; it is shown as a tool tip only when on.
void hint(QWidget *widget, const QString &text, bool shown);
QString hintOf(const QWidget *widget);

} // namespace Assign

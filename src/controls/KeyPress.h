#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace KeyPress {

// The bytes a key press types, as a classic text box's character messages give
// them: printable text in the code page, Enter 13 (Ctrl+Enter 10), Backspace 8,
// Tab 9, Escape 27, Ctrl+letter its control code; empty for keys that type nothing
// (arrows, Delete, Alt combinations).
QByteArray bytesOf(const QKeyEvent *event);

// Runs `handler` for each character typed into `widget`; a handler that sets the
// character to 0 drops it before the widget sees it.
void filter(QWidget *widget, std::function<void(char &)> handler);

} // namespace KeyPress

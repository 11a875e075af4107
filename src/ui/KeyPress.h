#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace KeyPress {

// The character a key press types, as a classic key-press event gives it:
// printable characters, Enter 13, Backspace 8, Ctrl+letter its control code;
// 0 for keys that type nothing (arrows, Delete...).
char characterOf(const QKeyEvent *event);

// Runs `handler` for each character typed into `widget`; a handler that sets the
// character to 0 drops it before the widget sees it.
void filter(QWidget *widget, std::function<void(char &)> handler);

} // namespace KeyPress

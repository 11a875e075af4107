#pragma once

class QWidget;

// The window z-order: a top-level window kept above all others, or not.
namespace WindowOrder {

// Changes only the z-order: the window stays shown, where it is and as large as it
// is. A window not yet created takes the mode when it is.
void setTopmost(QWidget *window, bool topmost);
bool isTopmost(const QWidget *window);

} // namespace WindowOrder

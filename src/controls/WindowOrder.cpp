#include "controls/WindowOrder.h"

#include <QWidget>
#include <QWindow>

namespace WindowOrder {

void setTopmost(QWidget *window, bool topmost)
{
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    // QWidget::setWindowFlags would destroy and re-create a shown window, which
    // hides it and lets the window manager place it anew; the platform window
    // takes the flag in place (a z-order change on Windows, the "above" state on X11).
    window->overrideWindowFlags(flags);
    if (QWindow *handle = window->windowHandle())
        handle->setFlags(flags);
}

bool isTopmost(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle())
        return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace WindowOrder

#include "ui/WindowGeometry.h"

#include "controls/TitledPanel.h"

#include <QCoreApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

namespace {

bool laidOut(const QSplitter *s)
{
    return s->isVisible() && s->height() > 0;
}

// Puts the second pane of a vertical splitter at `top` in the splitter's parent.
void applyTop(QSplitter *s, int top)
{
    const int total = s->height() - s->handleWidth();
    // Any stored number, however far out, lands inside the splitter.
    const qint64 wanted = qint64(top) - s->y() - s->handleWidth();
    const int first = int(qBound(qint64(0), wanted, qint64(total)));
    s->setSizes({first, total - first});
}

} // namespace

int WindowGeometry::width() const
{
    return m_form->width();
}

int WindowGeometry::height() const
{
    return m_form->height();
}

void WindowGeometry::setWidth(int w)
{
    m_form->resize(qMax(minimumUsable().width(), qMin(w, largest().width())), m_form->height());
}

void WindowGeometry::setHeight(int h)
{
    m_form->resize(m_form->width(), qMax(minimumUsable().height(), qMin(h, largest().height())));
}

QSize WindowGeometry::minimumUsable() const
{
    // The form may be dragged smaller (its layout sets no constraint); a stored size
    // may not, or a bad number gives a window that never shows. At this size the
    // binding column, a row of each receive pane, the send area, the bottom panel and
    // the status bar all still show.
    return QSize(400, 300);
}

QSize WindowGeometry::largest() const
{
    const QScreen *screen = m_form->screen();
    return screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

int WindowGeometry::receiveUDPTop() const
{
    if (m_pendingReceiveUDPTop)
        return *m_pendingReceiveUDPTop;
    // Side by side the pane's top is 0, which stacked would leave the TCP pane no
    // room: the top is then the one of the stacked arrangement that btnArray gives.
    if (m_c.spReceive->orientation() == Qt::Horizontal)
        return m_c.pnReceive->height() - m_c.pnReceive->height() / 2;
    return m_c.pnReceiveUDP->mapTo(m_c.pnReceive, QPoint(0, 0)).y();
}

void WindowGeometry::setReceiveUDPTop(int top)
{
    m_pendingReceiveUDPTop = top;
    applyPending();
}

int WindowGeometry::bottomTop() const
{
    if (m_pendingBottomTop)
        return *m_pendingBottomTop;
    return m_c.pnBottom->mapTo(m_form, QPoint(0, 0)).y();
}

void WindowGeometry::setBottomTop(int top)
{
    m_pendingBottomTop = top;
    applyPending();
}

void WindowGeometry::setLaidOut()
{
    m_laidOut = true;
    applyPending();
}

void WindowGeometry::applyPending()
{
    // Most calls come from resizes with nothing left to apply.
    if (!m_laidOut || (!m_pendingBottomTop && !m_pendingReceiveUDPTop))
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The outer splitter first: it decides the height of the receive area.
    if (m_pendingBottomTop && laidOut(m_c.spBottomTop)) {
        applyTop(m_c.spBottomTop, *m_pendingBottomTop);
        m_pendingBottomTop.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (m_pendingReceiveUDPTop && laidOut(m_c.spReceive) && !m_pendingBottomTop) {
        applyTop(m_c.spReceive, *m_pendingReceiveUDPTop);
        m_pendingReceiveUDPTop.reset();
    }
}

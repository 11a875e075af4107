/*
 * Switches the window's layout between its arrangements and keeps it on top or not. The current
 * state is not stored in a field: btnList and btnArray hold it in their captions and btnDesktop in
 * its hint, so each handler reads the text, acts, and writes the text for the next click. Code
 * that changes such a layout elsewhere must change the text as well, as epSendListClose does.
 */
#include "ui/LayoutToggles.h"

#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/TitledPanel.h"
#include "controls/WindowOrder.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

namespace {

// A small window: a frame with a title bar; kept on top it carries a pin.
QIcon windowGlyph(bool pinned)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(Qt::white);
    p.drawRect(1, 3, 13, 11);
    p.fillRect(2, 4, 12, 3, QColor(0, 0, 128));
    if (pinned) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(192, 0, 0), 1.5));
        p.drawLine(QPointF(8, 8), QPointF(8, 13));
        p.setBrush(QColor(192, 0, 0));
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    }
    return QIcon(pixmap);
}

} // namespace

LayoutToggles::LayoutToggles(const Controls &c, QWidget *form, QObject *parent)
    : QObject(parent), m_c(c), m_form(form), m_imglDesktop{windowGlyph(true), windowGlyph(false)}
{
    // Matches a normal window. The hint must read kNormalWindow by the first click, or that click
    // will not put the window on top.
    m_c.btnDesktop->setIcon(m_imglDesktop[1]);
}

// The caption names the next step, and three clicks make a round: kHideLeft hides the column,
// kExpandLeft brings it back with the settings open, kListLeft rolls the settings up to leave room
// for the list. An unknown caption does nothing.
void LayoutToggles::btnListClick()
{
    const QString caption = m_c.btnList->text();
    if (caption == Captions::kHideLeft) {
        m_c.pnLeft->hide();
        m_c.pnIOSetting->setRolled(true);
        m_c.btnList->setText(Captions::kExpandLeft);
    } else if (caption == Captions::kExpandLeft) {
        // The list's own close button may have hidden it, so showing pnLeft alone would not bring
        // it back.
        m_c.epSendList->show();
        m_c.pnIOSetting->setRolled(true);
        m_c.pnSetting->setRolled(false);
        m_c.pnLeft->show();
        m_c.btnList->setText(Captions::kListLeft);
    } else if (caption == Captions::kListLeft) {
        m_c.pnLeft->show();
        m_c.pnIOSetting->setRolled(true);
        m_c.pnSetting->setRolled(true);
        m_c.btnList->setText(Captions::kHideLeft);
    }
}

// Ends in the same state as the hide step of btnListClick, so the next click on btnList expands
// the column.
void LayoutToggles::epSendListClose()
{
    // The panel's close button has hidden the panel itself.
    m_c.pnLeft->hide();
    m_c.pnIOSetting->setRolled(true);
    m_c.btnList->setText(Captions::kExpandLeft);
}

void LayoutToggles::pnSettingDblClick()
{
    m_c.pnSetting->setRolled(!m_c.pnSetting->isRolled());
}

void LayoutToggles::pnIOSettingDblClick()
{
    m_c.pnIOSetting->setRolled(!m_c.pnIOSetting->isRolled());
}

void LayoutToggles::btnArrayClick()
{
    if (m_c.btnArray->text() == Captions::kTwoColumns) {
        m_c.spReceive->setOrientation(Qt::Horizontal);
        // Must follow setOrientation, because halveReceive measures along the orientation it
        // finds.
        halveReceive();
        m_c.btnArray->setText(Captions::kTwoRows);
    } else {
        m_c.spReceive->setOrientation(Qt::Vertical);
        halveReceive();
        m_c.btnArray->setText(Captions::kTwoColumns);
    }
}

// With pnReceive and the splitter both 400 pixels wide and a handle of 2, half is 200 and room is
// 398, so the TCP pane gets 198 and the UDP pane 200.
void LayoutToggles::halveReceive()
{
    const bool sideBySide = m_c.spReceive->orientation() == Qt::Horizontal;
    const int half = (sideBySide ? m_c.pnReceive->width() : m_c.pnReceive->height()) / 2;
    const int room = (sideBySide ? m_c.spReceive->width() : m_c.spReceive->height()) -
                     m_c.spReceive->handleWidth();
    // The half is taken once; afterwards the UDP pane keeps its pixels on resizes
    // (its stretch factor is 0) and the splitter can be dragged as usual.
    m_c.spReceive->setSizes({room - half, half});
}

void LayoutToggles::btnDesktopClick()
{
    // The hint names the present mode, so a click on a window marked normal makes it topmost; a
    // different hint makes it normal.
    const bool topmost = Assign::hintOf(m_c.btnDesktop) == Captions::kNormalWindow;
    WindowOrder::setTopmost(m_form, topmost);
    m_c.btnDesktop->setIcon(m_imglDesktop[topmost ? 0 : 1]);
    Assign::hint(m_c.btnDesktop, topmost ? Captions::kTopmostWindow : Captions::kNormalWindow,
                 true);
}

void LayoutToggles::btnCloseClick()
{
    // Goes through the window's usual close handling, which can still refuse.
    m_form->close();
}

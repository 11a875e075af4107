/*
 * Shows the binding state on the window's controls. ShowBoundState locks the address edits and the
 * role buttons and builds the title and status from their texts; ShowUnboundState unlocks them and
 * puts the neutral texts back. The caption both write on btnActivate is what BindingPanel reads to
 * choose between binding and unbinding, so it must change together with the rest. showDisconnected
 * replaces the status text alone.
 */
#include "ui/BoundStateView.h"

#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/Shape.h"
#include "controls/TitledPanel.h"
#include "net/Binding.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QColor kLime(0, 255, 0);
const QColor kGrey(128, 128, 128);
const QString kServerCaption = Captions::kCaption + QStringLiteral("——TCP服务器模式");
const QString kClientCaption = Captions::kCaption + QStringLiteral("——TCP客户端模式");
} // namespace

void BoundStateView::ShowBoundState()
{
    // The role buttons are locked too, because their click handlers empty the client list and swap
    // the panels.
    for (QWidget *w :
         {static_cast<QWidget *>(m_c.edtUDPPort), static_cast<QWidget *>(m_c.edtUDPRemoteIP),
          static_cast<QWidget *>(m_c.edtUDPRemotePort), static_cast<QWidget *>(m_c.rbServer),
          static_cast<QWidget *>(m_c.rbClient), static_cast<QWidget *>(m_c.edtRemoteIP),
          static_cast<QWidget *>(m_c.edtPort)})
        w->setEnabled(false);
    m_c.btnActivate->setText(Captions::kBound);
    m_c.shBinding->setPenColor(kLime);
    m_c.shBindingIn->setPenColor(kLime);
    m_c.shBindingIn->setBrushColor(kLime);

    const QString udp = QStringLiteral("(UDP端口)") + m_c.edtUDPPort->text();
    const QString destination = QStringLiteral("(UDP目的地)") + m_c.edtUDPRemoteIP->text() +
                                QLatin1Char(':') + m_c.edtUDPRemotePort->text();
    if (m_c.rbServer->isChecked()) {
        const QString title =
            QStringLiteral("(TCP端口)") + m_c.edtPort->text() + QStringLiteral("<->") + udp;
        m_c.pnSetting->setTitle(title);
        m_c.pnStatus->setText(title + destination);
        setCaption(kServerCaption);
    }
    if (m_c.rbClient->isChecked()) {
        const QString title = QStringLiteral("(远程TCP) ") + m_c.edtRemoteIP->text() +
                              QLatin1Char(':') + m_c.edtPort->text() + QStringLiteral("<->") + udp;
        m_c.pnSetting->setTitle(title);
        m_c.pnStatus->setText(title + destination);
        setCaption(kClientCaption);
    }
    // Rolling the panel up hides the edits, but the title just set still shows the addresses.
    m_c.pnSetting->setRolled(true);
    // Comes last because the hint is a copy of the status text set above.
    Assign::hint(m_c.pnStatus, m_c.pnStatus->text(), true);
}

// The panel is not unrolled here: it stays as ShowBoundState or the user left it.
void BoundStateView::ShowUnboundState()
{
    for (QWidget *w :
         {static_cast<QWidget *>(m_c.edtUDPPort), static_cast<QWidget *>(m_c.edtUDPRemoteIP),
          static_cast<QWidget *>(m_c.edtUDPRemotePort), static_cast<QWidget *>(m_c.rbServer),
          static_cast<QWidget *>(m_c.rbClient)})
        w->setEnabled(true);
    // The remote address is left out of the loop because it depends on the role: a server has no
    // use for it, so it stays disabled there, as in BindingPanel's role handlers.
    if (m_c.rbServer->isChecked())
        m_c.edtRemoteIP->setEnabled(false);
    if (m_c.rbClient->isChecked())
        m_c.edtRemoteIP->setEnabled(true);
    m_c.edtPort->setEnabled(true);
    m_c.btnActivate->setText(Captions::kUnbound);
    m_c.shBinding->setPenColor(Qt::black);
    m_c.shBindingIn->setPenColor(kGrey);
    m_c.shBindingIn->setBrushColor(kGrey);
    m_c.pnSetting->setTitle(Captions::kUnboundTitle);
    m_c.pnStatus->setText(Captions::kWaiting);
    setCaption(Captions::kCaption);
    // Taken after the status text is set, so the hint follows the new text and not the bound one.
    Assign::hint(m_c.pnStatus, m_c.pnStatus->text(), false);
}

void BoundStateView::showDisconnected()
{
    // The hint, lamps, title and button caption keep their values until one of the two state
    // methods runs.
    m_c.pnStatus->setText(Binding::kDisconnected);
}

void BoundStateView::setCaption(const QString &caption)
{
    // Qt's platform windows add " — " and the application's display name to every
    // title that does not end with it, message boxes included. Every title ends with
    // an empty name, so each frame reads its own title; the taskbar shows the
    // window's, which is the caption. What names the program elsewhere (the
    // accessible application, the window class) is the application name.
    QGuiApplication::setApplicationDisplayName(QString());
    m_form->setWindowTitle(caption);
}

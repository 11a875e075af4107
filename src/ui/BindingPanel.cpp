/*
 * Turns clicks and key presses on the binding controls into calls on the binding and changes to
 * what the panel shows. The bind button checks the input, saves the settings and then binds or
 * unbinds, while the role handlers swap the server and client panels. No state is kept here: the
 * role is read from the radio buttons and the bound state from the button's caption.
 */
#include "ui/BindingPanel.h"

#include "controls/Captions.h"
#include "net/Binding.h"
#include "platform/Alerts.h"
#include "settings/SettingsStore.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

BindingPanel::BindingPanel(const Controls &c, Binding &binding, Alerts &alerts,
                           SettingsStore &store, std::function<int()> copyNumber, QObject *parent)
    : QObject(parent), m_c(c), m_binding(binding), m_alerts(alerts), m_store(store),
      m_copyNumber(std::move(copyNumber))
{
}

void BindingPanel::btnActivateClick()
{
    if (m_c.rbClient->isChecked() && m_c.edtRemoteIP->text().isEmpty()) {
        m_alerts.information(QStringLiteral("请填写远程IP"));
        m_c.edtRemoteIP->setFocus();
        return;
    }
    if (m_c.edtPort->text().isEmpty()) {
        m_alerts.information(QStringLiteral("请填写端口号"));
        m_c.edtPort->setFocus();
        return;
    }
    // BoundStateView writes this caption on each change of state, so it doubles as the flag; a
    // text other than kUnbound leads to unbind().
    if (m_c.btnActivate->text() == Captions::kUnbound) {
        // The settings are saved before bind() runs, so they are stored whatever the bind leads
        // to.
        m_store.SaveBindingSettings(m_copyNumber());
        m_binding.bind();
    } else {
        m_binding.unbind();
    }
}

void BindingPanel::rbServerClick()
{
    m_binding.emptyClients();
    m_c.edtRemoteIP->setEnabled(false);
    m_c.pnClientIO->hide();
    m_c.pnServerIO->show();
    m_c.pnConnectionList->show();
}

void BindingPanel::rbClientClick()
{
    m_binding.emptyClients();
    m_c.edtRemoteIP->setEnabled(true);
    m_c.pnServerIO->hide();
    m_c.pnClientIO->show();
    m_c.pnConnectionList->hide();
}

void BindingPanel::pnIOSettingChangeRollState()
{
    // The role is read again here rather than remembered; with neither button checked, both panels
    // stay as they are.
    if (m_c.rbServer->isChecked()) {
        m_c.pnClientIO->hide();
        m_c.pnServerIO->show();
    }
    if (m_c.rbClient->isChecked()) {
        m_c.pnServerIO->hide();
        m_c.pnClientIO->show();
    }
}

void BindingPanel::edtRemoteIPKeyPress(char &key)
{
    // Code 8 is Backspace, let through so that typed text can be erased. '7' passes unchanged,
    // while 'a' becomes 0, which drops it.
    if (!((key >= '0' && key <= '9') || key == '.' || key == 8))
        key = 0;
}

void BindingPanel::edtUDPPortKeyPress(char &key)
{
    if (!((key >= '0' && key <= '9') || key == 8))
        key = 0;
}

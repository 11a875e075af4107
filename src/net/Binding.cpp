#include "net/Binding.h"

#include "net/ClientTable.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

Binding::Binding(const MainControls &c, ClientTable &table, QObject *parent)
    : QObject(parent), m_c(c), m_table(table)
{
}

void Binding::emptyClients()
{
    m_c.lbTCPClient->clear();
    m_table.Empty();
}

void Binding::rbServerClick()
{
    emptyClients();
    m_c.edtRemoteIP->setEnabled(false);
    m_c.pnClientIO->hide();
    m_c.pnServerIO->show();
    m_c.pnConnectionList->show();
}

void Binding::rbClientClick()
{
    emptyClients();
    m_c.edtRemoteIP->setEnabled(true);
    m_c.pnServerIO->hide();
    m_c.pnClientIO->show();
    m_c.pnConnectionList->hide();
}

void Binding::pnIOSettingChangeRollState()
{
    if (m_c.rbServer->isChecked()) {
        m_c.pnClientIO->hide();
        m_c.pnServerIO->show();
    }
    if (m_c.rbClient->isChecked()) {
        m_c.pnServerIO->hide();
        m_c.pnClientIO->show();
    }
}

void Binding::edtRemoteIPKeyPress(char &key)
{
    if (!((key >= '0' && key <= '9') || key == '.' || key == 8))
        key = 0;
}

void Binding::edtUDPPortKeyPress(char &key)
{
    if (!((key >= '0' && key <= '9') || key == 8))
        key = 0;
}

#include "ui/WindowOptions.h"

#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/CheckGroup.h"
#include "controls/RadioGroup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

Role WindowOptions::role() const
{
    return m_c.rbServer->isChecked() ? Role::Server : Role::Client;
}

InboundTcp WindowOptions::inboundTcp() const
{
    return m_c.rgInboundTCP->selected<InboundTcp>();
}

InboundUdp WindowOptions::inboundUdp() const
{
    return m_c.rgInboundUDP->selected<InboundUdp>();
}

bool WindowOptions::clientIO(ClientIO item) const
{
    return m_c.cgClientIO->isChecked(item);
}

bool WindowOptions::displayStopped() const
{
    return m_c.btnStopDisplay->text() != Captions::kShowing;
}

bool WindowOptions::autoClear() const
{
    return m_c.cbAutoClear->isChecked();
}

bool WindowOptions::hexDisplay() const
{
    return m_c.cbHexDisplay->isChecked();
}

QString WindowOptions::udpRemoteHost() const
{
    return m_c.edtUDPRemoteIP->text();
}

QString WindowOptions::udpRemotePort() const
{
    return m_c.edtUDPRemotePort->text();
}

QString WindowOptions::remoteHost() const
{
    return m_c.edtRemoteIP->text();
}

QString WindowOptions::tcpPort() const
{
    return m_c.edtPort->text();
}

QString WindowOptions::udpPort() const
{
    return m_c.edtUDPPort->text();
}

void WindowOptions::setUdpPort(const QString &text)
{
    Assign::text(m_c.edtUDPPort, text);
}

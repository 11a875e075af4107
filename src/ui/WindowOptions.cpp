/*
 * Reads the options out of the window's controls on demand and keeps no copy of them. settings()
 * gathers the networking part into one BridgeSettings, and follow() pushes that whole struct to
 * the bridge at once and again on each change, while one signal comes back to fill the UDP port.
 */
#include "ui/WindowOptions.h"

#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/CheckGroup.h"
#include "controls/RadioGroup.h"
#include "datapath/Bridge.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// An unchecked rbServer means client, so the state of rbClient is never consulted.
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

// The button's caption is itself the state: text other than kShowing counts as stopped, so a new
// caption for the button changes this answer.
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

// Addresses and ports are passed on as the text typed, without parsing, so an empty or half-typed
// port gets through too.
BridgeSettings WindowOptions::settings() const
{
    BridgeSettings s;
    s.role = role();
    s.inboundTcp = inboundTcp();
    s.inboundUdp = inboundUdp();
    s.noForwardToTcp = clientIO(ClientIO::NoForwardToTcp);
    s.noForwardToUdp = clientIO(ClientIO::NoForwardToUdp);
    s.remoteHost = m_c.edtRemoteIP->text();
    s.tcpPort = m_c.edtPort->text();
    s.udpPort = m_c.edtUDPPort->text();
    s.udpRemoteHost = m_c.edtUDPRemoteIP->text();
    s.udpRemotePort = m_c.edtUDPRemotePort->text();
    return s;
}

void WindowOptions::follow(Bridge &bridge)
{
    // Connected before the handlers are: a handler that reaches the bridge finds the
    // value its control now shows.
    const auto send = [this, &bridge] { bridge.setSettings(settings()); };
    // toggled also fires when code changes the button, which clicked would not. With the bridge as
    // context, these connections end when it is destroyed.
    QObject::connect(m_c.rbServer, &QRadioButton::toggled, &bridge, send);
    QObject::connect(m_c.rgInboundTCP, &RadioGroup::changed, &bridge, send);
    QObject::connect(m_c.rgInboundUDP, &RadioGroup::changed, &bridge, send);
    QObject::connect(m_c.cgClientIO, &CheckGroup::changed, &bridge, send);
    for (QLineEdit *edit :
         {m_c.edtRemoteIP, m_c.edtPort, m_c.edtUDPPort, m_c.edtUDPRemoteIP, m_c.edtUDPRemotePort})
        QObject::connect(edit, &QLineEdit::textChanged, &bridge, send);
    QLineEdit *udpPort = m_c.edtUDPPort;
    QObject::connect(&bridge, &Bridge::udpPortFilled, udpPort,
                     [udpPort](const QString &text) { Assign::text(udpPort, text); });
    // Without this first call the bridge would not get the controls' present values until one of
    // them changed.
    send();
}

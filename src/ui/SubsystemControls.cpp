#include "ui/SubsystemControls.h"

// Members in the order each struct declares them.
namespace SubsystemControls {

namespace {
BindingEdits bindingEdits(const MainControls &c)
{
    return {c.rbServer,   c.rbClient,       c.edtRemoteIP,     c.edtPort,
            c.edtUDPPort, c.edtUDPRemoteIP, c.edtUDPRemotePort};
}
} // namespace

Binding::Controls binding(const MainControls &c)
{
    return {bindingEdits(c), c.btnActivate, c.shBinding,  c.shBindingIn, c.pnSetting,
            c.pnStatus,      c.lbTCPClient, c.pnServerIO, c.pnClientIO,  c.pnConnectionList};
}

ServerClients::Controls serverClients(const MainControls &c)
{
    return {c.lbTCPClient, c.miDisconnect, c.miSelectConnect};
}

Outlet::Controls outlet(const MainControls &c)
{
    return {c.lbTCPClient, c.edtUDPRemoteIP, c.edtUDPRemotePort, c.lbTX, c.lbUDPTX};
}

SendEngine::Controls sendEngine(const MainControls &c)
{
    return {c.btnActivate, c.rbServer,    c.rbClient,     c.mmSendData,
            c.cbSendHex,   c.cbBroadcast, c.rgSendOption, c.lbTCPClient};
}

RelayEngine::Controls relayEngine(const MainControls &c)
{
    return {c.rbServer,     c.rbClient,  c.lbTCPClient,  c.rgInboundTCP,   c.rgInboundUDP,
            c.cgClientIO,   c.mmReceive, c.mmReceiveUDP, c.btnStopDisplay, c.cbAutoClear,
            c.cbHexDisplay, c.lbRX,      c.lbUDPRX};
}

ReceiveBar::Controls receiveBar(const MainControls &c)
{
    return {c.mmReceive, c.mmReceiveUDP, c.cbHexDisplay, c.btnStopDisplay};
}

SendList::Controls sendList(const MainControls &c)
{
    return {c.cb, c.edt, c.mmSendData, c.cbSendHex, c.cbCycleSend};
}

TimedSend::Controls timedSend(const MainControls &c)
{
    return {c.cbCycleSend, c.edtCycleTimer, c.cbAutoSend, c.edtTimer,
            c.cbSendHex,   c.btnSendData,   c.btnSendFile};
}

SettingsFields::Controls settingsFields(const MainControls &c)
{
    // By name: a control in the wrong member would store its value under another's name.
    SettingsFields::Controls s;
    static_cast<BindingEdits &>(s) = bindingEdits(c);
    s.cb = c.cb;
    s.edt = c.edt;
    s.rgSendOption = c.rgSendOption;
    s.cgClientIO = c.cgClientIO;
    s.rgInboundUDP = c.rgInboundUDP;
    s.rgInboundTCP = c.rgInboundTCP;
    s.cbAutoClear = c.cbAutoClear;
    s.cbHexDisplay = c.cbHexDisplay;
    return s;
}

WindowGeometry::Controls windowGeometry(const MainControls &c)
{
    return {c.pnReceive, c.pnReceiveUDP, c.pnBottom, c.spBottomTop, c.spReceive};
}

FileSend::Controls fileSend(const MainControls &c)
{
    return {c.feFileName,   c.mmSendData,  c.cbHexDisplay, c.cbSendHex,   c.rgSendOption,
            c.mmReceiveUDP, c.cbCycleSend, c.cbAutoSend,   c.btnSendFile, c.btnSendData};
}

LayoutToggles::Controls layoutToggles(const MainControls &c)
{
    return {c.pnLeft,    c.pnSetting, c.epSendList, c.pnIOSetting, c.pnReceive,
            c.spReceive, c.btnArray,  c.btnDesktop, c.btnList};
}

EditMenus::Controls editMenus(const MainControls &c)
{
    return {c.mmReceive, c.mmReceiveUDP, c.mmSendData, c.miPasteSend};
}

} // namespace SubsystemControls

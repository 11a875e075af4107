#include "ui/SubsystemControls.h"

namespace SubsystemControls {

Binding::Controls binding(const MainControls &c)
{
    Binding::Controls b;
    b.rbServer = c.rbServer;
    b.rbClient = c.rbClient;
    b.edtRemoteIP = c.edtRemoteIP;
    b.edtPort = c.edtPort;
    b.edtUDPPort = c.edtUDPPort;
    b.edtUDPRemoteIP = c.edtUDPRemoteIP;
    b.edtUDPRemotePort = c.edtUDPRemotePort;
    b.btnActivate = c.btnActivate;
    b.shBinding = c.shBinding;
    b.shBindingIn = c.shBindingIn;
    b.pnSetting = c.pnSetting;
    b.pnStatus = c.pnStatus;
    b.lbTCPClient = c.lbTCPClient;
    b.pnServerIO = c.pnServerIO;
    b.pnClientIO = c.pnClientIO;
    b.pnConnectionList = c.pnConnectionList;
    return b;
}

ServerClients::Controls serverClients(const MainControls &c)
{
    ServerClients::Controls s;
    s.lbTCPClient = c.lbTCPClient;
    s.miDisconnect = c.miDisconnect;
    s.miSelectConnect = c.miSelectConnect;
    return s;
}

Outlet::Controls outlet(const MainControls &c)
{
    Outlet::Controls o;
    o.lbTCPClient = c.lbTCPClient;
    o.edtUDPRemoteIP = c.edtUDPRemoteIP;
    o.edtUDPRemotePort = c.edtUDPRemotePort;
    o.lbTX = c.lbTX;
    o.lbUDPTX = c.lbUDPTX;
    return o;
}

SendEngine::Controls sendEngine(const MainControls &c)
{
    SendEngine::Controls s;
    s.btnActivate = c.btnActivate;
    s.rbServer = c.rbServer;
    s.rbClient = c.rbClient;
    s.mmSendData = c.mmSendData;
    s.cbSendHex = c.cbSendHex;
    s.cbBroadcast = c.cbBroadcast;
    s.rgSendOption = c.rgSendOption;
    s.lbTCPClient = c.lbTCPClient;
    return s;
}

RelayEngine::Controls relayEngine(const MainControls &c)
{
    RelayEngine::Controls r;
    r.rbServer = c.rbServer;
    r.rbClient = c.rbClient;
    r.lbTCPClient = c.lbTCPClient;
    r.rgInboundTCP = c.rgInboundTCP;
    r.rgInboundUDP = c.rgInboundUDP;
    r.cgClientIO = c.cgClientIO;
    r.mmReceive = c.mmReceive;
    r.mmReceiveUDP = c.mmReceiveUDP;
    r.btnStopDisplay = c.btnStopDisplay;
    r.cbAutoClear = c.cbAutoClear;
    r.cbHexDisplay = c.cbHexDisplay;
    r.lbRX = c.lbRX;
    r.lbUDPRX = c.lbUDPRX;
    return r;
}

ReceiveBar::Controls receiveBar(const MainControls &c)
{
    ReceiveBar::Controls r;
    r.mmReceive = c.mmReceive;
    r.mmReceiveUDP = c.mmReceiveUDP;
    r.cbHexDisplay = c.cbHexDisplay;
    r.btnStopDisplay = c.btnStopDisplay;
    return r;
}

SendList::Controls sendList(const MainControls &c)
{
    SendList::Controls s;
    s.cb = c.cb;
    s.edt = c.edt;
    return s;
}

TimedSend::Controls timedSend(const MainControls &c)
{
    TimedSend::Controls t;
    t.cbCycleSend = c.cbCycleSend;
    t.edtCycleTimer = c.edtCycleTimer;
    t.cbAutoSend = c.cbAutoSend;
    t.edtTimer = c.edtTimer;
    t.btnSendData = c.btnSendData;
    t.btnSendFile = c.btnSendFile;
    return t;
}

SettingsStore::Controls settingsStore(const MainControls &c)
{
    SettingsStore::Controls s;
    s.rbServer = c.rbServer;
    s.rbClient = c.rbClient;
    s.edtRemoteIP = c.edtRemoteIP;
    s.edtPort = c.edtPort;
    s.edtUDPPort = c.edtUDPPort;
    s.edtUDPRemoteIP = c.edtUDPRemoteIP;
    s.edtUDPRemotePort = c.edtUDPRemotePort;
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
    WindowGeometry::Controls w;
    w.pnReceive = c.pnReceive;
    w.pnReceiveUDP = c.pnReceiveUDP;
    w.pnBottom = c.pnBottom;
    w.spBottomTop = c.spBottomTop;
    w.spReceive = c.spReceive;
    return w;
}

} // namespace SubsystemControls

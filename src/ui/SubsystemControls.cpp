/*
 * Copies the window's control pointers into the small Controls structs that its subsystems are
 * built with. The functions share one pattern: make an empty struct s, take members from c by
 * name, return s by value. Several structs point at the same widgets, so a change one subsystem
 * makes to a control is seen by the others that hold it. The copy is made at the time of the call,
 * so c must be filled by buildMainControls first; later changes to its members do not reach a
 * struct already returned.
 */
#include "ui/SubsystemControls.h"

// A member takes the window's control of the same name, so no two can be swapped.
#define TAKE(member) s.member = c.member

namespace SubsystemControls {

namespace {
// Takes the struct by reference as a BindingEdits, so it fills just that part of a larger Controls
// struct. A control added here reaches both callers, boundStateView and settingsFields.
void takeBindingEdits(BindingEdits &s, const MainControls &c)
{
    TAKE(rbServer);
    TAKE(rbClient);
    TAKE(edtRemoteIP);
    TAKE(edtPort);
    TAKE(edtUDPPort);
    TAKE(edtUDPRemoteIP);
    TAKE(edtUDPRemotePort);
}
} // namespace

// There is no rbClient here because WindowOptions reads the role from rbServer alone. A member
// missed in this list would stay null and be dereferenced by the getters or by follow().
WindowOptions::Controls windowOptions(const MainControls &c)
{
    WindowOptions::Controls s;
    TAKE(rbServer);
    TAKE(rgInboundTCP);
    TAKE(rgInboundUDP);
    TAKE(cgClientIO);
    TAKE(btnStopDisplay);
    TAKE(cbAutoClear);
    TAKE(cbHexDisplay);
    TAKE(edtRemoteIP);
    TAKE(edtPort);
    TAKE(edtUDPPort);
    TAKE(edtUDPRemoteIP);
    TAKE(edtUDPRemotePort);
    return s;
}

BoundStateView::Controls boundStateView(const MainControls &c)
{
    BoundStateView::Controls s;
    // Covers the role buttons and the address and port fields; the lines below add what this
    // struct has beyond them.
    takeBindingEdits(s, c);
    TAKE(btnActivate);
    TAKE(shBinding);
    TAKE(shBindingIn);
    TAKE(pnSetting);
    TAKE(pnStatus);
    return s;
}

BindingPanel::Controls bindingPanel(const MainControls &c)
{
    BindingPanel::Controls s;
    TAKE(rbServer);
    TAKE(rbClient);
    TAKE(edtRemoteIP);
    TAKE(edtPort);
    TAKE(btnActivate);
    TAKE(pnServerIO);
    TAKE(pnClientIO);
    TAKE(pnConnectionList);
    return s;
}

PaneDisplay::Controls paneDisplay(const MainControls &c)
{
    PaneDisplay::Controls s;
    TAKE(mmReceive);
    TAKE(mmReceiveUDP);
    return s;
}

CounterLabels::Controls counterLabels(const MainControls &c)
{
    CounterLabels::Controls s;
    TAKE(lbRX);
    TAKE(lbTX);
    TAKE(lbUDPRX);
    TAKE(lbUDPTX);
    return s;
}

SendEngine::Controls sendEngine(const MainControls &c)
{
    SendEngine::Controls s;
    TAKE(btnActivate);
    TAKE(rbServer);
    TAKE(rbClient);
    TAKE(mmSendData);
    TAKE(cbSendHex);
    TAKE(cbBroadcast);
    TAKE(rgSendOption);
    TAKE(lbTCPClient);
    return s;
}

ReceiveBar::Controls receiveBar(const MainControls &c)
{
    ReceiveBar::Controls s;
    TAKE(mmReceive);
    TAKE(mmReceiveUDP);
    TAKE(cbHexDisplay);
    TAKE(btnStopDisplay);
    return s;
}

// cb and edt are the whole sets of entry controls, not single widgets: entry k is at index k - 1.
// cbCycleSend is the same check box that timedSend and fileSend hand out.
SendList::Controls sendList(const MainControls &c)
{
    SendList::Controls s;
    TAKE(cb);
    TAKE(edt);
    TAKE(mmSendData);
    TAKE(cbSendHex);
    TAKE(cbCycleSend);
    return s;
}

TimedSend::Controls timedSend(const MainControls &c)
{
    TimedSend::Controls s;
    TAKE(cbCycleSend);
    TAKE(edtCycleTimer);
    TAKE(cbAutoSend);
    TAKE(edtTimer);
    TAKE(cbSendHex);
    TAKE(btnSendData);
    TAKE(btnSendFile);
    return s;
}

SettingsFields::Controls settingsFields(const MainControls &c)
{
    SettingsFields::Controls s;
    takeBindingEdits(s, c);
    TAKE(cb);
    TAKE(edt);
    TAKE(rgSendOption);
    TAKE(cgClientIO);
    TAKE(rgInboundUDP);
    TAKE(rgInboundTCP);
    TAKE(cbAutoClear);
    TAKE(cbHexDisplay);
    return s;
}

// Both splitters are needed: applyPending moves spBottomTop first and spReceive after it, as the
// first sets the height the second has to share out.
WindowGeometry::Controls windowGeometry(const MainControls &c)
{
    WindowGeometry::Controls s;
    TAKE(pnReceive);
    TAKE(pnReceiveUDP);
    TAKE(pnBottom);
    TAKE(spBottomTop);
    TAKE(spReceive);
    return s;
}

FileSend::Controls fileSend(const MainControls &c)
{
    FileSend::Controls s;
    TAKE(feFileName);
    TAKE(mmSendData);
    TAKE(cbHexDisplay);
    TAKE(cbSendHex);
    TAKE(rgSendOption);
    TAKE(mmReceiveUDP);
    TAKE(cbCycleSend);
    TAKE(cbAutoSend);
    TAKE(btnSendFile);
    TAKE(btnSendData);
    return s;
}

// pnReceive and spReceive are shared with WindowGeometry, which reads the orientation of spReceive
// to tell stacked panes from panes side by side.
LayoutToggles::Controls layoutToggles(const MainControls &c)
{
    LayoutToggles::Controls s;
    TAKE(pnLeft);
    TAKE(pnSetting);
    TAKE(epSendList);
    TAKE(pnIOSetting);
    TAKE(pnReceive);
    TAKE(spReceive);
    TAKE(btnArray);
    TAKE(btnDesktop);
    TAKE(btnList);
    return s;
}

EditMenus::Controls editMenus(const MainControls &c)
{
    EditMenus::Controls s;
    TAKE(mmReceive);
    TAKE(mmReceiveUDP);
    TAKE(mmSendData);
    TAKE(miPasteSend);
    TAKE(lbTCPClient);
    TAKE(miDisconnect);
    TAKE(miSelectConnect);
    return s;
}

} // namespace SubsystemControls

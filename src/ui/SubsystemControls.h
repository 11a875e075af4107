#pragma once

#include "controls/MainControls.h"
#include "datapath/Outlet.h"
#include "datapath/ReceiveBar.h"
#include "datapath/RelayEngine.h"
#include "datapath/SendEngine.h"
#include "filesend/FileSend.h"
#include "net/Binding.h"
#include "net/ServerClients.h"
#include "sending/SendList.h"
#include "sending/TimedSend.h"
#include "ui/EditMenus.h"
#include "ui/LayoutToggles.h"
#include "ui/SettingsFields.h"
#include "ui/WindowGeometry.h"

// Each subsystem gets the window's controls it touches, and no others.
namespace SubsystemControls {

Binding::Controls binding(const MainControls &c);
ServerClients::Controls serverClients(const MainControls &c);
Outlet::Controls outlet(const MainControls &c);
SendEngine::Controls sendEngine(const MainControls &c);
RelayEngine::Controls relayEngine(const MainControls &c);
ReceiveBar::Controls receiveBar(const MainControls &c);
SendList::Controls sendList(const MainControls &c);
TimedSend::Controls timedSend(const MainControls &c);
SettingsFields::Controls settingsFields(const MainControls &c);
WindowGeometry::Controls windowGeometry(const MainControls &c);
FileSend::Controls fileSend(const MainControls &c);
LayoutToggles::Controls layoutToggles(const MainControls &c);
EditMenus::Controls editMenus(const MainControls &c);

} // namespace SubsystemControls

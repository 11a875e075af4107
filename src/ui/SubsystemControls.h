/*
 * Declares one function for each subsystem that needs controls, turning the full MainControls into
 * that subsystem's own Controls struct. TfrmMain calls them in its constructor, after the controls
 * are built, and passes each result straight to the subsystem's constructor.
 */
#pragma once

#include "controls/MainControls.h"
#include "filesend/FileSend.h"
#include "sending/SendEngine.h"
#include "sending/SendList.h"
#include "sending/TimedSend.h"
#include "ui/BindingPanel.h"
#include "ui/BoundStateView.h"
#include "ui/CounterLabels.h"
#include "ui/EditMenus.h"
#include "ui/LayoutToggles.h"
#include "ui/PaneDisplay.h"
#include "ui/ReceiveBar.h"
#include "ui/SettingsFields.h"
#include "ui/WindowGeometry.h"
#include "ui/WindowOptions.h"

// Each room gets the window's controls it touches, and no others, each by its name.
namespace SubsystemControls {

// Here and below, the result holds pointers to widgets it does not own, so it is usable only while
// the window's controls live.
WindowOptions::Controls windowOptions(const MainControls &c);
BoundStateView::Controls boundStateView(const MainControls &c);
BindingPanel::Controls bindingPanel(const MainControls &c);
PaneDisplay::Controls paneDisplay(const MainControls &c);
CounterLabels::Controls counterLabels(const MainControls &c);
SendEngine::Controls sendEngine(const MainControls &c);
ReceiveBar::Controls receiveBar(const MainControls &c);
SendList::Controls sendList(const MainControls &c);
TimedSend::Controls timedSend(const MainControls &c);
SettingsFields::Controls settingsFields(const MainControls &c);
WindowGeometry::Controls windowGeometry(const MainControls &c);
FileSend::Controls fileSend(const MainControls &c);
LayoutToggles::Controls layoutToggles(const MainControls &c);
EditMenus::Controls editMenus(const MainControls &c);

} // namespace SubsystemControls

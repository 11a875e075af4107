#pragma once

#include "controls/MainControls.h"

class QWidget;

// Creates every control of the main window in `form` with its inventory name,
// place, docking and design-time state. Start texts are set by StartTexts.
void buildMainControls(QWidget *form, MainControls &c);

// Gives the controls whose inventory place is too narrow for their start texts at
// the window's font the room they need, keeping each edit over the gap it covers.
void fitTextsToFont(MainControls &c);

#pragma once

#include "controls/MainControls.h"

// The captions, items, texts and hints that the window shows after start.
void setStartTexts(MainControls &c);

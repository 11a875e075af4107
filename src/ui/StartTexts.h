#pragma once

#include "controls/MainControls.h"

class QWidget;

// The captions, items, texts and hints that the window shows after start.
void setStartTexts(QWidget *form, MainControls &c);

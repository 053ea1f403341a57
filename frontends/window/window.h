#pragma once
// The window front end: the surface in an SDL2 window.
#include <memory>

#include "console/display.h"

// Null when no window can be opened (no display, or none that shows).
std::unique_ptr<Display> makeWindowDisplay();
// A desktop session to open a window on (not over SSH, say).
bool windowAvailable();

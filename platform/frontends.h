#pragma once
// The front ends: each shows the console and delivers its keys.
#include <memory>

#include "console/display.h"

std::unique_ptr<Display> makeBatchDisplay();
std::unique_ptr<Display> makeTerminalDisplay();
// Null when no window can be opened (no display, or none that shows).
std::unique_ptr<Display> makeWindowDisplay();
// A desktop session to open a window on (not over SSH, say).
bool windowAvailable();

#pragma once
// The front ends: each shows the console and delivers its keys.
#include <memory>

#include "console/display.h"

std::unique_ptr<Display> makeBatchDisplay();
std::unique_ptr<Display> makeTerminalDisplay();
// Null when no window can be opened (no SDL2 built in, or no display).
std::unique_ptr<Display> makeWindowDisplay();
bool windowAvailable();

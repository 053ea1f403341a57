#pragma once
// The terminal front end: the console's cells in 24-bit colour, keys from the
// terminal in raw mode.
#include <memory>

#include "console/display.h"

std::unique_ptr<Display> makeTerminalDisplay();

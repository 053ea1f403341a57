#pragma once
// The terminal front end: the console's cells in 24-bit colour, keys from the
// terminal in raw mode.
#include <memory>

#include "console/display.h"

// Keys come from standard input, the screen goes to `output`: standard
// output, or the controlling terminal when standard output is redirected.
std::unique_ptr<Display> makeTerminalDisplay(int output);

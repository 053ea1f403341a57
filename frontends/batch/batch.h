#pragma once
// The batch front end: no display; keystrokes are the bytes of standard input.
#include <memory>

#include "console/display.h"

std::unique_ptr<Display> makeBatchDisplay();

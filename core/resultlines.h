#pragma once
// The result screen's three lines, which nuclivo calc writes as text too.
#include <array>
#include <vector>

#include "core/decayrecord.h"
#include "core/printitems.h"

// Rows 10, 13 and 14 from column 10 on the screen.
std::array<std::vector<PrintEntry>, 3> resultLines(const DecayRecord& result);

#pragma once
#include <array>
#include <optional>
#include <vector>

#include "console/console.h"
#include "sessionlog/sessionlog.h"

// One calculation as the result screen shows it and the log keeps it: the
// given record with its remaining activity by the decay law. None when a
// step of the law leaves the single range (as a starting activity or a
// half-life of 0 makes it); the result screen then says "Overflow" and
// nothing is logged.
std::optional<DecayRecord> decayResult(DecayRecord calculation);
// The result screen's three lines (rows 10, 13 and 14 from column 10).
std::array<std::vector<PrintEntry>, 3> resultLines(const DecayRecord& result);

// The main menu's D: one calculation dialogue.
void runDecaySession(Console& console, SessionLog& log);

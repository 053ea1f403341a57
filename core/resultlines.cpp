/*
 * Lays one decay record out as rows of print items, leaving position and output to the caller.
 */
#include "core/resultlines.h"

std::array<std::vector<PrintEntry>, 3> resultLines(const DecayRecord& result) {
    using enum PrintSeparator;
    // The order matters: showResult places these by index and puts the overflow message over the
    // last one.
    return {{{{"Half-life", Adjacent},
              {result.halfLifeDays, Adjacent},
              {"   Original", Adjacent},
              {result.startingActivity, Adjacent},
              {result.unitsText, Adjacent},
              {"   Decay time", Adjacent},
              {result.decayDays, Adjacent},
              {"days", EndOfLine}},
             {{"Starting activity", Adjacent}, {result.startingActivity, Adjacent}, {result.unitsText, EndOfLine}},
             {{"Activity remaining", Adjacent}, {result.remainingActivity, Adjacent}, {result.unitsText, EndOfLine}}}};
}

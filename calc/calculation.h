#pragma once
// The values of nuclivo calc as the screens take them: numbers by the number
// prompt's rules, half-lives by the isotope keys, and the days of a table.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/decayrecord.h"

// A value read from a text, or what is wrong with the text.
struct Reading {
    float value = 0;
    std::string problem;  // "" when read
};

// The longest input a message echoes whole.
constexpr std::size_t MaxQuotedLength = 40;
// An input as a message echoes it: in quotes, cut after MaxQuotedLength
// bytes with "...".
std::string echoed(std::string_view text);

// A number as the number prompt reads the line; the problem says what
// the prompt refuses.
Reading readNumberText(const std::string& text);
// A starting activity: a number, and not negative (the screen asks again).
Reading readActivityText(const std::string& text);
// The half-life of an isotope's key or name.
Reading readIsotopeText(const std::string& text);

// The longest unit: the longest line the prompt takes.
constexpr std::size_t MaxUnitLength = 255;
// The most rows a table may have.
constexpr std::size_t MaxTableRows = 1000000;

// The days of a table: 0, step, 2 step, ... toward the period (each the
// product rounded to single), then the period itself. The step is above 0;
// empty when the rows would be more than MaxTableRows.
std::vector<float> tableDays(float periodDays, float stepDays);

// Why a calculation has no result when its inputs allow one: a step of the
// law beyond the single range, where the screen says Overflow.
extern const char* const NoResult;
// The calculation by the screens' decay law, or none with the problem: a
// half-life or an activity of 0, or NoResult.
std::optional<DecayRecord> calculateDecay(const DecayRecord& calculation, std::string& problem);

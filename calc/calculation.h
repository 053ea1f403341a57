#pragma once
// The values of nuclivo calc as the screens take them: numbers by the number
// prompt's rules, half-lives by the isotope keys, and the days of a table.
#include <cstddef>
#include <string>
#include <vector>

// A value read from a text, or what is wrong with the text.
struct Reading {
    float value = 0;
    std::string problem;  // "" when read
};

// A number as the number prompt reads the line; the problem gives the
// prompt's answer.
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

// Why a calculation has no result, as the screen then shows none.
extern const char* const NoResult;

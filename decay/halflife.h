#pragma once
#include <optional>
#include <string_view>

struct Console;

// The isotope table; leaves halfLifeDays unchanged on Q.
void selectHalfLife(Console& console, float& halfLifeDays);
void askUserDefinedHalfLife(Console& console, float& halfLifeDays);
// The half-life a key of the isotope table gives (H, P, S, C, I, either
// case), also found by the isotope's name as the table shows it (3-H, 32-P,
// ..., any case); none for any other text.
std::optional<float> isotopeHalfLife(std::string_view keyOrName);

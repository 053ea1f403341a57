/*
 * Looks a half-life up by scanning the table in order, comparing the text with each key and name,
 * case ignored.
 */
#include "core/isotopes.h"

#include <algorithm>
#include <cctype>

namespace {
bool sameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // A negative char would be undefined behaviour in toupper, hence the casts.
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}
}  // namespace

std::optional<float> isotopeHalfLife(std::string_view keyOrName) {
    for (const Isotope& isotope : Isotopes)
        if (sameLetters(keyOrName, std::string_view(&isotope.key, 1)) || sameLetters(keyOrName, isotope.name))
            return isotope.halfLifeDays;
    return std::nullopt;
}

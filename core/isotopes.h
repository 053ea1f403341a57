#pragma once
// The isotope table's five keys, their isotopes and half-lives.
#include <array>
#include <optional>
#include <string_view>

struct Isotope {
    char key;
    std::string_view name;  // as the table shows it
    float halfLifeDays;
};

inline constexpr std::array<Isotope, 5> Isotopes{{
    {'H', "3-H", 4526.0f},
    {'P', "32-P", 14.3f},
    {'S', "35-S", 87.4f},
    {'C', "51-Cr", 28.0f},
    {'I', "125-I", 60.0f},
}};

// The half-life a key of the isotope table gives (H, P, S, C, I, either
// case), also found by the isotope's name (3-H, 32-P, ..., any case); none
// for any other text.
std::optional<float> isotopeHalfLife(std::string_view keyOrName);

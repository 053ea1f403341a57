#pragma once
// The two roads inside numbertext.cpp, each way: the exact one on big
// integers, and the quick one, which must give the same result wherever it
// answers. Declared here for the test that holds the quick road to the
// exact one.
#include <cstdint>
#include <optional>
#include <string>

// A positive single's decimal digits as its text shows them: the value
// rounded to 16 digits, then to 7, without trailing zeros; the text's value
// is 0.digits times 10 to the power exponent.
struct ScreenDigits {
    std::string digits;
    int exponent = 0;
    bool operator==(const ScreenDigits&) const = default;
};
// The text's road is the quick one, for every value: the exact one, the
// digits of a big integer, is the reference it is held to.
ScreenDigits exactScreenDigits(float magnitude);
ScreenDigits quickScreenDigits(float magnitude);

// digits * 10^power rounded to a 64-bit significand, then to the nearest double.
double exactScaledProduct(std::uint64_t digits, int power);
// None unless long double is x87's extended format and |power| <= 27.
std::optional<double> quickScaledProduct(std::uint64_t digits, int power);

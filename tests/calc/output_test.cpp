// The numbers calc writes: the shortest decimal that reads back, as
// std::to_chars gives it, whichever road the writing takes.
#include "calc/output.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace {

template <typename Number>
std::string toChars(Number value) {
    char text[64];
    const bool beyondIntegers = std::abs(value) >= (sizeof(Number) == 4 ? 0x1p24 : 0x1p53);
    const auto written = beyondIntegers ? std::to_chars(text, text + sizeof text, value, std::chars_format::scientific)
                                        : std::to_chars(text, text + sizeof text, value);
    return {text, written.ptr};
}

TEST(LawNumbers, AreTheShortestTextsToCharsGives) {
    for (const double value : {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               7.0,
                               10.0,
                               100.0,
                               365.0,
                               1000.0,
                               10000.0,
                               36500.0,
                               1e5,
                               123456.0,
                               1e6,
                               1234567.0,
                               1e15,
                               999999999999999.0,
                               0x1p53 - 1,
                               0x1p53,
                               0x1p24 - 1,
                               0x1p24,
                               0.5,
                               1.468218e-07,
                               91.72022001375252,
                               -333.0,
                               1e-300,
                               5e-324,
                               3.5048790425e11}) {
        EXPECT_EQ(lawNumber(value, Law::Exact), toChars(value)) << value;
        EXPECT_EQ(lawNumber(value, Law::Screens), toChars(static_cast<float>(value))) << value;
    }
}

}  // namespace

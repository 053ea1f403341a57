// The text of a single-precision number.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "core/numbertext.h"

namespace {

struct FormatCase {
    float value;
    const char* text;
};

const FormatCase formatCases[] = {
    {0.0f, " 0"},
    {-0.0f, " 0"},
    {1.0f, " 1"},
    {-1.0f, "-1"},
    {0.5f, " .5"},
    {-0.5f, "-.5"},
    {14.3f, " 14.3"},
    {4526.0f, " 4526"},
    {1234567.0f, " 1234567"},
    {12345678.0f, " 1.234568E+07"},
    {10000000.0f, " 1E+07"},
    {0.0000001f, " .0000001"},
    {0.00000015f, " 1.5E-07"},
    {0.1234567f, " .1234567"},
    {0.01234567f, " 1.234567E-02"},
    {1.0f / 3.0f, " .3333333"},
    {2.0f / 3.0f, " .6666667"},
    {12345.678f, " 12345.68"},
    {-98765.43f, "-98765.43"},
    {0.01f, " .01"},  // 0.00999999977648258209228515625
    {FLT_MAX, " 3.402823E+38"},
    {0x1p-149f, " 1.401298E-45"},
    // The edges of the fixed form.
    {99999.99f, " 99999.99"},
    {999999.9f, " 999999.9"},
    {9999999.0f, " 9999999"},
    {10000001.0f, " 1E+07"},
    {10000002.0f, " 1E+07"},
    {10000008.0f, " 1.000001E+07"},
    {0.001f, " .001"},
    {0.0001234f, " .0001234"},
    {0.00001234f, " 1.234E-05"},
    {-1234.5f, "-1234.5"},
    {100.0f, " 100"},
    {1e20f, " 1E+20"},
    // An exact eighth digit of 5 rounds up, even where that makes the
    // seventh digit odd; 4 is cut.
    {1234568.5f, " 1234569"},
    {1234567.5f, " 1234568"},
    {1234567.25f, " 1234567"},
    // Digits 9999999 and an eighth of 5 or more: the carry runs through all
    // seven, in either form and across the edge between them.
    {1e-20f, " 1E-20"},             // 9.99999968e-21
    {0x1.0c6f7ap-20f, " .000001"},  // 9.99999997e-07
    {0x1.5798eep-27f, " 1E-08"},    // 9.99999994e-09
    {0x1.74876ep+36f, " 1E+11"},    // 99999997952
    {0x1.2ced32p+126f, " 1E+38"},   // 9.99999968e+37
    {0x1.1039d4p-123f, " 1E-37"},   // 9.99999991e-38
    // 0.99999994039535522: its eighth digit is 4, so it is cut.
    {0x1.fffffep-1f, " .9999999"},
    // Subnormal and smallest normal values.
    {0x1p-148f, " 2.802597E-45"},
    {0x1.fffffcp-127f, " 1.175494E-38"},
    {FLT_MIN, " 1.175494E-38"},
    {-0x1p-149f, "-1.401298E-45"},
};

TEST(FormatNumber, WritesTheTableOfValues) {
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatNumber(c.value), c.text);
    }
}

// The screens' text is the same without the blank that stands for a plus sign.
TEST(ScreenNumber, DropsOnlyThePlusSignsBlank) {
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        EXPECT_EQ(screenNumber(c.value), text[0] == ' ' ? text.substr(1) : text);
    }
}

// Digits and sign checked loosely; the exact digits are the table's business.
void expectWellFormed(float value, const std::string& text) {
    ASSERT_GE(text.size(), 2u);
    ASSERT_LE(text.size(), 13u);
    EXPECT_EQ(text[0], value < 0 ? '-' : ' ');
    int digits = 0;
    for (std::size_t i = 1; i < text.size() && text[i] != 'E'; ++i) {
        digits += text[i] >= '0' && text[i] <= '9';
    }
    EXPECT_LE(digits, 7);
    EXPECT_NE(text.back(), '.');
}

// Any finite single: the text reads back as a value that writes the same
// text, and lies within half a unit of its seventh digit from the value.
TEST(FormatNumber, ReadsBackToTheSameSevenDigits) {
    std::mt19937 random(20240607);
    std::uniform_real_distribution<float> ordinary(-2e7f, 2e7f);
    for (int i = 0; i < 200000; ++i) {
        float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (i % 4 == 0) value = ordinary(random);
        if (!std::isfinite(value)) continue;
        std::string text = formatNumber(value);
        SCOPED_TRACE(text);
        expectWellFormed(value, text);
        float reread = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(formatNumber(reread), text);
        double written = std::strtod(text.c_str(), nullptr);
        EXPECT_LE(std::fabs(written - value), 5e-7 * std::fabs(written) * (1 + 1e-9));
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

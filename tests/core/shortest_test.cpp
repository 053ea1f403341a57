// writeShortest against std::to_chars, character for character: singles and
// doubles, the plain form and the scientific one.
#include "core/shortest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/sanitizer.h"

namespace {

// Under the sanitizers every sample is this many times sparser.
constexpr unsigned Sparser = AddressSanitized ? 4 : 1;

template <typename Value>
std::string shortest(Value value, bool scientific) {
    char text[32];  // the room the header asks for, no more: AddressSanitizer sees a write past it
    return {text, writeShortest(text, value, scientific)};
}

template <typename Value>
std::string libraryText(Value value, bool scientific) {
    char text[64];
    const auto result = scientific ? std::to_chars(text, text + sizeof text, value, std::chars_format::scientific)
                                   : std::to_chars(text, text + sizeof text, value);
    return {text, result.ptr};
}

// Both forms of `value` as to_chars writes them; stops the test at the first
// difference.
template <typename Value>
void expectLibraryText(Value value) {
    for (const bool scientific : {false, true})
        ASSERT_EQ(shortest(value, scientific), libraryText(value, scientific))
            << std::hexfloat << value << (scientific ? " (scientific)" : " (plain)");
}

void expectLibraryTextOfSingle(std::uint32_t bits) { expectLibraryText(std::bit_cast<float>(bits)); }
void expectLibraryTextOfDouble(std::uint64_t bits) { expectLibraryText(std::bit_cast<double>(bits)); }

// The layouts, written out: which form wins (fixed on a tie), the point's
// place, the exponent's digits, signs, zeros, the values that are not
// numbers, and whole numbers past the significand written exactly.
TEST(WriteShortest, LaysOutEachFormAsToChars) {
    struct Case {
        double value;
        std::string_view plain, scientific;
    };
    const Case cases[] = {
        {0, "0", "0e+00"},
        {-0.0, "-0", "-0e+00"},
        {1, "1", "1e+00"},
        {365, "365", "3.65e+02"},
        {0.5, "0.5", "5e-01"},
        {-2.75, "-2.75", "-2.75e+00"},
        {0.001, "0.001", "1e-03"},
        {0.0001, "1e-04", "1e-04"},
        {0.00012, "0.00012", "1.2e-04"},
        {12345.678, "12345.678", "1.2345678e+04"},
        {1.468218e-07, "1.468218e-07", "1.468218e-07"},
        {1.2567279e-88, "1.2567279e-88", "1.2567279e-88"},
        {1e20, "1e+20", "1e+20"},
        {10000, "10000", "1e+04"},
        {100000, "1e+05", "1e+05"},
        {1000000, "1e+06", "1e+06"},
        {1.5e6, "1500000", "1.5e+06"},
        {123456789012345678901.0, "123456789012345683968", "1.2345678901234568e+20"},
        {1e100, "1e+100", "1e+100"},
        {5e-324, "5e-324", "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf", "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan", "-nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(shortest(c.value, false), c.plain);
        EXPECT_EQ(shortest(c.value, true), c.scientific);
        EXPECT_EQ(libraryText(c.value, false), c.plain);
        EXPECT_EQ(libraryText(c.value, true), c.scientific);
    }
    EXPECT_EQ(shortest(16777216.0f, false), "16777216");
    EXPECT_EQ(shortest(123456789.0f, false), "123456792");
    EXPECT_EQ(shortest(123456789.0f, true), "1.2345679e+08");
    EXPECT_EQ(shortest(3e10f, false), "3e+10");
    EXPECT_EQ(shortest(0.1f, false), "0.1");
    EXPECT_EQ(shortest(1e-45f, true), "1e-45");
}

// A sample of every single: each 997th bit pattern, both signs.
TEST(WriteShortest, MatchesToCharsForSinglesAcrossTheRange) {
    const std::uint64_t stride = 997 * Sparser;
    for (std::uint64_t bits = 0; bits <= UINT32_MAX; bits += stride)
        ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfSingle(static_cast<std::uint32_t>(bits)));
}

// Every single where the digits or the layout change their way: around 1,
// around each power of ten and each binade's edge, the smallest subnormals,
// and the whole numbers around 2^24, where the exact whole form begins.
TEST(WriteShortest, MatchesToCharsForEverySingleAroundTheEdges) {
    const auto around = [](std::uint32_t middle, std::uint32_t reach) {
        const std::uint32_t first = middle > reach ? middle - reach : 0,
                            last = std::min<std::uint32_t>(middle + reach, 0x7F800000);
        for (std::uint32_t bits = first; bits <= last; ++bits) {
            ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfSingle(bits));
            ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfSingle(bits | 0x80000000));
        }
    };
    around(std::bit_cast<std::uint32_t>(1.0f), 0x20000 / Sparser);
    around(std::bit_cast<std::uint32_t>(16777216.0f), 0x20000 / Sparser);
    around(0, 0x40000 / Sparser);
    for (int e = -45; e <= 38; ++e) {
        float power = 0;
        const std::string text = "1e" + std::to_string(e);
        std::from_chars(text.data(), text.data() + text.size(), power);
        SCOPED_TRACE(text);
        around(std::bit_cast<std::uint32_t>(power), 0x800 / Sparser);
    }
    for (std::uint32_t biased = 1; biased < 0xFF; ++biased) around(biased << 23, 0x40 / Sparser);
    for (const std::uint32_t bits : {0x7FC00000u, 0x7F800001u, 0x7FFFFFFFu, 0x7F800000u}) {
        ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfSingle(bits));
        ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfSingle(bits | 0x80000000));
    }
}

// Random doubles of every exponent, and random whole numbers from 2^53 up,
// written exactly where the fixed form wins.
TEST(WriteShortest, MatchesToCharsForRandomDoubles) {
    std::mt19937_64 sequence{7};  // the same numbers everywhere
    for (unsigned i = 0; i < 3000000 / Sparser; ++i) ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfDouble(sequence()));
    for (unsigned i = 0; i < 300000 / Sparser; ++i) {
        const std::uint64_t significand = sequence() >> 11 | std::uint64_t{1} << 52;
        const int shift = static_cast<int>(sequence() % 30);
        ASSERT_NO_FATAL_FAILURE(expectLibraryText(std::ldexp(static_cast<double>(significand), shift)));
        const std::uint32_t single = static_cast<std::uint32_t>(sequence() >> 40) | 1u << 23;
        ASSERT_NO_FATAL_FAILURE(expectLibraryText(std::ldexp(static_cast<float>(single), shift)));
    }
}

// Every power of two and of ten a double holds, each with its neighbours,
// the whole numbers around 2^53, and the values everyone tries.
TEST(WriteShortest, MatchesToCharsForTheDoublesThatAreEdges) {
    const auto withNeighbours = [](double value) {
        double below = value, above = value;
        for (int step = 0; step < 3; ++step) {
            ASSERT_NO_FATAL_FAILURE(expectLibraryText(below));
            ASSERT_NO_FATAL_FAILURE(expectLibraryText(above));
            ASSERT_NO_FATAL_FAILURE(expectLibraryText(-above));
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
        }
    };
    for (int e = -1074; e <= 1023; ++e) {
        SCOPED_TRACE(e);
        ASSERT_NO_FATAL_FAILURE(withNeighbours(std::ldexp(1.0, e)));
    }
    for (int e = -324; e <= 308; ++e) {
        double power = 0;
        const std::string text = "1e" + std::to_string(e);
        std::from_chars(text.data(), text.data() + text.size(), power);
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(withNeighbours(power));
    }
    for (std::int64_t offset = -2000; offset <= 2000; ++offset)
        ASSERT_NO_FATAL_FAILURE(expectLibraryText(static_cast<double>((std::int64_t{1} << 53) + offset)));
    for (const double value : {0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 5e-324, DBL_MIN, DBL_MAX, DBL_EPSILON,
                               9007199254740991.0, 9007199254740993.0, 1e21, 1e22, 1e23, 123456789012345678.0})
        ASSERT_NO_FATAL_FAILURE(withNeighbours(value));
    for (const std::uint64_t bits :
         {0x7FF8000000000000u, 0x7FF0000000000001u, 0x7FFFFFFFFFFFFFFFu, 0x7FF0000000000000u}) {
        ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfDouble(bits));
        ASSERT_NO_FATAL_FAILURE(expectLibraryTextOfDouble(bits | 0x8000000000000000u));
    }
}

}  // namespace

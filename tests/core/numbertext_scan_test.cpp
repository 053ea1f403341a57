// Reading a number from text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "core/numbertext.h"
#include "system/runerror.h"

namespace {

// The trailing fields have defaults, so a row names only what it expects beyond them: {" -2.5 ",
// -2.5, 5} also demands no type character, neither whole form and no overflow. The text is a
// std::string because some rows hold a NUL.
struct ScanCase {
    std::string text;
    double value;
    // Index one past the last character taken, counted from the start of the text. A trailing
    // blank is left ("5 x" ends at 1) unless a type character follows it ("5 !" ends at 3).
    std::size_t end;
    char typeCharacter = 0;
    // Depends on how the number is written as well as on its value: "1.0" and "1E2" are whole but
    // have a point or an exponent, so they expect false.
    bool wholeForm16 = false;
    bool wholeForm32 = false;
    // Set when the value is past the double range; the value is then DBL_MAX with the text's sign,
    // not infinity.
    bool tooLarge = false;
};

// Expected values written as long double literals and then narrowed: the
// compiler rounds the decimal once to a 64-bit significand, then to double,
// as the scan does.
double viaExtended(long double value) { return static_cast<double>(value); }

// The 18-digit cut can decide the result. "1.0000000000000001111" is cut to 1.00000000000000011,
// which lies less than half a step (about 1.1102e-16) above 1 and so gives 1; with all its digits
// it would round up to the next double.
const ScanCase decimalCases[] = {
    {"1 000", 1000, 5, 0, true, true},
    {" -2.5 ", -2.5, 5},
    {"2.5e3", 2500, 5},
    {"1e39", viaExtended(1e39L), 4},
    {"12abc", 12, 2, 0, true, true},
    {"1.5.3", 1.5, 3},
    {"1,000", 1, 1, 0, true, true},
    {"1e", 1, 2},
    {"1e+", 1, 3},
    {"1 e 3", 1000, 5},
    {"1D2", 100, 3},
    {"1d-2", viaExtended(1e-2L), 4},
    {"- 5", -5, 3, 0, true, true},
    {"+5", 5, 2, 0, true, true},
    {"\r\t\n 7", 7, 5, 0, true, true},
    {".5", 0.5, 2},
    {"07", 7, 2, 0, true, true},
    {"5.", 5, 2},
    {"0.000123", viaExtended(0.000123L), 8},
    // No digits: 0, whatever follows.
    {"", 0, 0},
    {"   ", 0, 3},
    {"abc", 0, 0},
    {".", 0, 1},
    {"..", 0, 2},
    {"..5", 0, 2},
    {"e5", 0, 2},
    {"0e99999", 0, 7},
    // The whole-number ranges.
    {"32767", 32767, 5, 0, true, true},
    {"-32768", -32768, 6, 0, true, true},
    {"32768", 32768, 5, 0, false, true},
    {"-32769", -32769, 6, 0, false, true},
    {"2147483647", 2147483647.0, 10, 0, false, true},
    {"-2147483648", -2147483648.0, 11, 0, false, true},
    {"2147483648", 2147483648.0, 10},
    {"1E2", 100, 3},
    {"1.0", 1, 3},
    // Type characters, with blanks before them in the decimal form.
    {"5!", 5, 2, '!', true, true},
    {"5 !", 5, 3, '!', true, true},
    {"2.5%", 2.5, 4, '%'},
    {"1.5#", 1.5, 4, '#'},
    {"40000&", 40000, 6, '&', false, true},
    {"5 x", 5, 1, 0, true, true},
    // 18 significant digits are kept; leading zeros do not count, later
    // digits count as zeros.
    {"000000000000000000000123456789012345678", viaExtended(123456789012345678.0L), 39},
    {"1234567890123456789012", viaExtended(1234567890123456780000.0L), 22},
    {"1.0000000000000001111", 1.0, 21},
    // Rounded to 64 bits first: correct rounding straight to double would
    // give the next double up, 0.66145002909251216.
    {"0.661450029092512104", viaExtended(0.661450029092512104L), 20},
    {"661450029092512104e-18", viaExtended(0.661450029092512104L), 22},
    // The double range.
    {"1.797693134862315e308", viaExtended(1.797693134862315e308L), 21},
    {"1.7976931348623158e308", DBL_MAX, 22, 0, false, false, true},
    {"-1e309", -DBL_MAX, 6, 0, false, false, true},
    {"1e99999", DBL_MAX, 7, 0, false, false, true},
    {"4.9406564584124654e-324", 0x1p-1074, 23},
    {"2.4703282292062328e-324", 0x1p-1074, 23},
    {"2.4e-324", 0, 8},
    {"1e-99999", 0, 8},
};

// The digits give a bit pattern, read as signed in the smallest width that holds it: FFFF is -1 in
// 16 bits, 10000 needs 32 bits and is 65536, FFFFFFFF is -1 again and so fits the 16-bit form too.
// An "&" suffix forces 32 bits, which makes FFFF 65535.
const ScanCase radixCases[] = {
    {"&H1F", 31, 4, 0, true, true},        {"&h1f", 31, 4, 0, true, true},
    {"&HFFFF", -1, 6, 0, true, true},      {"&HFFFF&", 65535, 7, '&', false, true},
    {"&HFFFF%", -1, 7, '%', true, true},   {"&H8000", -32768, 6, 0, true, true},
    {"&H10000", 65536, 7, 0, false, true}, {"&H7FFFFFFF", 2147483647.0, 10, 0, false, true},
    {"&HFFFFFFFF", -1, 10, 0, true, true}, {"&H-1", -1, 4, 0, true, true},
    {"&o17", 15, 4, 0, true, true},        {"&17", 15, 3, 0, true, true},
    {"&7", 7, 2, 0, true, true},           {"&8", 0, 1, 0, true, true},
    {"&Q1", 0, 1, 0, true, true},          {"&H", 0, 2, 0, true, true},
    {"&H 1", 0, 2, 0, true, true},  // no blanks in this form
    {"&H1F !", 31, 4, 0, true, true},      {"  &H1F", 31, 6, 0, true, true},
};

void expectScan(const ScanCase& c, const NumberScan& scan) {
    // Compared exactly, without a tolerance, since a last-bit rounding difference is what many
    // rows are there to catch.
    EXPECT_EQ(scan.value, c.value);
    // -0.0 == 0.0 holds, so the sign of a zero has to be compared separately.
    EXPECT_EQ(std::signbit(scan.value), std::signbit(c.value));
    EXPECT_EQ(scan.end, c.end);
    EXPECT_EQ(scan.typeCharacter, c.typeCharacter);
    EXPECT_EQ(scan.wholeForm16, c.wholeForm16);
    EXPECT_EQ(scan.wholeForm32, c.wholeForm32);
    EXPECT_EQ(scan.tooLarge, c.tooLarge);
}

TEST(ScanNumber, ReadsTheDecimalForm) {
    for (const ScanCase& c : decimalCases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        expectScan(c, scanNumber(c.text, 0));
    }
}

TEST(ScanNumber, ReadsTheHexadecimalAndOctalForms) {
    for (const ScanCase& c : radixCases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        expectScan(c, scanNumber(c.text, 0));
    }
}

// A NUL inside the text ends the number as the text's end does, in either form.
TEST(ScanNumber, StopsAtANul) {
    using namespace std::string_literals;
    // The s suffix keeps the characters after the NUL, which a plain C string would lose. An octal
    // escape takes at most three digits, so "12\0003" is 1, 2, NUL, 3.
    const ScanCase cases[] = {
        {"12\0003"s, 12, 2, 0, true, true},
        {"1.5\0e3"s, 1.5, 3},
        {"\0007"s, 0, 0},
        {"&H1\0F"s, 1, 3, 0, true, true},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        expectScan(c, scanNumber(c.text, 0));
    }
}

TEST(ScanNumber, AMinusSignMakesZeroNegative) {
    // Zero arises here in three ways: written as 0, from no digits at all, and by underflow in
    // -1e-400.
    for (const char* text : {"-0", "-", "-.", "-0e5", "-1e-400"}) {
        SCOPED_TRACE(text);
        NumberScan scan = scanNumber(text, 0);
        EXPECT_EQ(scan.value, 0);
        EXPECT_TRUE(std::signbit(scan.value));
    }
    // In the decimal form a whole number needs at least one digit, so a lone sign does not count
    // as one.
    EXPECT_TRUE(scanNumber("-0", 0).wholeForm16);
    EXPECT_FALSE(scanNumber("-", 0).wholeForm16);
}

TEST(ScanNumber, StartsAtTheGivenPosition) {
    NumberScan scan = scanNumber("ab 12", 2);
    EXPECT_EQ(scan.value, 12);
    EXPECT_EQ(scan.end, 5u);
    // Starting right at the end of the text is allowed: nothing is read and the end stays at the
    // start position.
    scan = scanNumber("12", 2);
    EXPECT_EQ(scan.value, 0);
    EXPECT_EQ(scan.end, 2u);
}

// Skipped blanks use up the limit, and it counts from the start position. In the first text the 2
// is character 256 and is not read; in the second, 253 blanks and two digits make exactly 255 from
// position 1.
TEST(ScanNumber, ReadsAtMost255Characters) {
    NumberScan scan = scanNumber(std::string(254, ' ') + "12", 0);
    EXPECT_EQ(scan.value, 1);
    EXPECT_EQ(scan.end, 255u);
    scan = scanNumber("x" + std::string(253, ' ') + "12", 1);
    EXPECT_EQ(scan.value, 12);
    EXPECT_EQ(scan.end, 256u);
}

// Any decimal of at most 18 digits: the exact value rounded to a 64-bit
// significand and then to double, which is what the C library's long double
// conversion followed by a narrowing gives.
TEST(ScanNumber, RoundsThroughA64BitSignificand) {
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        // Below 10^18, so at most 18 digits and the scan has nothing to cut.
        std::string text = std::to_string(random() % 1000000000000000000ull);
        text.insert(random() % (text.size() + 1), ".");
        // Exponents run from -340 to 319, past both ends of the double range, so subnormals and
        // underflow to zero come up too.
        text += "e" + std::to_string(static_cast<int>(random() % 660) - 340);
        // The cast is the second rounding. std::strtod would round only once and could differ in
        // the last bit.
        double expected = static_cast<double>(std::strtold(text.c_str(), nullptr));
        // Past the range the narrowing gives infinity where the scan gives DBL_MAX; the table of
        // decimal cases covers that.
        if (std::fabs(expected) >= DBL_MAX) continue;
        SCOPED_TRACE(text);
        EXPECT_EQ(scanNumber(text, 0).value, expected);
        if (::testing::Test::HasFailure()) return;
    }
}

struct ParseCase {
    const char* text;
    double value;
};

// Type characters appear here only where the value fits them, as in "-32768%"; those that do not
// fit raise an error and have their own test.
const ParseCase parseCases[] = {
    {"12", 12},          {" 7", 7},     {"7 ", 7},     {"07", 7},       {"1 2", 12},        {"-1", -1},
    {"+5", 5},           {".5", 0.5},   {"1/", 1},     {"1E", 1},       {"9%", 9},          {"/1", 0},
    {"AB", 0},           {"", 0},       {"&7", 7},     {"&8", 0},       {"&HFFFF&", 65535}, {"40000&", 40000},
    {"-32768%", -32768}, {"1.5#", 1.5}, {"1.5!", 1.5}, {"&HFFFF%", -1},
};

TEST(ParseNumber, ReturnsTheValueAndIgnoresTheRest) {
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNumber(c.text), c.value);
    }
}

// "%" wants the 16-bit whole form and "&" the 32-bit one, so "1e2%" fails although 100 would fit,
// and "2147483648&" fails by one.
TEST(ParseNumber, StopsOnATypeCharacterThatDoesNotFit) {
    for (const char* text : {"1.5%", "2.5%", "1e2%", "40000%", "-32769%", "&H10000%", "1.5&", "2147483648&", "1e2&"}) {
        SCOPED_TRACE(text);
        try {
            parseNumber(text);
            // Reached only when nothing was thrown. It records the failure and lets the loop go on
            // to the next text.
            ADD_FAILURE() << "no failure";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number, 13);
            EXPECT_EQ(error.message, "Type mismatch");
        }
    }
}

}  // namespace

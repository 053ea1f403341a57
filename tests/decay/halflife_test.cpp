/*
 * Types keys into a test console, runs selectHalfLife on it and checks the number it writes
 * through its reference argument and the screen it leaves. The number is compared bit for bit,
 * since later results depend on the exact single. Keys must be typed before the call, because a
 * wait with no key left throws BreakStop. The table test types nothing and uses that throw to stop
 * at the finished drawing.
 */
#include "decay/halflife.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "system/stop.h"
#include "tests/support/testconsole.h"

namespace {

struct KeyCase {
    const char* keys;
    // Raw bits accept one single only, where a decimal comparison could hide rounding. 4526 is
    // 1.10498... x 2^12 and so 0x458d7000; 28 is 0x41e00000 and 60 is 0x42700000.
    std::uint32_t halfLifeBits;
};

// Going through std::string makes googletest print the keys quoted, with Enter and Escape as
// escapes instead of raw control characters.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.keys)); }

class HalfLifeKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HalfLifeKey, HandsBackTheSinglePrecisionConstant) {
    Console console = makeGraphicsConsole();
    typeKeys(console, GetParam().keys);
    float halfLifeDays = 0;
    selectHalfLife(console, halfLifeDays);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(halfLifeDays), GetParam().halfLifeBits) << GetParam().keys;
    // A key left in the queue would answer the next prompt. Ignored keys and the Enter that ends a
    // typed number must be taken too.
    EXPECT_TRUE(console.keys.empty()) << "one key taken per choice";
}

// 14.3 is 0x4164cccd (14.30000019073486328125), 87.4 is 0x42aecccd.
INSTANTIATE_TEST_SUITE_P(Keys, HalfLifeKey,
                         ::testing::Values(KeyCase{"H", 0x458d7000}, KeyCase{"h", 0x458d7000}, KeyCase{"P", 0x4164cccd},
                                           KeyCase{"p", 0x4164cccd}, KeyCase{"S", 0x42aecccd}, KeyCase{"s", 0x42aecccd},
                                           KeyCase{"C", 0x41e00000}, KeyCase{"c", 0x41e00000}, KeyCase{"I", 0x42700000},
                                           KeyCase{"i", 0x42700000},
                                           // Ignored keys first: a letter, Enter, a digit, a cursor key.
                                           KeyCase{"x\r7\x1b[Ap", 0x4164cccd},
                                           // Typed half-lives come back as typed: fractional, negative, zero.
                                           KeyCase{"U2.5\r", 0x40200000}, KeyCase{"u-14.3\r", 0xc164cccd},
                                           KeyCase{"U\r", 0}));

TEST(HalfLifeSelection, QuitLeavesTheCallersValue) {
    for (const char* keys : {"Q", "q"}) {
        Console console = makeGraphicsConsole();
        typeKeys(console, keys);
        // 123 is none of the table's half-lives, so a write on the quit path would show.
        float halfLifeDays = 123;
        selectHalfLife(console, halfLifeDays);
        EXPECT_EQ(halfLifeDays, 123);
    }
}

TEST(HalfLifeSelection, DrawsTheIsotopeTable) {
    Console console = makeGraphicsConsole();
    float halfLifeDays = 0;
    EXPECT_THROW(selectHalfLife(console, halfLifeDays), BreakStop);  // waiting for a key
    // Columns 1 and 80 hold the box's edges.
    auto innerRow = [&](int row) {
        // String index is column minus 1: keeping 79 characters drops column 80, and blanking
        // index 0 hides column 1 without shifting the rest.
        std::string text = rowText(console, row).substr(0, 79);
        text[0] = ' ';
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    // The emission mark in column 50 as '*': its glyph is checked below.
    auto isotopeRow = [&](int row) {
        std::string text = innerRow(row);
        // The row must still reach column 50 after trimming; it does because the emission text
        // follows the mark.
        text[49] = '*';
        return text;
    };
    // Labels at column 10 meet the row texts at column 15, blank in both.
    auto tableRow = [](const std::string& label, const std::string& text) {
        // Nine blanks, a three-character label and two blanks make 14, so the text starts at
        // column 15. The mark, 35 characters into the text, then lands in column 50.
        return std::string(9, ' ') + label + "  " + text;
    };
    EXPECT_EQ(innerRow(8), std::string(29, ' ') + "Half-life Selection");
    EXPECT_EQ(innerRow(10), std::string(18, ' ') + "Isotope     Half-life     Type of Emission");
    EXPECT_EQ(isotopeRow(12), tableRow("(H)", "    3-H        4526 days           * -"));
    EXPECT_EQ(isotopeRow(14), tableRow("(P)", "    32-P       14.3 days           * -"));
    EXPECT_EQ(isotopeRow(16), tableRow("(S)", "    35-S       87.4 days           * -"));
    EXPECT_EQ(isotopeRow(18), tableRow("(C)", "    51-Cr      28.0 days           * k"));
    EXPECT_EQ(isotopeRow(20), tableRow("(I)", "    125-I      60.0 days           * (Elec. capt.)"));
    EXPECT_EQ(innerRow(22), tableRow("(U)", "    User selected Half-life"));
    EXPECT_EQ(innerRow(24), tableRow("(Q)", "    Quit"));
    EXPECT_EQ(innerRow(28), std::string(24, ' ') + "Select Function ( H, P, S, C, I, U, Q )");
    // The emission marks in column 50, by their glyphs (224 and 225 share one).
    for (int row : {12, 14, 16}) EXPECT_TRUE(cellShows(console, row, 50, 225)) << row;
    for (int row : {18, 20}) EXPECT_TRUE(cellShows(console, row, 50, 231)) << row;

    // Heading white, table yellow, the box yellow on the viewport's edge.
    EXPECT_EQ(cellInk(console, 8, 30), 15);   // "H" of the heading
    EXPECT_EQ(cellInk(console, 12, 10), 14);  // "(" of "(H)"
    EXPECT_EQ(cellInk(console, 12, 50), 14);
    EXPECT_EQ(cellInk(console, 28, 25), 15);
    EXPECT_EQ(pixelAt(console, 320, 1), 14);
    EXPECT_EQ(pixelAt(console, 639, 200), 14);
    EXPECT_EQ(pixelAt(console, 320, 0), 0);
    EXPECT_EQ(console.palette[0], 0);
    EXPECT_TRUE(console.viewport.active);
    EXPECT_FALSE(console.viewport.relative);
}

TEST(HalfLifeSelection, UserDefinedScreen) {
    Console console = makeGraphicsConsole();
    typeKeys(console, "U42\r");
    float halfLifeDays = 0;
    selectHalfLife(console, halfLifeDays);
    EXPECT_EQ(halfLifeDays, 42);
    // Row 8 held the table's heading, so an empty row shows that U cleared it before prompting.
    EXPECT_EQ(trimmedRow(console, 8), "") << "the table is cleared";
    EXPECT_EQ(trimmedRow(console, 18), "          User Defined Half-life in days");
    EXPECT_EQ(trimmedRow(console, 20), "          Half-life=? 42");
    EXPECT_EQ(console.foreground, 13);
}

}  // namespace

/*
 * Checks the console's printing, scrolling, modes, viewport, palette and keys by calling its
 * operations and then reading the Console object itself. That object holds the cursor, pixels,
 * palette, text window and queued keys, so each operation starts from what the earlier ones left,
 * and most tests place the cursor before they print. Printing goes through printList, either to
 * the screen or to a file channel, and the two follow different layout rules. Rows and columns of
 * text count from 1, pixels from 0.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/files.h"
#include "system/runerror.h"
#include "system/stop.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

constexpr auto Adjacent = PrintSeparator::Adjacent;
constexpr auto NextZone = PrintSeparator::NextZone;
constexpr auto EndOfLine = PrintSeparator::EndOfLine;

struct ZoneCase {
    int startColumn;
    int expectedRow;  // cursor after the NextZone, from row 5
    int expectedColumn;
};

void PrintTo(const ZoneCase& c, std::ostream* out) { *out << "from column " << c.startColumn; }

class NextZoneOnScreen : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(NextZoneOnScreen, MovesToTheNextZoneOrEndsTheLine) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 5, GetParam().startColumn);
    // The empty text draws nothing, so the cursor moves by the separator alone.
    printList(console, Screen, {{"", NextZone}});
    EXPECT_EQ(console.cursorRow, GetParam().expectedRow);
    EXPECT_EQ(console.cursorColumn, GetParam().expectedColumn);
}

// Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. From column 20 the next start is
// 29. From 57 it would be 71, where only 10 columns are left, so the line ends instead.
INSTANTIATE_TEST_SUITE_P(Zones, NextZoneOnScreen,
                         ::testing::Values(ZoneCase{1, 5, 15}, ZoneCase{15, 5, 29}, ZoneCase{20, 5, 29},
                                           ZoneCase{43, 5, 57}, ZoneCase{57, 6, 1}, ZoneCase{80, 6, 1}));

// From column 75 only 6 columns remain, so the 10 characters move to row 6 as a whole and leave
// the cursor at column 11.
TEST(PrintList, FitRuleMovesAWholeTextThatDoesNotFit) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 5, 75);
    printList(console, Screen, {{"0123456789", Adjacent}});
    EXPECT_EQ(trimmedRow(console, 5), "");
    EXPECT_EQ(trimmedRow(console, 6), "0123456789");
    EXPECT_EQ(console.cursorColumn, 11);

    // An empty text never ends the line; a long text from column 1 just wraps.
    moveCursor(console, 10, 80);
    printList(console, Screen, {{"", Adjacent}});
    EXPECT_EQ(console.cursorRow, 10);
    moveCursor(console, 12, 1);
    // 85 characters fit on no single row, so they are split: 80 on row 12, 5 on row 13, and the
    // line end moves on to row 14.
    printList(console, Screen, {{std::string(85, 'x'), EndOfLine}});
    EXPECT_EQ(trimmedRow(console, 12), std::string(80, 'x'));
    EXPECT_EQ(trimmedRow(console, 13), "xxxxx");
    EXPECT_EQ(console.cursorRow, 14);
}

TEST(PrintList, TextEndingAtColumn80ThenLineEndAdvancesOneRow) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 3, 1);
    printList(console, Screen, {{std::string(80, 'a'), Adjacent}});
    // Column 81 means that the row is full but not yet left. If the cursor wrapped at once, the
    // line end that follows would skip a row and stop at 5 instead of 4.
    EXPECT_EQ(console.cursorColumn, 81);
    EXPECT_EQ(console.cursorRow, 3);
    printList(console, Screen, {{"", EndOfLine}});
    EXPECT_EQ(console.cursorRow, 4);
    EXPECT_EQ(console.cursorColumn, 1);
}

TEST(PrintList, NumbersAreFollowedByOneSpace) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 2, 1);
    // A positive number has a blank in the place of its sign, so the pieces are "x", " .5 ", "-1 "
    // and "y".
    printList(console, Screen, {{"x", Adjacent}, {0.5f, Adjacent}, {-1.0f, Adjacent}, {"y", EndOfLine}});
    EXPECT_EQ(trimmedRow(console, 2), "x .5 -1 y");
}

TEST(PrintList, ToAFileUsesZonesWithoutAFitRule) {
    const TempDirectory dir;
    const std::string path = dir.path + "/zones.dat";
    Console console = makeGraphicsConsole();
    TextFile* file = openForOutput(path);
    printList(console, OutputChannel{file}, {{"", NextZone}, {"", NextZone}, {"Half-life:", EndOfLine}});
    // 19 characters from column 28: 9 spaces bring the next item to column 56.
    printList(console, OutputChannel{file},
              {{std::string(28, 'a'), Adjacent}, {std::string(19, 'b'), NextZone}, {"c", EndOfLine}});
    // A text at a zone end is followed by a whole zone; control codes do not count.
    printList(console, OutputChannel{file}, {{std::string(14, 'd'), NextZone}, {"\x01x", NextZone}, {1.0f, EndOfLine}});
    closeFile(file);
    // The first line opens with two empty zones, 28 blanks. In the third, 14 letters and a whole
    // blank zone reach column 28, then the control code and x count as one column, so 13 blanks
    // reach 42.
    EXPECT_EQ(readFile(path), std::string(28, ' ') + "Half-life:\r\n" + std::string(28, 'a') + std::string(19, 'b') +
                                  std::string(9, ' ') + "c\r\n" + std::string(14, 'd') + std::string(14, ' ') +
                                  "\x01x" + std::string(13, ' ') + " 1 \r\n");
}

TEST(LineEnd, OnTheBottomRowScrollsTheWindowAndKeepsTheRowsBelowTheGrid) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 1, 1);
    printList(console, Screen, {{"top", EndOfLine}});
    moveCursor(console, 43, 1);
    printList(console, Screen, {{"bottom", Adjacent}});
    // 43 rows of 8 pixels cover pixel rows 0 to 343, so row 346 lies below the text grid and the
    // scroll must not move or clear it.
    pixelAt(console, 5, 346) = 9;
    printList(console, Screen, {{"", EndOfLine}});
    EXPECT_EQ(console.cursorRow, 43);
    EXPECT_EQ(console.cursorColumn, 1);
    EXPECT_EQ(trimmedRow(console, 1), "");
    EXPECT_EQ(trimmedRow(console, 42), "bottom");
    EXPECT_EQ(trimmedRow(console, 43), "");
    EXPECT_EQ(pixelAt(console, 5, 346), 9);
}

TEST(ScreenMode, RepeatedModeAndSizeCallsChangeNothing) {
    Console console = makeGraphicsConsole();
    setColour(console, 4, 11);
    drawBox(console, 10, 10, 20, 20, 3, true);
    moveCursor(console, 7, 9);
    // The copy keeps its own pixels and palette. The colour, box and cursor set before it would
    // reveal any reset, as would the viewport that makeGraphicsConsole leaves active.
    const Console before = console;
    setScreenMode(console);
    setTextSize(console, 80, 43);
    setTextSize(console, 80);
    EXPECT_EQ(console.pixels, before.pixels);
    EXPECT_EQ(console.palette, before.palette);
    EXPECT_EQ(console.foreground, 4);
    EXPECT_TRUE(console.viewport.active);
    EXPECT_EQ(console.cursorRow, 7);
    EXPECT_EQ(console.cursorColumn, 9);
}

TEST(ScreenMode, EnteringGraphicsResetsAsTheTableSays) {
    Console console = makeTestConsole();
    setColour(console, 3, 5);
    setTextSize(console, 80, 43);
    // Choosing 43 rows leaves the window ending at row 42, and entering graphics keeps it so. Row
    // 43 joins the window only after resetTextWindow.
    EXPECT_EQ(console.textWindow.bottom, 42);
    setScreenMode(console);
    EXPECT_EQ(console.mode, DisplayMode::Graphics);
    EXPECT_EQ(console.textRows, 43);
    EXPECT_EQ(console.palette, defaultPalette());
    EXPECT_EQ(console.foreground, 15);
    EXPECT_FALSE(console.viewport.active);
    EXPECT_EQ(console.textWindow.top, 1);
    EXPECT_EQ(console.textWindow.bottom, 42);
    resetTextWindow(console);
    EXPECT_EQ(console.textWindow.bottom, 43);
}

TEST(Viewport, RelativeCoordinatesAndClearing) {
    Console console = makeGraphicsConsole();
    pixelAt(console, 0, 0) = 7;
    setViewport(console, 1, 1, 639, 349, 2, std::nullopt, false);
    EXPECT_EQ(pixelAt(console, 0, 0), 7);
    EXPECT_EQ(pixelAt(console, 1, 1), 2);
    // With the last argument false, drawing counts from the viewport's corner at 1,1, so the box
    // runs from 51,51 to 591,251. With true, as further down, the same numbers are screen pixels.
    // pixelAt takes screen pixels in both cases.
    drawBox(console, 50, 50, 590, 250, 1, false);
    EXPECT_EQ(pixelAt(console, 51, 51), 1);
    EXPECT_EQ(pixelAt(console, 591, 251), 1);
    EXPECT_EQ(pixelAt(console, 50, 50), 2);
    EXPECT_EQ(pixelAt(console, 300, 150), 2);  // outline only

    setViewport(console, 1, 1, 639, 349, std::nullopt, std::nullopt, true);
    drawBox(console, 50, 50, 590, 250, 4, false);
    EXPECT_EQ(pixelAt(console, 50, 50), 4);

    moveCursor(console, 12, 7);
    clearScreen(console);
    EXPECT_EQ(pixelAt(console, 0, 0), 7);  // outside the viewport
    EXPECT_EQ(pixelAt(console, 50, 50), 0);
    EXPECT_EQ(console.cursorRow, 12);
    EXPECT_EQ(console.cursorColumn, 7);
}

TEST(Viewport, ClipsBoxesButNotText) {
    Console console = makeGraphicsConsole();
    setViewport(console, 100, 100, 200, 200, std::nullopt, 5, true);
    EXPECT_EQ(pixelAt(console, 99, 150), 5);  // border one pixel outside
    EXPECT_EQ(pixelAt(console, 100, 150), 0);
    // The box reaches from 0 to 300 but is painted only within 100 to 200. The letter A at the top
    // left lies outside the viewport and is drawn all the same.
    drawBox(console, 0, 0, 300, 300, 3, true);
    EXPECT_EQ(pixelAt(console, 150, 150), 3);
    EXPECT_EQ(pixelAt(console, 250, 250), 0);
    moveCursor(console, 1, 1);
    printList(console, Screen, {{"A", EndOfLine}});
    EXPECT_EQ(trimmedRow(console, 1), "A");
}

TEST(Palette, EntryZeroTakesTheBackgroundOnly) {
    Console console = makeGraphicsConsole();
    setColour(console, 15, 2);
    EXPECT_EQ(displayValueRgb(console.palette[0]), 0x00AA00u);
    setColour(console, 1, 11);
    EXPECT_EQ(displayValueRgb(console.palette[0]), 0x00AAFFu);
    // Without a second argument the background stays as it was, so entry 0 keeps 11 while the
    // foreground changes.
    setColour(console, 13);
    EXPECT_EQ(console.palette[0], 11);
    EXPECT_EQ(console.foreground, 13);
}

TEST(Palette, DefaultDisplayValuesGiveTheEgaColours) {
    // Entry 6 breaks the pattern of the first eight: it is brown, with green at 55 instead of AA.
    const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    const auto palette = defaultPalette();
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(displayValueRgb(palette[i]), expected[i]) << i;
}

TEST(Preconditions, ViolationsAreIllegalFunctionCalls) {
    Console console = makeGraphicsConsole();
    // A call that does not throw is recorded without ending the test, so the remaining calls are
    // still checked.
    auto expectIllegal = [&](auto call) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number, 5);
            EXPECT_EQ(error.message, "Illegal function call");
        }
    };
    // The values lie just outside the limits: colour 16, display value 64, column 81, row 44, a
    // viewport of no width and a right edge of 640. The last call has valid corners but a console
    // in text mode.
    expectIllegal([&] { setColour(console, 16); });
    expectIllegal([&] { setColour(console, 1, 64); });
    expectIllegal([&] { moveCursor(console, 1, 81); });
    expectIllegal([&] { moveCursor(console, 44, 1); });
    expectIllegal([&] { setViewport(console, 5, 5, 5, 9, std::nullopt, std::nullopt, false); });
    expectIllegal([&] { setViewport(console, 0, 0, 640, 9, std::nullopt, std::nullopt, false); });
    Console text = makeTestConsole();
    expectIllegal([&] { setViewport(text, 1, 1, 9, 9, std::nullopt, std::nullopt, false); });
}

TEST(Keys, PollAndWaitDeliverExtendedKeysDifferently) {
    Console console = makeGraphicsConsole();
    console.keys = {extendedKey(ScanCode::Left), extendedKey(ScanCode::Left), characterKey('q')};
    // An extended key is a zero byte followed by a code. The length 2 is needed because a plain
    // literal would end at the zero.
    EXPECT_EQ(pollKey(console), std::string("\0K", 2));
    // waitKey hands over the zero byte alone and drops the code with it: the next wait gives q,
    // not K.
    EXPECT_EQ(waitKey(console), std::string(1, '\0'));
    EXPECT_EQ(waitKey(console), "q");
    // With nothing queued and no display, no key can ever come: the run ends.
    EXPECT_THROW(waitKey(console), BreakStop);
}

}  // namespace

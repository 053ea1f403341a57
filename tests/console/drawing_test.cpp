// What the front ends and clears rely on: every drawing operation gives the
// frame a new version, and a clear leaves colour 0 wherever it is asked to
// however little of the screen it fills again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "console/console.h"
#include "tests/support/casename.h"
#include "tests/support/testconsole.h"

namespace {

struct DrawingCase {
    const char* name;
    std::function<void(Console&)> draw;
};

void PrintTo(const DrawingCase& c, std::ostream* out) { *out << c.name; }

void textAt(Console& console, int row, int column, const std::string& text) {
    moveCursor(console, row, column);
    printList(console, Screen, {{text, PrintSeparator::Adjacent}});
}

const DrawingCase drawingCases[] = {
    {"TextOnTheTopRow", [](Console& c) { textAt(c, 1, 1, "top"); }},
    {"TextOnTheBottomRow", [](Console& c) { textAt(c, 43, 70, "bottom"); }},
    {"TextThatWrapsToTheNextRow", [](Console& c) { textAt(c, 20, 75, std::string(12, 'w')); }},
    {"ZonesOfBlanksAfterText",
     [](Console& c) {
         moveCursor(c, 8, 1);
         setColour(c, 15, 1);
         printList(c, Screen, {{"a", PrintSeparator::NextZone}, {"b", PrintSeparator::NextZone}});
     }},
    {"OneCharacter", [](Console& c) { writeCharacter(c, 219); }},
    {"ScrollOfTheTextWindow",
     [](Console& c) {
         textAt(c, 30, 1, "scrolled up");
         moveCursor(c, 43, 1);
         lineEnd(c);
     }},
    {"CursorMark", [](Console& c) { xorCharacter(c, 12, 40, 219); }},
    {"BoxOutline", [](Console& c) { drawBox(c, 100, 20, 300, 200, 14, false); }},
    {"FilledBox", [](Console& c) { drawBox(c, 10, 300, 30, 340, 5, true); }},
    {"Arc", [](Console& c) { drawArc(c, 320, 175, 60, 14, 0.5f, 2.5f); }},
    {"FloodFillInsideABox",
     [](Console& c) {
         drawBox(c, 200, 100, 260, 140, 9, false);
         floodFill(c, 230, 120, 4, 9);
     }},
    {"BlanksOverBlankRows", [](Console& c) { textAt(c, 30, 10, std::string(40, ' ')); }},
    {"ViewportFillAndBorder",
     [](Console& c) {
         setViewport(c, 100, 100, 200, 150, 6, 12, false);
         setViewport(c, 1, 1, 639, 349, std::nullopt, std::nullopt, false);
     }},
};

class Drawing : public testing::TestWithParam<DrawingCase> {};

// The terminal classifies again the rows whose version is newer than the
// frame it showed: every row whose pixels changed must have one.
TEST_P(Drawing, GivesTheFrameAndEveryRowItChangedANewVersion) {
    Console console = makeGraphicsConsole();
    clearScreen(console);
    textAt(console, 3, 1, "an earlier screen");
    const Console before = console;
    GetParam().draw(console);
    EXPECT_NE(console.frameVersion(), before.frameVersion());
    for (int y = 0; y < SurfaceHeight; ++y) {
        const std::uint8_t* row = &pixelAt(console, 0, y);
        if (std::equal(row, row + SurfaceWidth, &before.pixels[pixelIndex(0, y)])) continue;
        EXPECT_GT(console.rowVersions()[static_cast<std::size_t>(y)], before.frameVersion()) << "pixel row " << y;
    }
}

// The clear after the screen was cleared once and drawn on, against filling
// the whole viewport: the same pixels, inside and outside it.
TEST_P(Drawing, ThenAClearLeavesTheViewportBlank) {
    Console console = makeGraphicsConsole();
    setViewport(console, 1, 1, 639, 349, 2, std::nullopt, false);
    pixelAt(console, 0, 200) = 7;  // outside the viewport: a clear keeps it
    clearScreen(console);
    textAt(console, 5, 1, "an earlier screen");
    clearScreen(console);
    GetParam().draw(console);
    Console expected = console;
    for (int y = 1; y <= 349; ++y)
        for (int x = 1; x <= 639; ++x) pixelAt(expected, x, y) = 0;
    clearScreen(console);
    EXPECT_TRUE(console.pixels == expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(Operations, Drawing, testing::ValuesIn(drawingCases), caseName);

TEST(FrameVersion, OnlyChangesOfPixelsOrPaletteMakeANewOne) {
    Console console = makeGraphicsConsole();
    clearScreen(console);
    const std::uint64_t shown = console.frameVersion();
    moveCursor(console, 3, 3);
    setColour(console, 14);  // the foreground alone: nothing on the screen changes
    clearScreen(console);    // already blank
    EXPECT_EQ(console.frameVersion(), shown);
    setColour(console, 14, 1);
    EXPECT_NE(console.frameVersion(), shown);
}

// The display a console shows keeps to it through initConsole too.
TEST(FrameVersion, IsNeverTheSameForTwoDifferentFramesOfAConsole) {
    std::set<std::uint64_t> versions;
    Console console = makeGraphicsConsole();
    versions.insert(console.frameVersion());
    textAt(console, 2, 2, "one");
    versions.insert(console.frameVersion());
    initConsole(console, console.font, nullptr);
    versions.insert(console.frameVersion());
    textAt(console, 2, 2, "two");
    versions.insert(console.frameVersion());
    EXPECT_EQ(versions.size(), 4u);
}

// Blanks written over cells blank since the last clear are not drawn;
// over anything drawn there since, or outside the rectangle that clear
// filled, they are: the cells end blank either way.
struct BlanksCase {
    const char* name;
    std::function<void(Console&)> drawOnRowTwelve;
};

void PrintTo(const BlanksCase& c, std::ostream* out) { *out << c.name; }

const BlanksCase blanksCases[] = {
    {"Text", [](Console& c) { textAt(c, 12, 10, "abcd"); }},
    {"TextOfTheRowBefore",
     [](Console& c) {
         textAt(c, 13, 10, "abcd");
         moveCursor(c, 43, 1);
         lineEnd(c);  // scrolls row 13 to row 12
     }},
    {"CursorMark", [](Console& c) { xorCharacter(c, 12, 11, 219); }},
    {"FilledBox", [](Console& c) { drawBox(c, 70, 90, 110, 93, 5, true); }},
    {"Arc", [](Console& c) { drawArc(c, 88, 91, 6, 14); }},
    {"PixelOfAFill",
     [](Console& c) {
         drawBox(c, 60, 80, 120, 100, 9, false);
         floodFill(c, 90, 91, 4, 9);
     }},
    {"ViewportFill", [](Console& c) { setViewport(c, 72, 88, 103, 95, 6, std::nullopt, false); }},
    {"TextOutsideTheLastClear",
     [](Console& c) {
         textAt(c, 12, 10, "abcd");
         setViewport(c, 200, 200, 300, 300, std::nullopt, std::nullopt, false);
         clearScreen(c);
         setViewport(c, 1, 1, 639, 349, std::nullopt, std::nullopt, false);
     }},
};

class Blanks : public testing::TestWithParam<BlanksCase> {};

TEST_P(Blanks, EraseWhatWasDrawnSinceTheLastClear) {
    Console console = makeGraphicsConsole();
    clearScreen(console);
    GetParam().drawOnRowTwelve(console);
    // The four cells from row 12, column 10 on.
    auto cellsBlank = [&console] {
        for (int y = 88; y <= 95; ++y)
            for (int x = 72; x <= 103; ++x)
                if (pixelAt(console, x, y) != 0) return false;
        return true;
    };
    ASSERT_FALSE(cellsBlank());
    textAt(console, 12, 10, "    ");
    EXPECT_TRUE(cellsBlank());
}

INSTANTIATE_TEST_SUITE_P(DrawnBefore, Blanks, testing::ValuesIn(blanksCases), caseName);

// A clear of a smaller rectangle than the last one, and in the 25-row text
// mode, where the clear is the text window's rows.
TEST(Clear, OfAnotherViewportOrTheTextWindowFillsAllOfIt) {
    Console console = makeGraphicsConsole();
    clearScreen(console);
    setViewport(console, 100, 100, 300, 200, 3, std::nullopt, false);
    textAt(console, 15, 15, "inside");
    clearScreen(console);
    for (int y = 100; y <= 200; ++y)
        for (int x = 100; x <= 300; ++x) ASSERT_EQ(pixelAt(console, x, y), 0) << x << "," << y;

    Console text = makeTestConsole();
    textAt(text, 3, 1, "row three");
    clearScreen(text);
    textAt(text, 24, 1, "row 24");
    clearScreen(text);
    EXPECT_EQ(trimmedRow(text, 3), "");
    EXPECT_EQ(trimmedRow(text, 24), "");
}

}  // namespace

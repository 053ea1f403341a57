#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "console/console.h"
#include "frontends/shared/cellreading.h"
#include "frontends/shared/cp437.h"
#include "tests/support/testconsole.h"

namespace {

// Colours one pixel of cell (row, column) by its position within the cell.
template <typename Paint>
void paintCell(Console& console, int row, int column, Paint paint) {
    const int height = cellHeight(console);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 8; ++x)
            pixelAt(console, column * 8 + x, row * height + y) = static_cast<std::uint8_t>(paint(x, y));
}

void drawGlyph(Console& console, int row, int column, std::uint8_t code, std::uint8_t fg, std::uint8_t bg) {
    const bool tall = cellHeight(console) == 14;
    paintCell(console, row, column, [&](int x, int y) {
        const auto line = static_cast<std::size_t>(y);
        const std::uint8_t bits = tall ? console.font->glyph14[code][line] : console.font->glyph8[code][line];
        return (bits & (0x80 >> x)) ? fg : bg;
    });
}

std::string utf8(char32_t symbol) {
    std::string text;
    appendUtf8(text, symbol);
    return text;
}

void expectLook(const CellLook& look, const char* symbol, int fg, int bg) {
    EXPECT_EQ(utf8(look.symbol), symbol);
    EXPECT_EQ(look.foreground, fg);
    EXPECT_EQ(look.background, bg);
}

TEST(Cells, GridFollowsTheTextRows) {
    Console text = makeTestConsole();
    EXPECT_EQ(cellGridRows(text), 25);
    EXPECT_EQ(cellHeight(text), 14);
    Console graphics = makeGraphicsConsole();
    EXPECT_EQ(cellGridRows(graphics), 43);
    EXPECT_EQ(cellHeight(graphics), 8);
    EXPECT_EQ(classifyFrame(graphics).size(), 43u * 80u);
}

TEST(Cells, GlyphsInTwoColoursInBothCellHeights) {
    for (Console console : {makeGraphicsConsole(), makeTestConsole()}) {
        drawGlyph(console, 2, 3, 'A', 14, 0);
        expectLook(classifyCell(console, 2, 3), "A", 14, 0);
        drawGlyph(console, 2, 4, 225, 9, 4);  // neither colour 0
        expectLook(classifyCell(console, 2, 4), "ß", 9, 4);
        drawGlyph(console, 2, 5, 'g', 0, 15);  // inverted, as under the cursor mark
        expectLook(classifyCell(console, 2, 5), "g", 0, 15);
        drawGlyph(console, 2, 6, 177, 7, 0);
        expectLook(classifyCell(console, 2, 6), "▒", 7, 0);
        drawGlyph(console, 2, 7, 1, 15, 0);
        expectLook(classifyCell(console, 2, 7), "☺", 15, 0);
    }
}

TEST(Cells, TrianglesAndArrowsReadApart) {
    for (Console console : {makeGraphicsConsole(), makeTestConsole()}) {
        const struct {
            std::uint8_t code;
            const char* symbol;
        } cases[] = {{16, "►"}, {17, "◄"}, {30, "▲"}, {31, "▼"}, {26, "→"}, {27, "←"}, {24, "↑"}, {25, "↓"}};
        int column = 0;
        for (const auto& test : cases) {
            drawGlyph(console, 1, column, test.code, 7, 0);
            expectLook(classifyCell(console, 1, column++), test.symbol, 7, 0);
        }
    }
}

// The line editor's marks drawn by exclusive-or over a letter: the
// overwrite mark inverts it; the insert mark leaves blocks, or, read for the
// terminal, the letter underlined.
TEST(Cells, ALetterUnderTheInsertMark) {
    for (Console console : {makeGraphicsConsole(), makeTestConsole()}) {
        console.foreground = 7;
        drawGlyph(console, 3, 1, 'a', 7, 0);
        xorCharacter(console, 4, 2, 220);
        EXPECT_NE(utf8(classifyCell(console, 3, 1).symbol), "a");
        EXPECT_FALSE(classifyCell(console, 3, 1).underlined);
        const CellLook marked = classifyCell(console, 3, 1, {.insertMarkUnderlined = true});
        expectLook(marked, "a", 7, 0);
        EXPECT_TRUE(marked.underlined);
        // The mark on a blank is the mark.
        xorCharacter(console, 4, 3, 220);
        expectLook(classifyCell(console, 3, 2, {.insertMarkUnderlined = true}), "▄", 7, 0);
        EXPECT_FALSE(classifyCell(console, 3, 2, {.insertMarkUnderlined = true}).underlined);
        // The overwrite mark: the letter in inverse colours, read either way.
        drawGlyph(console, 3, 4, 'W', 7, 0);
        xorCharacter(console, 4, 5, 219);
        expectLook(classifyCell(console, 3, 4, {.insertMarkUnderlined = true}), "W", 0, 7);
    }
}

// For the Linux console: whatever the pixels, a symbol its fonts have.
TEST(Cells, CodePageBlocksOnlyGiveCodePageSymbols) {
    for (Console console : {makeGraphicsConsole(), makeTestConsole()}) {
        const int height = cellHeight(console);
        int column = 0;
        std::set<char32_t> symbols;
        for (int shape = 0; shape < 40; ++shape, ++column) {
            // Quadrants, bands, thin lines, and a diagonal.
            paintCell(console, 2, column, [&](int x, int y) {
                switch (shape % 5) {
                case 0: return (x < 4) == (y < height / 2) ? 3 : 0;
                case 1: return y >= height - 1 - shape / 5 ? 3 : 0;
                case 2: return x < 1 + shape / 5 ? 3 : 0;
                case 3: return x == y * 8 / height ? 3 : 0;
                default: return (x >= 4 && y < height / 2) || y == shape / 5 ? 3 : 0;
                }
            });
            const char32_t wide = classifyCell(console, 2, column).symbol;
            const char32_t narrow = classifyCell(console, 2, column, {.codePageBlocksOnly = true}).symbol;
            symbols.insert(wide);
            EXPECT_TRUE(narrow == U' ' || unicodeToCp437(narrow) >= 0) << utf8(narrow) << " shape " << shape;
        }
        // The full set does use the other block elements for these.
        EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(), [](char32_t s) { return unicodeToCp437(s) < 0; }));
    }
}

// Glyph pairs that are each other's inverse in the font (•/◘) read two
// ways; text stands on colour 0, so colour 0 is the background whichever
// part it is. (The font's shades ░ and ▓ are not exact inverses.)
TEST(Cells, InverseGlyphPairsPutColourZeroBehind) {
    for (Console console : {makeGraphicsConsole(), makeTestConsole()}) {
        const struct {
            std::uint8_t code;
            std::uint8_t fg, bg;
            const char* symbol;
        } cases[] = {
            {7, 0, 15, "◘"},
            {8, 0, 15, "•"},  // colour 0 drawn as the glyph
            {7, 15, 0, "•"},
            {8, 15, 0, "◘"},  // as it is typed
        };
        int column = 0;
        for (const auto& test : cases) {
            drawGlyph(console, 5, column, test.code, test.fg, test.bg);
            const CellLook look = classifyCell(console, 5, column++);
            EXPECT_EQ(utf8(look.symbol), test.symbol) << int(test.code) << " on " << int(test.bg);
            EXPECT_EQ(look.background, 0) << int(test.code) << " on " << int(test.bg);
            EXPECT_EQ(look.foreground, std::max(test.fg, test.bg)) << int(test.code) << " on " << int(test.bg);
        }
    }
}

TEST(Cells, CellOfOneColourIsASpace) {
    Console console = makeGraphicsConsole();
    paintCell(console, 0, 0, [](int, int) { return 2; });
    expectLook(classifyCell(console, 0, 0), " ", 2, 2);
    drawGlyph(console, 0, 1, 219, 15, 0);  // the cursor mark on a blank
    expectLook(classifyCell(console, 0, 1), " ", 15, 15);
}

TEST(Cells, HalfBlocksPutColourZeroBehind) {
    Console console = makeGraphicsConsole();
    paintCell(console, 1, 1, [](int, int y) { return y < 4 ? 0 : 12; });
    expectLook(classifyCell(console, 1, 1), "▄", 12, 0);
    paintCell(console, 1, 2, [](int, int y) { return y < 4 ? 12 : 0; });
    expectLook(classifyCell(console, 1, 2), "▀", 12, 0);
    paintCell(console, 1, 3, [](int x, int) { return x < 4 ? 3 : 0; });
    expectLook(classifyCell(console, 1, 3), "▌", 3, 0);
}

TEST(Cells, GraphicsApproximatedByBlocksAndLines) {
    Console console = makeGraphicsConsole();
    const struct {
        std::string symbols;  // any of these
        int fg, bg;
        std::uint8_t (*paint)(int x, int y);
    } cases[] = {
        // Quadrant, with a stray third colour taken as the nearer one.
        {"▘", 1, 14, [](int x, int y) -> std::uint8_t { return (x >= 4 || y >= 4) ? (x == 7 && y == 7 ? 6 : 14) : 1; }},
        // Box outline one pixel inside the cell's top and left edges, and on its right edge.
        {"─", 14, 2, [](int, int y) -> std::uint8_t { return y == 1 ? 14 : 2; }},
        {"│", 14, 2, [](int x, int) -> std::uint8_t { return x == 1 ? 14 : 2; }},
        {"│", 1, 2, [](int x, int) -> std::uint8_t { return x == 7 ? 1 : 2; }},
        // Corners and joins of lines off the font's line positions.
        {"┐", 1, 2, [](int x, int y) -> std::uint8_t { return (y == 1) || (x == 7 && y > 1) ? 1 : 2; }},
        {"┼", 1, 2, [](int x, int y) -> std::uint8_t { return x == 5 || y == 6 ? 1 : 2; }},
        // A line that stops short of the edge is no box line.
        {"▁▂", 1, 2, [](int x, int y) -> std::uint8_t { return y == 7 && x > 1 ? 1 : 2; }},
        // Lines a pixel off the rows and columns the font draws its box lines on.
        {"─▔", 1, 2, [](int, int y) -> std::uint8_t { return y == 2 ? 1 : 2; }},
        {"│▏▎", 1, 2, [](int x, int) -> std::uint8_t { return x == 2 ? 1 : 2; }},
        // A lone pixel is not worth a character.
        {" ", 2, 2, [](int x, int y) -> std::uint8_t { return x == 3 && y == 3 ? 14 : 2; }},
    };
    for (const auto& test : cases) {
        paintCell(console, 5, 5, test.paint);
        const CellLook look = classifyCell(console, 5, 5);
        EXPECT_NE(test.symbols.find(utf8(look.symbol)), std::string::npos)
            << utf8(look.symbol) << " for " << test.symbols;
        EXPECT_EQ(look.foreground, test.fg) << test.symbols;
        EXPECT_EQ(look.background, test.bg) << test.symbols;
    }
    // Lines in the 8 x 14 cells of the 25-row grid.
    Console tall = makeTestConsole();
    paintCell(tall, 3, 3, [](int, int y) -> std::uint8_t { return y == 3 ? 14 : 0; });
    EXPECT_NE(std::string("▔─").find(utf8(classifyCell(tall, 3, 3).symbol)), std::string::npos);
    paintCell(tall, 3, 4, [](int, int y) -> std::uint8_t { return y == 9 ? 14 : 0; });
    EXPECT_NE(std::string("─▁▂").find(utf8(classifyCell(tall, 3, 4).symbol)), std::string::npos);
    // The main menu's box outline, at absolute (51, 51) to (591, 251): its
    // right side on the last pixel column of its cells, the others inside.
    drawBox(console, 50, 50, 590, 250, 1, false);
    const struct {
        int row, column;
        const char* symbol;
    } box[] = {{6, 6, "┌"},   {6, 10, "─"}, {6, 73, "┐"},  {10, 6, "│"},
               {10, 73, "│"}, {31, 6, "└"}, {31, 40, "─"}, {31, 73, "┘"}};
    for (const auto& cell : box) {
        EXPECT_EQ(utf8(classifyCell(console, cell.row, cell.column).symbol), cell.symbol)
            << cell.row << "," << cell.column;
        EXPECT_EQ(classifyCell(console, cell.row, cell.column).foreground, 1);
    }
}

}  // namespace

namespace {

// The reader reads again only what was drawn on, and always reads as a
// whole frame's classification would.
TEST(CellReader, ReadsAgainOnlyTheRowsDrawnOn) {
    Console console = makeGraphicsConsole();
    CellReader reader;
    EXPECT_EQ(reader.update(console).size(), 43u);  // the first reading: every row
    EXPECT_TRUE(reader.update(console).empty());    // nothing drawn since

    printLineAt(console, 5, 3, "Half-life");
    EXPECT_EQ(reader.update(console), std::vector<int>{4});
    EXPECT_EQ(utf8(reader.looks()[cellIndex(4, 2)].symbol), "H");

    // Colour 0 shown as green, as the line is: every row is read again, and
    // the line reads as blank, as a cell read afresh does.
    // A row of green throughout, too, reads as colour 0 then.
    for (int x = 0; x < 8; ++x) pixelAt(console, x, 8) = 2;
    markDrawn(console, 8, 8);
    for (int y = 80; y < 88; ++y)
        for (int x = 0; x < SurfaceWidth; ++x) pixelAt(console, x, y) = 2;
    markDrawn(console, 80, 87);
    ASSERT_EQ(reader.update(console), (std::vector<int>{1, 10}));
    EXPECT_NE(reader.looks()[cellIndex(1, 0)].symbol, U' ');
    EXPECT_EQ(reader.looks()[cellIndex(10, 5)].background, 2);
    setColour(console, 15, 2);
    EXPECT_EQ(reader.update(console).size(), 43u);
    EXPECT_EQ(reader.looks()[cellIndex(1, 0)].symbol, U' ');
    EXPECT_EQ(reader.looks()[cellIndex(10, 5)].background, 0);
    for (int row = 0; row < 43; ++row)
        for (int column = 0; column < TextColumns; ++column) {
            const CellLook look = reader.looks()[cellIndex(row, column)], fresh = classifyCell(console, row, column);
            ASSERT_EQ(look.symbol, fresh.symbol) << row << "," << column;
            ASSERT_EQ(look.foreground, fresh.foreground) << row << "," << column;
            ASSERT_EQ(look.background, fresh.background) << row << "," << column;
        }
}

// A cell of three colours takes the third with whichever of the other two
// looks nearer: a palette that moves the third from one to the other, all
// colours still told apart, changes the cell's look though nothing is drawn.
TEST(CellReader, ReadsAgainWhenThePaletteMovesAThirdColour) {
    Console console = makeGraphicsConsole();
    paintCell(console, 2, 3, [](int x, int) { return x == 0 ? 2 : x == 7 ? 3 : 1; });
    markDrawn(console, 0, SurfaceHeight - 1);
    const auto paletteThird = [&console](std::uint8_t value) {
        console.palette[3] = value;
        markChanged(console);
    };
    paletteThird(9);  // bright blue, with colour 1's blue
    CellReader reader;
    reader.update(console);
    const char32_t withFirst = reader.looks()[cellIndex(2, 3)].symbol;
    EXPECT_EQ(withFirst, classifyCell(console, 2, 3).symbol);
    paletteThird(18);  // bright green, with colour 2's green
    const char32_t withSecond = classifyCell(console, 2, 3).symbol;
    ASSERT_NE(withSecond, withFirst);
    EXPECT_EQ(reader.update(console).size(), 43u);
    EXPECT_EQ(reader.looks()[cellIndex(2, 3)].symbol, withSecond);
}

// A reader's tables are of the font in use: another font, and the cells
// drawn with it read by its glyphs.
TEST(CellReader, FollowsTheConsolesFont) {
    Console console = makeGraphicsConsole();
    printLineAt(console, 2, 1, "A");
    CellReader reader;
    reader.update(console);
    EXPECT_EQ(utf8(reader.looks()[cellIndex(1, 0)].symbol), "A");
    Font swapped = *console.font;
    std::swap(swapped.glyph8['A'], swapped.glyph8['Q']);
    console.font = &swapped;
    markDrawn(console, 8, 15);  // the same pixels: Q's glyph now
    reader.update(console);
    EXPECT_EQ(utf8(reader.looks()[cellIndex(1, 0)].symbol), "Q");
}

}  // namespace

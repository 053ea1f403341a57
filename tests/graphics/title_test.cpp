// The title screen: the state it leaves and the pixels of its emblem.
#include "app/title.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frontends/shared/cellreading.h"
#include "frontends/shared/cp437.h"
#include "image/pngwriter.h"
#include "tests/graphics/pixels.h"
#include "tests/support/filebytes.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

constexpr int Cx = 321, Cy = 176;  // the emblem's centre in absolute pixels
constexpr int Yellow = 14;

// The version label's cells: white letters on colour 0 across the emblem.
bool inLabelBand(int x, int y) { return x >= 224 && x <= 423 && y >= 184 && y <= 191; }

// What the emblem shows at a pixel: a white letter of the label stands on black.
int emblemColour(const Console& console, int x, int y) {
    const int colour = pixelAt(console, x, y);
    return inLabelBand(x, y) && colour == 15 ? 0 : colour;
}

Console titleScreen() {
    Console console = makeTestConsole();
    showTitle(console);
    return console;
}

TEST(ShowTitle, LeavesTheConsoleAsEveryLaterScreenExpectsIt) {
    Console console = makeTestConsole();
    typeKeys(console, "d");
    showTitle(console);
    EXPECT_EQ(console.mode, DisplayMode::Graphics);
    EXPECT_EQ(console.textRows, 43);
    EXPECT_TRUE(console.viewport.active);
    EXPECT_TRUE(console.viewport.relative);
    EXPECT_EQ(console.viewport.x1, 1);
    EXPECT_EQ(console.viewport.y1, 1);
    EXPECT_EQ(console.viewport.x2, 639);
    EXPECT_EQ(console.viewport.y2, 349);
    EXPECT_EQ(console.textWindow.top, 1);
    EXPECT_EQ(console.textWindow.bottom, 43);
    EXPECT_EQ(console.foreground, 15);
    EXPECT_EQ(console.palette, defaultPalette());
    EXPECT_EQ(console.cursorRow, 25);
    EXPECT_EQ(console.cursorColumn, 1);
    ASSERT_EQ(console.keys.size(), 1u);  // typed keys wait for the menu
    EXPECT_EQ(console.keys.front().character, 'd');
}

TEST(ShowTitle, VersionLabelOnRowTwentyFour) {
    const Console console = titleScreen();
    EXPECT_EQ(rowText(console, 24).substr(28, 25), "   NUCLIVO Version 1.0   ");
    EXPECT_EQ(trimmedRow(console, 24), std::string(31, ' ') + "NUCLIVO Version 1.0");
    for (int y = 184; y <= 191; ++y)
        for (int x = 224; x <= 423; ++x) ASSERT_EQ(emblemColour(console, x, y), 0) << x << "," << y;
}

struct PixelCase {
    int x, y, colour;
    const char* what;
};

TEST(ShowTitle, NamedPixels) {
    const Console console = titleScreen();
    const PixelCase cases[] = {
        {408, 139, Yellow, "upper-right blade"},
        {234, 139, Yellow, "upper-left blade"},
        {321, 249, Yellow, "lower blade"},
        {Cx + 100, 176, Yellow, "upper-right blade rests on y 176"},
        {Cx - 100, 176, Yellow, "upper-left blade rests on y 176"},
        {Cx + 100, 177, 0, "below the upper-right blade"},
        {Cx - 100, 177, 0, "below the upper-left blade"},
        {321, 176, 0, "centre"},
        {311, 166, 0, "seed of the upper-left blade"},
        {331, 166, 0, "seed of the upper-right blade"},
        {321, 186, 0, "seed of the lower blade"},
        {321, 120, 0, "upper gap"},
        {234, 213, 0, "lower-left gap"},
        {408, 213, 0, "lower-right gap"},
        {0, 176, 0, "pixel column 0"},
        {321, 0, 0, "pixel row 0"},
    };
    for (const PixelCase& c : cases) EXPECT_EQ(emblemColour(console, c.x, c.y), c.colour) << c.what;
}

TEST(ShowTitle, BladesReachTheirOuterArcsAndEndAtTheHub) {
    const Console console = titleScreen();
    const Extent extent = extentOfColour(console, Yellow);
    EXPECT_EQ(extent.left, 171);
    EXPECT_EQ(extent.right, 471);
    EXPECT_EQ(extent.top, 81);
    EXPECT_EQ(extent.bottom, 286);
    // The hub is black out to its outline: 291 to 351 across, 154 to 198 down.
    EXPECT_EQ(pixelAt(console, 291, 176), 0);
    EXPECT_EQ(pixelAt(console, 290, 176), Yellow);
    EXPECT_EQ(pixelAt(console, 351, 176), 0);
    EXPECT_EQ(pixelAt(console, 352, 176), Yellow);
    EXPECT_EQ(pixelAt(console, 321, 198), 0);
    EXPECT_EQ(pixelAt(console, 321, 199), Yellow);
}

// Samples the sector within 20 degrees of `centreDegrees` (on the unsqueezed
// circle) between the hub and the outer arc.
void expectSector(const Console& console, double centreDegrees, int colour) {
    for (double a = centreDegrees - 20; a <= centreDegrees + 20; a += 1)
        for (double rho = 34; rho <= 146; rho += 1) {
            const double t = a * M_PI / 180;
            const int x = Cx + static_cast<int>(std::lround(rho * std::cos(t)));
            const int y = Cy - static_cast<int>(std::lround(rho * std::sin(t) * 0.73046875));
            ASSERT_EQ(emblemColour(console, x, y), colour) << a << " degrees at " << rho;
        }
}

TEST(ShowTitle, EachFillStaysInsideItsBlade) {
    const Console console = titleScreen();
    for (double blade : {30.0, 150.0, 270.0}) expectSector(console, blade, Yellow);
    for (double gap : {90.0, 210.0, 330.0}) expectSector(console, gap, 0);
}

TEST(DrawEmblem, LabelBandHidesNoYellow) {
    Console console = makeGraphicsConsole();
    drawEmblem(console);
    for (int y = 184; y <= 191; ++y)
        for (int x = 224; x <= 423; ++x) ASSERT_NE(pixelAt(console, x, y), Yellow) << x << "," << y;
}

// The whole picture, palette included, against a paletted PNG kept with the
// tests, pixel for pixel: how the file is compressed is not the picture.
// NUCLIVO_UPDATE_GOLDEN=1 writes it afresh (look at it before committing).
TEST(ShowTitle, MatchesTheGoldenPicture) {
    const std::string golden = NUCLIVO_SOURCE_DIR "/tests/graphics/title.png";
    const Console console = titleScreen();
    if (std::getenv("NUCLIVO_UPDATE_GOLDEN")) writeFramePng(console, golden);
    const TempDirectory dir;
    const std::string written = dir.path + "/title.png";
    writeFramePng(console, written);
    const RgbImage expected = readPng(golden);
    ASSERT_EQ(expected.pixels.size(), 640u * 350u) << golden;
    EXPECT_TRUE(readPng(written).pixels == expected.pixels) << "the title screen differs from " << golden;
}

// The title as a terminal reads its cells: a line a row, the symbols, then
// the foreground and the background colour number of each cell in hex.
std::string cellText(const Console& console, CellReading reading) {
    const std::vector<CellLook> looks = classifyFrame(console, reading);
    std::string text;
    for (std::size_t row = 0; row < looks.size() / TextColumns; ++row) {
        std::string symbols, foregrounds, backgrounds;
        for (std::size_t column = 0; column < TextColumns; ++column) {
            const CellLook& look = looks[row * TextColumns + column];
            appendUtf8(symbols, look.symbol);
            foregrounds += "0123456789abcdef"[look.foreground];
            backgrounds += "0123456789abcdef"[look.background];
        }
        text += symbols + " " + foregrounds + " " + backgrounds + "\n";
    }
    return text;
}

// The emblem's blocks, quadrants and lines in the terminal, and with the
// Linux console's blocks alone. NUCLIVO_UPDATE_GOLDEN=1 writes them afresh.
TEST(ShowTitle, MatchesTheGoldenTerminalText) {
    const Console console = titleScreen();
    for (const auto& [name, reading] :
         {std::pair{"title_terminal.txt", CellReading{}},
          std::pair{"title_linux_console.txt", CellReading{.codePageBlocksOnly = true}}}) {
        const std::string golden = std::string(NUCLIVO_SOURCE_DIR "/tests/graphics/") + name;
        const std::string text = cellText(console, reading);
        if (std::getenv("NUCLIVO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
        EXPECT_EQ(text, readFile(golden)) << "the title's cells differ from " << golden;
    }
}

}  // namespace

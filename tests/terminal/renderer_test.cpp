// Golden bytes of the terminal renderer: what is sent for a frame against
// the frame the terminal already shows.
#include <gtest/gtest.h>

#include <functional>

#include "frontends/terminal/terminalrenderer.h"
#include "tests/support/casename.h"

namespace {

constexpr std::uint32_t Black = 0x000000, Blue = 0x0000AA, Green = 0x00AA00, White = 0xFFFFFF, Yellow = 0xFFFF55;
const std::string Begin = "\x1b[?2026h", End = "\x1b[?2026l";

using Frame = std::vector<TerminalCell>;

Frame solidFrame(int rows, std::uint32_t colour) {
    return Frame(static_cast<std::size_t>(rows) * TerminalColumns, TerminalCell{U' ', colour, colour});
}

void put(Frame& frame, int row, int column, const std::u32string& text, std::uint32_t fg, std::uint32_t bg) {
    for (char32_t symbol : text)
        frame[static_cast<std::size_t>(row * TerminalColumns + column++)] = TerminalCell{symbol, fg, bg};
}

TEST(TerminalRenderer, FirstFrameClearsAndSendsEveryCellWithColoursOnce) {
    TerminalScreen screen;
    Frame frame = solidFrame(1, Green);
    put(frame, 0, 78, U"ok", White, Green);
    EXPECT_EQ(renderFrame(screen, frame),
              "\x1b[0m\x1b[2J\x1b[H\x1b[48;2;0;170;0m" + std::string(78, ' ') + "\x1b[38;2;255;255;255mok");
    EXPECT_EQ(renderFrame(screen, frame), "");  // nothing changed: nothing sent
    forgetScreen(screen);
    EXPECT_EQ(renderFrame(screen, frame).substr(0, 8), "\x1b[0m\x1b[2J");
}

struct ChangeCase {
    const char* name;
    std::function<void(Frame&)> change;
    std::string expected;  // the bytes sent
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// A frame the kernel may hand to the terminal in pieces goes between the
// synchronized-output markers, so that it is drawn at once; one that
// arrives whole needs none.
TEST(TerminalRenderer, OnlyAFrameLongerThanAWholeWriteIsSynchronized) {
    Frame frame = solidFrame(43, Black);
    TerminalScreen screen;
    renderFrame(screen, frame);
    for (int row = 0; row < 43; ++row) put(frame, row, 0, std::u32string(80, U'x'), row % 2 ? Yellow : White, Blue);
    const std::string screenful = renderFrame(screen, frame);
    ASSERT_GT(screenful.size(), 2048u);
    EXPECT_EQ(screenful.substr(0, Begin.size()), Begin);
    EXPECT_EQ(screenful.substr(screenful.size() - End.size()), End);
    put(frame, 5, 5, U"y", White, Blue);
    const std::string cell = renderFrame(screen, frame);
    EXPECT_EQ(cell.find(Begin), std::string::npos) << cell;
    EXPECT_EQ(cell.find(End), std::string::npos) << cell;
}

// From a shown frame of "Hello" in white on green, the cursor just past the
// last cell of row 2 and white on green in force.
class TerminalChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(TerminalChange, SendsOnlyTheChangedCellsWithTheShortestMovesAndColours) {
    Frame frame = solidFrame(2, Green);
    put(frame, 0, 0, U"Hello", White, Green);
    TerminalScreen screen;
    renderFrame(screen, frame);
    GetParam().change(frame);
    EXPECT_EQ(renderFrame(screen, frame), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, TerminalChange,
    testing::Values(
        ChangeCase{"OneCell", [](Frame& f) { put(f, 1, 10, U"X", White, Green); }, "\x1b[11GX"},
        // The unchanged 'e' between two changes is cheaper to send again than to skip.
        ChangeCase{"TwoCellsAndAGap", [](Frame& f) { put(f, 0, 0, U"JeL", White, Green); }, "\x1b[HJeL"},
        // A cell of the foreground colour is a full block: no colour code.
        ChangeCase{"SolidCellInTheForeground", [](Frame& f) { put(f, 1, 0, U" ", White, White); }, "\r\u2588"},
        ChangeCase{"NewForegroundOnly", [](Frame& f) { put(f, 1, 79, U"Z", Yellow, Green); },
                   "\x1b[80G\x1b[38;2;255;255;85mZ"},
        ChangeCase{"BothColours", [](Frame& f) { put(f, 0, 5, U"\u2580", Blue, Black); },
                   "\x1b[1;6H\x1b[38;2;0;0;170;48;2;0;0;0m\u2580"},
        // A new background for most of the screen: erased in one go.
        ChangeCase{"NewScreenBackground",
                   [](Frame& f) {
                       f = solidFrame(2, Black);
                       put(f, 0, 0, U"Hi", White, Black);
                   },
                   "\x1b[48;2;0;0;0m\x1b[2J\x1b[HHi"},
        ChangeCase{"BlankToTheEndOfTheRow", [](Frame& f) { put(f, 1, 40, std::u32string(40, U' '), Black, Black); },
                   "\x1b[41G\x1b[48;2;0;0;0m\x1b[K"},
        // The erase leaves the cursor at the run's start.
        ChangeCase{"BlankRunThenACharacter",
                   [](Frame& f) {
                       put(f, 1, 10, std::u32string(20, U' '), Black, Black);
                       put(f, 1, 30, U"Q", White, Green);
                   },
                   "\x1b[11G\x1b[48;2;0;0;0m\x1b[20X\x1b[31G\x1b[48;2;0;170;0mQ"},
        ChangeCase{"BlankGap",
                   [](Frame& f) {
                       put(f, 1, 78, U"ab", White, Green);
                       put(f, 1, 76, U"c", White, Green);
                   },
                   "\x1b[77Gc ab"}),
    caseName);

// The line editor's step: the typed character replaces the cursor mark, and
// the mark (a cell of the text colour) moves one cell right.
TEST(TerminalRenderer, ATypedCharacterCostsAFewBytes) {
    Frame frame = solidFrame(1, Green);
    put(frame, 0, 10, U" ", White, White);
    TerminalScreen screen;
    renderFrame(screen, frame);
    put(frame, 0, 10, U"x", White, Green);
    put(frame, 0, 11, U" ", White, White);
    EXPECT_EQ(renderFrame(screen, frame), "\x1b[11G\x1b[38;2;255;255;255mx\u2588");
    put(frame, 0, 11, U"y", White, Green);
    put(frame, 0, 12, U" ", White, White);
    EXPECT_EQ(renderFrame(screen, frame), "\by\u2588");
}

TEST(TerminalRenderer, AChangeOfPaletteEntryZeroRecoloursEveryCellOfColourZero) {
    std::array<std::uint32_t, 16> palette{};
    palette[0] = Black;
    palette[2] = Green;
    palette[15] = White;
    const auto frameIn = [](const std::array<std::uint32_t, 16>& p) {
        Frame frame(TerminalColumns, resolveCell({U' ', 2, 2}, p));
        frame[0] = resolveCell({U'H', 15, 0}, p);
        frame[1] = resolveCell({U'i', 15, 0}, p);
        frame[79] = resolveCell({U' ', 15, 0}, p);  // a blank of colour 0
        return frame;
    };
    TerminalScreen screen;
    renderFrame(screen, frameIn(palette));
    palette[0] = Blue;
    EXPECT_EQ(renderFrame(screen, frameIn(palette)), "\r\x1b[48;2;0;0;170mHi\x1b[80G ");
}

TEST(TerminalRenderer, AScrolledTextWindowIsMovedByTheTerminal) {
    Frame frame = solidFrame(5, Black);
    for (int r = 0; r < 5; ++r) put(frame, r, 0, std::u32string(80, U'a' + static_cast<char32_t>(r)), White, Black);
    TerminalScreen screen;
    renderFrame(screen, frame);

    Frame scrolled = solidFrame(5, Black);
    std::copy(frame.begin() + TerminalColumns, frame.end(), scrolled.begin());
    std::fill(scrolled.end() - TerminalColumns, scrolled.end(), TerminalCell{U' ', Black, Black});
    EXPECT_EQ(renderFrame(screen, scrolled), "\x1b[1;5r\x1b[S\x1b[r\x1b[5H\x1b[K");

    // A scroll of two rows in the middle, the rows around it kept.
    Frame middle = scrolled;
    std::copy(scrolled.begin() + 3 * TerminalColumns, scrolled.begin() + 4 * TerminalColumns,
              middle.begin() + TerminalColumns);
    put(middle, 2, 0, std::u32string(80, U'x'), White, Black);
    put(middle, 3, 0, std::u32string(80, U'y'), White, Black);
    EXPECT_EQ(renderFrame(screen, middle),
              "\x1b[2;4r\x1b[2S\x1b[r\n\n" + std::string(80, 'x') + "\r\n" + std::string(80, 'y'));
    EXPECT_EQ(screen.cells, middle);
}

struct ColoursCase {
    const char* name;
    TerminalColours colours;
    std::string expected;  // after the clear
};

void PrintTo(const ColoursCase& c, std::ostream* out) { *out << c.name; }

class TerminalColourCodes : public testing::TestWithParam<ColoursCase> {};

// "ok" in white on green, then a cell of bright yellow: the Linux console
// has no bright backgrounds, so that cell is a full block in it.
TEST_P(TerminalColourCodes, NameEachColourAsTheTerminalTakesIt) {
    TerminalScreen screen;
    screen.colours = GetParam().colours;
    Frame frame = solidFrame(1, Green);
    put(frame, 0, 0, U"ok", White, Green);
    put(frame, 0, 2, U" ", Yellow, Yellow);
    const std::string sent = renderFrame(screen, frame);
    const std::string start = "\x1b[0m\x1b[2J\x1b[H";
    ASSERT_EQ(sent.substr(0, start.size()), start);
    EXPECT_EQ(sent.substr(start.size(), GetParam().expected.size()), GetParam().expected);
    forgetScreen(screen);
    EXPECT_EQ(screen.colours, GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TerminalColourCodes,
    testing::Values(ColoursCase{"TrueColour", TerminalColours::TrueColour,
                                "\x1b[38;2;255;255;255;48;2;0;170;0mok\x1b[48;2;255;255;85m "},
                    ColoursCase{"Palette256", TerminalColours::Palette256, "\x1b[38;5;231;48;5;34mok\x1b[48;5;227m "},
                    ColoursCase{"Console16", TerminalColours::Console16, "\x1b[1;37;42mok\x1b[1;33m\u2588 "}),
    caseName);

// The Linux console's codes name its colours in another order than the
// EGA's: each EGA colour must get the code of the same colour, or the result
// screens (white on blue) come out white on red.
TEST(TerminalRenderer, TheLinuxConsoleGetsTheCodeOfEachEgaColour) {
    const struct {
        std::uint32_t rgb;
        const char* foreground;  // its SGR parameters
        const char* background;  // "" for a bright colour: no background of its own
    } colours[] = {
        {0x000000, "22;30", "40"}, {0x0000AA, "22;34", "44"}, {0x00AA00, "22;32", "42"}, {0x00AAAA, "22;36", "46"},
        {0xAA0000, "22;31", "41"}, {0xAA00AA, "22;35", "45"}, {0xAA5500, "22;33", "43"}, {0xAAAAAA, "22;37", "47"},
        {0x555555, "1;30", ""},    {0x5555FF, "1;34", ""},    {0x55FF55, "1;32", ""},    {0x55FFFF, "1;36", ""},
        {0xFF5555, "1;31", ""},    {0xFF55FF, "1;35", ""},    {0xFFFF55, "1;33", ""},    {0xFFFFFF, "1;37", ""},
    };
    const std::string start = "\x1b[0m\x1b[2J\x1b[H";
    for (const auto& colour : colours) {
        const std::uint32_t other = colour.rgb == Blue ? Green : Blue;
        TerminalScreen screen;
        screen.colours = TerminalColours::Console16;
        Frame frame = solidFrame(1, other);
        put(frame, 0, 0, U"A", colour.rgb, other);
        const std::string onOther = std::string("\x1b[") + colour.foreground + (other == Blue ? ";44mA" : ";42mA");
        EXPECT_EQ(renderFrame(screen, frame).substr(start.size(), onOther.size()), onOther) << std::hex << colour.rgb;
        if (!*colour.background) continue;
        screen = TerminalScreen{};
        screen.colours = TerminalColours::Console16;
        frame = solidFrame(1, colour.rgb);
        put(frame, 0, 0, U"A", White, colour.rgb);
        const std::string asBackground = std::string("\x1b[1;37;") + colour.background + "mA";
        EXPECT_EQ(renderFrame(screen, frame).substr(start.size(), asBackground.size()), asBackground)
            << std::hex << colour.rgb;
    }
}

// The letter under the insert mark: underlined, that cell alone.
TEST(TerminalRenderer, AnUnderlinedCellEndsItsUnderline) {
    Frame frame = solidFrame(1, Green);
    put(frame, 0, 0, U"abc", White, Green);
    TerminalScreen screen;
    renderFrame(screen, frame);
    frame[1].underlined = true;
    EXPECT_EQ(renderFrame(screen, frame), "\x1b[2G\x1b[4mb\x1b[24m");
    // Rewriting the cells before a change may not drop the underline.
    put(frame, 0, 2, U"d", White, Green);
    EXPECT_EQ(renderFrame(screen, frame), "d");
    frame[1].underlined = false;
    put(frame, 0, 3, U"e", White, Green);
    EXPECT_EQ(renderFrame(screen, frame), "\b\bbde");
}

TEST(TerminalRenderer, ResolvesCellsThroughThePalette) {
    std::array<std::uint32_t, 16> palette{};
    palette[1] = Blue;
    palette[2] = Green;
    palette[7] = Green;
    EXPECT_EQ(resolveCell({U'A', 1, 2}, palette), (TerminalCell{U'A', Blue, Green}));
    EXPECT_EQ(resolveCell({U' ', 1, 2}, palette), (TerminalCell{U' ', Green, Green}));
    EXPECT_EQ(resolveCell({U'\u2588', 1, 2}, palette), (TerminalCell{U' ', Blue, Blue}));
    EXPECT_EQ(resolveCell({U'A', 7, 2}, palette), (TerminalCell{U' ', Green, Green}));  // one colour to see
}

// On a terminal of 120 x 50 the picture starts at row 4, column 21: the
// clear paints the margin black, and moves to the grid's first column are
// absolute there (CR would go to the margin), as is the scroll region.
TEST(TerminalRenderer, APictureOnALargerTerminalIsCentredOnBlack) {
    TerminalScreen screen;
    placeScreen(screen, 120, 50);
    Frame frame = solidFrame(5, Black);
    for (int r = 0; r < 5; ++r) put(frame, r, 0, std::u32string(80, U'a' + static_cast<char32_t>(r)), White, Green);
    const std::string first = renderFrame(screen, frame);
    const std::string start = "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J\x1b[4;21H";
    EXPECT_EQ(first.substr(0, start.size()), start) << first;
    put(frame, 1, 0, U"X", White, Green);
    EXPECT_EQ(renderFrame(screen, frame), "\x1b[5;21HX");
    put(frame, 1, 40, std::u32string(40, U' '), Blue, Blue);
    // Erased as far as the picture's edge, not to the end of the terminal's row.
    EXPECT_EQ(renderFrame(screen, frame), "\x1b[61G\x1b[48;2;0;0;170m\x1b[40X");

    Frame scrolled = solidFrame(5, Black);
    std::copy(frame.begin() + TerminalColumns, frame.end(), scrolled.begin());
    put(scrolled, 4, 0, std::u32string(80, U'z'), White, Green);
    // The row that comes in is black from margin to margin.
    EXPECT_EQ(renderFrame(screen, scrolled).substr(0, 25), "\x1b[48;2;0;0;0m\x1b[4;8r\x1b[S\x1b[r");
}

struct AsciiCase {
    const char* name;
    char32_t symbol;
    TerminalCell shown;  // in blue on green
};

void PrintTo(const AsciiCase& c, std::ostream* out) { *out << c.name; }

class AsciiTerminalBlock : public testing::TestWithParam<AsciiCase> {};

// Without UTF-8 a block is the nearest of a space, '#' and a cell of its
// colour; other symbols are kept for the output to name.
TEST_P(AsciiTerminalBlock, IsTheNearestOfSpaceHashAndItsColour) {
    std::array<std::uint8_t, 16> palette{};
    palette[1] = 1;  // the EGA's blue and green
    palette[2] = 2;
    const Frame frame =
        terminalFrame({CellLook{GetParam().symbol, 1, 2}}, palette, TerminalCharacters::AsciiLineDrawing);
    EXPECT_EQ(frame, Frame{GetParam().shown});
}

INSTANTIATE_TEST_SUITE_P(Blocks, AsciiTerminalBlock,
                         testing::Values(AsciiCase{"Full", U'\u2588', {U' ', Blue, Blue}},
                                         AsciiCase{"SevenEighths", U'\u2587', {U' ', Blue, Blue}},
                                         AsciiCase{"UpperHalf", U'\u2580', {U'#', Blue, Green}},
                                         AsciiCase{"DarkShade", U'\u2593', {U'#', Blue, Green}},
                                         AsciiCase{"LightShade", U'\u2591', {U'#', Blue, Green}},
                                         AsciiCase{"LowerEighth", U'\u2581', {U' ', Green, Green}},
                                         AsciiCase{"Line", U'\u2554', {U'\u2554', Blue, Green}}),
                         caseName);

// Lines and corners, single and double, in the line drawing set, switched
// to and back by the frame's end (spaces are alike in both); accented
// letters without their accents, and '?' for the rest.
TEST(TerminalRenderer, AnAsciiTerminalGetsLineDrawingAndAsciiAlone) {
    TerminalScreen screen;
    screen.characters = TerminalCharacters::AsciiLineDrawing;
    Frame frame = solidFrame(1, Green);
    put(frame, 0, 0, U"a\u250c\u2500\u2557b\u00e9\u2248\u2502", White, Green);
    const std::string sent = renderFrame(screen, frame);
    const std::string text = "a\x1b(0lqk\x1b(Bbe?\x1b(0x" + std::string(72, ' ') + "\x1b(B";
    ASSERT_GE(sent.size(), text.size());
    EXPECT_EQ(sent.substr(sent.size() - text.size()), text);
    EXPECT_FALSE(screen.lineDrawing);
}

}  // namespace

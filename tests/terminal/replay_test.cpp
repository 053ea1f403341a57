// The terminal painter's road, frame by frame, against a repaint: after any
// run of frames the bytes sent one frame after another leave a terminal
// showing what a whole repaint of the last frame painted shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/console.h"
#include "frontends/terminal/terminalrenderer.h"
#include "tests/support/casename.h"
#include "tests/support/testconsole.h"
#include "tests/support/virtualterminal.h"

namespace {

// A seeded run of changes, as the program's screens make them: text in
// every colour and symbol, palette changes, scrolls of the text window,
// cursor marks, boxes, clears and the switch of the grid.
class RandomScreens {
public:
    explicit RandomScreens(unsigned seed) : random_(seed) {}

    void step(Console& console) {
        const int rows = console.textRows;
        switch (pick(12)) {
        case 0:
        case 1:
        case 2: {
            const int column = 1 + pick(TextColumns);
            setColour(console, pick(16));
            moveCursor(console, 1 + pick(rows), column);
            writeText(console, randomText(1 + pick(TextColumns - column + 1)));
            break;
        }
        case 3:
            console.palette[static_cast<std::size_t>(pick(16))] = static_cast<std::uint8_t>(pick(64));
            [[fallthrough]];
        case 4: markChanged(console); break;
        case 5: setColour(console, pick(16), pick(64)); break;
        case 6: {  // a line written at the window's foot scrolls it
            const int top = 1 + pick(rows);
            console.textWindow = TextWindow{top, top + pick(rows - top + 1)};
            moveCursor(console, console.textWindow.bottom, 1);
            writeText(console, randomText(pick(TextColumns)));
            for (int lines = 1 + pick(3); lines > 0; --lines) lineEnd(console);
            resetTextWindow(console);
            break;
        }
        case 7: xorCharacter(console, 1 + pick(rows), 1 + pick(TextColumns), pick(2) ? 220 : 219); break;
        case 8: {
            const int x = pick(620), y = pick(330);
            drawBox(console, x, y, x + pick(640 - x - 1), y + pick(350 - y - 1), pick(16), pick(2) == 0);
            break;
        }
        case 9:
            resetTextWindow(console);
            if (pick(4) == 0) clearScreen(console);
            break;
        case 10:
            if (pick(6) == 0) setTextSize(console, TextColumns, rows == 43 ? 25 : 43);
            resetTextWindow(console);
            break;
        default: break;  // a frame drawn again, the same
        }
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    // Any character the font draws: letters, lines, blocks, shades.
    std::string randomText(int length) {
        std::string text;
        for (int i = 0; i < length; ++i) text += static_cast<char>(pick(5) == 0 ? 32 + pick(224) : 'a' + pick(26));
        return text;
    }

    std::mt19937 random_;
};

struct ReplayCase {
    const char* name;
    TerminalColours colours;
    unsigned seed;
    TerminalCharacters characters = TerminalCharacters::Utf8;
    int columns = TerminalColumns, rows = PictureRows;  // of the terminal: the least the front end takes
};

void PrintTo(const ReplayCase& c, std::ostream* out) { *out << c.name; }

class Replay : public testing::TestWithParam<ReplayCase> {};

// A screen as the case's terminal takes it, placed on it.
TerminalScreen freshScreen(const ReplayCase& c) {
    TerminalScreen screen;
    screen.colours = c.colours;
    screen.characters = c.characters;
    placeScreen(screen, c.columns, c.rows);
    return screen;
}

// A black cell as the case's terminal shows it.
VirtualTerminal::Cell blackCell(const ReplayCase& c) {
    TerminalScreen screen;
    screen.colours = c.colours;
    VirtualTerminal terminal(PictureRows, TerminalColumns);
    terminal.feed(renderFrame(screen, std::vector<TerminalCell>(TerminalColumns, TerminalCell{U' ', 0, 0})));
    return terminal.at(0, 0);
}

bool hasNonAscii(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) > 127; });
}

// Below the grid (25 rows on a terminal of 43) the terminal may be erased
// in any colour, but shows nothing. Around the picture, on a larger
// terminal, it is black throughout. A terminal without UTF-8 gets ASCII
// alone, and each frame leaves it in ASCII.
TEST_P(Replay, FrameByFrameShowsWhatARepaintShows) {
    const ReplayCase& c = GetParam();
    Console console = makeGraphicsConsole();
    RandomScreens screens(c.seed);
    TerminalPainter painter(c.colours, c.characters);
    painter.place(c.columns, c.rows);
    VirtualTerminal terminal(c.rows, c.columns);
    const VirtualTerminal::Cell black = blackCell(c);
    const TerminalScreen placed = freshScreen(c);
    for (int step = 0; step < 300; ++step) {
        screens.step(console);
        const std::string sent = painter.paint(console);
        terminal.feed(sent);
        TerminalScreen fresh = placed;
        VirtualTerminal repainted(c.rows, c.columns);
        repainted.feed(renderFrame(fresh, painter.frame()));
        ASSERT_EQ(terminal.faults(), std::vector<std::string>{}) << "step " << step;
        ASSERT_EQ(repainted.faults(), std::vector<std::string>{}) << "step " << step;
        ASSERT_FALSE(terminal.lineDrawing()) << "step " << step;
        if (c.characters != TerminalCharacters::Utf8) {
            ASSERT_FALSE(hasNonAscii(sent)) << "step " << step;
        }
        const int gridRows = static_cast<int>(painter.frame().size()) / TextColumns;
        for (int row = 0; row < c.rows; ++row)
            for (int column = 0; column < c.columns; ++column) {
                const int gridRow = row - placed.top, gridColumn = column - placed.left;
                const bool inPicture =
                    gridRow >= 0 && gridRow < PictureRows && gridColumn >= 0 && gridColumn < TerminalColumns;
                const VirtualTerminal::Cell& shown = terminal.at(row, column);
                ASSERT_TRUE(!inPicture           ? VirtualTerminal::looksAlike(shown, black)
                            : gridRow < gridRows ? VirtualTerminal::looksAlike(shown, repainted.at(row, column))
                                                 : shown.symbol == U' ')
                    << "step " << step << ", row " << row << ", column " << column << "\n"
                    << terminal.describeRow(row) << "\nwhere a repaint shows\n"
                    << repainted.describeRow(row);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, Replay,
    testing::Values(ReplayCase{"TrueColour1", TerminalColours::TrueColour, 1},
                    ReplayCase{"TrueColour2", TerminalColours::TrueColour, 2},
                    ReplayCase{"TrueColour3", TerminalColours::TrueColour, 3},
                    ReplayCase{"Palette256", TerminalColours::Palette256, 4},
                    ReplayCase{"Console16", TerminalColours::Console16, 5},
                    ReplayCase{"Centred", TerminalColours::TrueColour, 6, TerminalCharacters::Utf8, 120, 50},
                    ReplayCase{"CentredOddSizes", TerminalColours::Palette256, 7, TerminalCharacters::Utf8, 83, 44},
                    ReplayCase{"Ascii", TerminalColours::TrueColour, 8, TerminalCharacters::AsciiLineDrawing},
                    ReplayCase{"AsciiCentredConsole16", TerminalColours::Console16, 9,
                               TerminalCharacters::AsciiLineDrawing, 100, 45}),
    caseName);

// The terminal itself: each sequence the renderer sends does what a
// terminal does with it, and what it never sends is a fault.
TEST(VirtualTerminalOfTheTests, TakesTheRenderersSequences) {
    VirtualTerminal terminal(3, 80);
    terminal.feed(
        "\x1b[?2026h\x1b[48;2;0;0;170m\x1b[2J\x1b[2;3H\x1b[38;5;231mab\x1b[4mc\x1b[24m\x1b[1;37;42md\x1b[?2026l");
    EXPECT_EQ(terminal.at(1, 2).symbol, U'a');
    EXPECT_TRUE(terminal.at(1, 4).underlined);
    EXPECT_FALSE(terminal.at(1, 5).underlined);
    EXPECT_TRUE(VirtualTerminal::looksAlike(terminal.at(0, 0), terminal.at(2, 79)));  // erased in the background
    EXPECT_FALSE(VirtualTerminal::looksAlike(terminal.at(1, 2), terminal.at(1, 5)));  // other colours
    terminal.feed("\x1b[80G\xe2\x96\x88\r\n\x1b[K");  // a full block in the last column, then a wrap-free move
    EXPECT_EQ(terminal.at(1, 79).symbol, U'\u2588');
    EXPECT_EQ(terminal.at(2, 0).symbol, U' ');
    terminal.feed("\x1b[1;2r\x1b[S\x1b[r");
    EXPECT_EQ(terminal.at(0, 2).symbol, U'a');  // row 2 moved up into row 1
    EXPECT_EQ(terminal.faults(), std::vector<std::string>{});
    terminal.feed("\x1b[80Gxy\x1b[C\x1b[5n");
    EXPECT_EQ(terminal.faults(),
              (std::vector<std::string>{"text with a wrap pending", "CUF with a wrap pending", "CSI 5n"}));
}

}  // namespace

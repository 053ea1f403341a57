#pragma once
// The terminal's picture as a byte stream. The pipeline: the console's cells
// are classified (cellreading.h) and resolved through the palette to RGB; each cell
// that differs from what the terminal already shows is sent, with the
// cheapest cursor move and only the colour codes not already in force; a
// scrolled block of rows is moved by the terminal itself. The result is one
// string, wrapped in synchronized-output markers when long, for one write.
// TerminalPainter runs the pipeline from frame to frame for the front end.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/console.h"
#include "frontends/shared/cellreading.h"

// One cell as the terminal shows it. A cell of one colour is a space whose
// foreground equals its background (either may be sent: see renderFrame).
struct TerminalCell {
    char32_t symbol = 0;           // 0: not known to be on the terminal
    std::uint32_t foreground = 0;  // 0xRRGGBB
    std::uint32_t background = 0;
    std::uint8_t underlined = 0;  // a flag
    std::uint8_t unused[3] = {};  // so that a cell is its bytes alone: frames compare as memory
    bool operator==(const TerminalCell& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};
static_assert(std::has_unique_object_representations_v<TerminalCell>);

// The colours a terminal takes: 24-bit, the 256 of xterm's palette (the
// nearest is sent), or the Linux console's 16 (8 of them as backgrounds).
enum class TerminalColours { TrueColour, Palette256, Console16 };

// The characters a terminal takes: UTF-8, or (its locale's codeset is not
// UTF-8) ASCII with the line drawing of the alternate character set that
// every VT100-descended terminal has; blocks are then '#', a space or a cell
// of one colour, whichever covers the cell nearest.
enum class TerminalCharacters { Utf8, AsciiLineDrawing };

// The nearest of the 256 colours to the colours last asked for: a frame has few.
struct Nearest256Cache {
    std::array<std::pair<std::uint32_t, int>, 16> recent{};  // code 0: no entry
    std::size_t next = 0;
};

// What the renderer has put on the terminal so far.
struct TerminalScreen {
    TerminalColours colours = TerminalColours::TrueColour;     // kept by forgetScreen
    TerminalCharacters characters = TerminalCharacters::Utf8;  // kept by forgetScreen
    int top = 0, left = 0;            // the grid's first cell on the terminal, from 0; kept by forgetScreen
    bool margin = false;              // the terminal is larger than the picture: black around it; kept by forgetScreen
    bool lineDrawing = false;         // the alternate character set is in force
    int rows = 0;                     // 0: nothing known; the next frame clears and sends every cell
    std::vector<TerminalCell> cells;  // rows x 80
    int cursorRow = -1;               // from 0; -1 unknown
    int cursorColumn = -1;            // from 0; 80 after the last column was written
    bool foregroundKnown = false, backgroundKnown = false;
    std::uint32_t foreground = 0, background = 0;
    Nearest256Cache nearest;  // kept by forgetScreen
};

// The text grid, one terminal cell a column.
constexpr int TerminalColumns = TextColumns;
// The rows of the picture: the most the grid has.
constexpr int PictureRows = 43;

// A terminal of this size shows the picture in its middle, black around it:
// nothing of it is known then.
void placeScreen(TerminalScreen& screen, int columns, int rows);

// After anything else was written to the terminal (a notice, a resize):
// nothing is known of it but the colours it takes.
void forgetScreen(TerminalScreen& screen);

// The cell a classified look shows through the palette (RGB per colour number).
TerminalCell resolveCell(const CellLook& look, const std::array<std::uint32_t, 16>& paletteRgb);

// Classified cells through the console's palette (6-bit display values).
std::vector<TerminalCell> terminalFrame(const std::vector<CellLook>& looks, const std::array<std::uint8_t, 16>& palette,
                                        TerminalCharacters characters = TerminalCharacters::Utf8);

// The bytes that turn what `screen` shows into `frame` (80 cells per row,
// row by row), empty when nothing changed; `screen` then describes `frame`.
// From a fresh screen: the whole frame repainted.
std::string renderFrame(TerminalScreen& screen, const std::vector<TerminalCell>& frame);

// The terminal as the front end paints it: the console's cells as it reads
// them, their colours through the palette last shown, and what the terminal
// shows. From frame to frame only the rows drawn on are read and resolved
// again, and only the cells that differ are sent.
class TerminalPainter {
public:
    explicit TerminalPainter(TerminalColours colours = TerminalColours::TrueColour,
                             TerminalCharacters characters = TerminalCharacters::Utf8);
    // The terminal's size: the picture goes in its middle, with a black
    // margin around it (as the window's letterbox), and is repainted.
    void place(int columns, int rows);
    // The bytes that turn what the terminal shows into the console's frame,
    // its (hidden) cursor then at the console's text cursor, where the
    // program writes next: a character typed there needs no move of its
    // own. Empty when the terminal shows that frame already.
    std::string paint(const Console& console);
    // Something else was written to the terminal (a notice, a resize, a
    // stop): nothing of what it shows is known, the next paint repaints.
    void forget() { forgetScreen(screen_); }
    TerminalColours colours() const { return screen_.colours; }
    TerminalCharacters characters() const { return screen_.characters; }
    // The frame last painted, row by row.
    const std::vector<TerminalCell>& frame() const { return frame_; }

private:
    CellReader cells_;
    std::vector<TerminalCell> frame_;         // the cells' looks through palette_
    std::array<std::uint8_t, 16> palette_{};  // as last shown
    TerminalScreen screen_;
};

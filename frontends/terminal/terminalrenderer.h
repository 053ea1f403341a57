#pragma once
// The terminal's picture as a byte stream. The pipeline: the console's cells
// are classified (cells.h) and resolved through the palette to RGB; each cell
// that differs from what the terminal already shows is sent, with the
// cheapest cursor move and only the colour codes not already in force; a
// scrolled block of rows is moved by the terminal itself. The result is one
// string, wrapped in synchronized-output markers, for one write.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "console/console.h"
#include "frontends/shared/cells.h"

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

// What the renderer has put on the terminal so far.
struct TerminalScreen {
    TerminalColours colours = TerminalColours::TrueColour;  // kept by forgetScreen
    int rows = 0;                     // 0: nothing known; the next frame clears and sends every cell
    std::vector<TerminalCell> cells;  // rows x 80
    int cursorRow = -1;               // from 0; -1 unknown
    int cursorColumn = -1;            // from 0; 80 after the last column was written
    bool foregroundKnown = false, backgroundKnown = false;
    std::uint32_t foreground = 0, background = 0;
};

// The text grid, one terminal cell a column.
constexpr int TerminalColumns = TextColumns;

// After anything else was written to the terminal (a notice, a resize):
// nothing is known of it but the colours it takes.
void forgetScreen(TerminalScreen& screen);

// The cell a classified look shows through the palette (RGB per colour number).
TerminalCell resolveCell(const CellLook& look, const std::array<std::uint32_t, 16>& paletteRgb);

// Classified cells through the console's palette (6-bit display values).
std::vector<TerminalCell> terminalFrame(const std::vector<CellLook>& looks,
                                        const std::array<std::uint8_t, 16>& palette);
// The cells of `rows` (from 0) of such a frame resolved again from `looks`;
// gives how many cells of each row changed.
std::vector<int> updateTerminalRows(std::vector<TerminalCell>& frame, const std::vector<CellLook>& looks,
                                    const std::array<std::uint8_t, 16>& palette, const std::vector<int>& rows);

// The bytes that turn what `screen` shows into `frame` (80 cells per row,
// row by row), empty when nothing changed; `screen` then describes `frame`.
std::string renderFrame(TerminalScreen& screen, const std::vector<TerminalCell>& frame);
// The cells of each row of `frame` that differ from what `screen` shows;
// none known when `screen` has other rows.
std::vector<int> changedCells(const TerminalScreen& screen, const std::vector<TerminalCell>& frame);

// renderFrame when `changedOfRows` counts the cells of each row that differ
// from the frame last rendered on `screen` (changedCells, or known already).
std::string renderFrame(TerminalScreen& screen, const std::vector<TerminalCell>& frame,
                        const std::vector<int>& changedOfRows);
// renderFrame, then the terminal's (hidden) cursor moved to the console's
// text cursor, where the program writes next: a character typed there then
// needs no cursor move of its own.
std::string renderConsoleFrame(TerminalScreen& screen, const std::vector<TerminalCell>& frame,
                               const std::vector<int>& changedOfRows, const Console& console);

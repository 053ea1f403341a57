#pragma once
// What a person reads in each text cell of the surface: a glyph of the font
// in two colours, a space of one colour, or the nearest Unicode block or line
// character. Shared by the terminal renderer and the text snapshots.
#include <array>
#include <cstdint>
#include <vector>

struct Console;

struct CellLook {
    char32_t symbol = U' ';
    std::uint8_t foreground = 0;  // colour numbers
    std::uint8_t background = 0;
    bool underlined = false;  // a glyph under the insert mark (CellReading)
    std::uint8_t unused = 0;  // no padding: rows of looks compare as their bytes
};

// How cells are read for where they are shown; the defaults give what the
// pixels look like, as the snapshots' text has it.
struct CellReading {
    // Approximations only with code page 437's blocks and lines: the Linux
    // console's fonts have none of the other block elements.
    bool codePageBlocksOnly = false;
    // A glyph under the line editor's insert mark (the lower half block by
    // exclusive-or) as the glyph underlined, not the blocks the two make.
    bool insertMarkUnderlined = false;
};

// Rows of cells on the grid (cellHeight, console.h, gives their height).
int cellGridRows(const Console& console);
CellLook classifyCell(const Console& console, int row, int column, CellReading reading = {});  // from 0
std::vector<CellLook> classifyFrame(const Console& console, CellReading reading = {});         // row by row

// A front end's reading of a console's frames, kept from frame to frame:
// cells are read again only on the rows drawn on since the last reading, or
// everywhere when the grid changed or the palette shows other colour
// numbers alike.
class CellReader {
public:
    explicit CellReader(CellReading reading = {}) : reading_(reading) {}
    // Reads the console's frame; gives the rows (from 0) read again.
    std::vector<int> update(const Console& console);
    const std::vector<CellLook>& looks() const { return looks_; }  // row by row, as classifyFrame
    int rows() const { return rows_; }

private:
    CellReading reading_;
    std::vector<CellLook> looks_;
    std::vector<int> rowColours_;          // per row, the colour number of a row of one colour, else -1
    std::array<std::uint8_t, 16> seen_{};  // the colour numbers the palette then showed alike
    int rows_ = 0, height_ = 0;
    std::uint64_t version_ = 0;  // the console's frame version then
};

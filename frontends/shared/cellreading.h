#pragma once
// What a person reads in each text cell of the surface: a glyph of the font
// in two colours, a space of one colour, or the nearest Unicode block or line
// character. Shared by the terminal renderer and the text snapshots.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct Console;
struct Font;
struct GridTables;  // cellreading.cpp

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

// What reading cells of a font takes, for each height of cell and reading of
// the blocks, each built when first needed and kept with the cells read
// through it: whoever reads frame after frame keeps one.
class CellTables {
public:
    CellTables();
    CellTables(CellTables&&) noexcept;
    CellTables& operator=(CellTables&&) noexcept;
    ~CellTables();
    // The tables for the console's font and grid (all built again for
    // another font).
    GridTables& forGrid(const Console& console, CellReading reading);

private:
    const Font* font_ = nullptr;
    // 8 then 14 rows, each with all the blocks, then with code page 437's only.
    std::array<std::unique_ptr<GridTables>, 4> grids_;
};

// Rows of cells on the grid (cellHeight, console.h, gives their height).
int cellGridRows(const Console& console);
// One cell (from 0) or the whole frame (row by row), with tables of their
// own or with `tables`.
CellLook classifyCell(const Console& console, int row, int column, CellReading reading = {});
std::vector<CellLook> classifyFrame(const Console& console, CellReading reading = {});
std::vector<CellLook> classifyFrame(const Console& console, CellTables& tables, CellReading reading = {});

// A front end's reading of a console's frames, kept from frame to frame:
// cells are read again only on the rows drawn on since the last reading, or
// everywhere when the grid or the palette changed. Every row, since a cell of
// three or more colours takes each further colour with the nearer of its
// two main ones, which a palette of the same grouping can change.
class CellReader {
public:
    explicit CellReader(CellReading reading = {}) : reading_(reading) {}
    // Reads the console's frame; gives the rows (from 0) read again.
    std::vector<int> update(const Console& console);
    const std::vector<CellLook>& looks() const { return looks_; }  // row by row, as classifyFrame
    int rows() const { return rows_; }

private:
    CellReading reading_;
    CellTables tables_;
    std::vector<CellLook> looks_;
    std::vector<int> rowColours_;             // per row, the colour number of a row of one colour, else -1
    std::array<std::uint8_t, 16> palette_{};  // the console's palette then
    int rows_ = 0, height_ = 0;
    std::uint64_t version_ = 0;  // the console's frame version then
};

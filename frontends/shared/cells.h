#pragma once
// What a person reads in each text cell of the surface: a glyph of the font
// in two colours, a space of one colour, or the nearest Unicode block or line
// character. Shared by the terminal renderer and the text snapshots.
#include <cstdint>
#include <vector>

struct Console;

struct CellLook {
    char32_t symbol = U' ';
    std::uint8_t foreground = 0;  // colour numbers
    std::uint8_t background = 0;
};

// Rows of cells on the grid (cellHeight, console.h, gives their height).
int cellGridRows(const Console& console);
CellLook classifyCell(const Console& console, int row, int column);  // from 0
std::vector<CellLook> classifyFrame(const Console& console);         // row by row

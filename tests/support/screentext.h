#pragma once
// The screen read back as code page 437 text: a cell (row and column from 1)
// reads as the character whose glyph its lit pixels, of any colour on colour
// 0, match exactly. Unlike classifyCell (frontends/shared/cellreading.h), which
// finds the nearest look, nothing is approximated: a cell half drawn, or a
// stray pixel, matches no character.
#include <cstdint>
#include <string>

struct Console;

bool cellShows(const Console& console, int row, int column, std::uint8_t code);
// Whether the cells from (row, column) on show `text`.
bool rowShows(const Console& console, int row, int column, const std::string& text);
// The 80 characters of a row; a cell that matches no glyph reads as '?'.
// Of codes that share a glyph the blank comes first, then 33..255, then 0..31.
std::string rowText(const Console& console, int row);
// Row text with trailing blanks removed.
std::string trimmedRow(const Console& console, int row);
// The colour of a cell's first lit pixel, row by row; 0 when none is lit.
int cellInk(const Console& console, int row, int column);

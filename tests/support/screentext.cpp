/*
 * Reads text back from the pixels of the console by comparing each cell with the glyphs of its
 * font. litPixels and glyphBits bring screen and font into the same form, a bit per pixel, so a
 * cell matches when the two arrays are equal. Rows and columns count from 1. Colour plays no part
 * in the match: a pixel other than 0 counts as lit.
 */
#include "tests/support/screentext.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "console/console.h"

namespace {

// Large enough for both fonts. With 8-row cells the last six bytes stay zero on both sides, so
// whole arrays can be compared.
constexpr int TallestCell = 14;
using CellBits = std::array<std::uint8_t, TallestCell>;  // a byte per pixel row, leftmost pixel highest

CellBits litPixels(const Console& console, int row, int column) {
    const int height = cellHeight(console);
    const int x0 = (column - 1) * 8, y0 = (row - 1) * height;
    CellBits bits{};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 8; ++x)
            if (pixelAt(console, x0 + x, y0 + y) != 0) {
                std::uint8_t& line = bits[static_cast<std::size_t>(y)];
                // Pixel 0 sets 0x80 and pixel 7 sets 0x01.
                line = static_cast<std::uint8_t>(line | 0x80 >> x);
            }
    return bits;
}

CellBits glyphBits(const Console& console, std::uint8_t code) {
    CellBits bits{};
    if (cellHeight(console) == 8)
        std::copy(console.font->glyph8[code].begin(), console.font->glyph8[code].end(), bits.begin());
    else
        bits = console.font->glyph14[code];
    return bits;
}

}  // namespace

bool cellShows(const Console& console, int row, int column, std::uint8_t code) {
    return litPixels(console, row, column) == glyphBits(console, code);
}

bool rowShows(const Console& console, int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!cellShows(console, row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]))) return false;
    return true;
}

std::string rowText(const Console& console, int row) {
    std::string text;
    for (int column = 1; column <= TextColumns; ++column) {
        const CellBits lit = litPixels(console, row, column);
        char found = '?';
        // Tries codes 32 to 255 first and 0 to 31 last, because 256 to 287 wrap round to them.
        // Where several codes share a glyph, the first in this order wins, so a blank cell reads
        // as a space and not as a control code that looks the same. A cell that matches none stays
        // '?'.
        for (int code = 32; code < 256 + 32; ++code) {
            const auto character = static_cast<std::uint8_t>(code & 0xFF);
            if (glyphBits(console, character) == lit) {
                found = static_cast<char>(character);
                break;
            }
        }
        text += found;
    }
    return text;
}

std::string trimmedRow(const Console& console, int row) {
    std::string text = rowText(console, row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Returns the first nonzero pixel, scanning from the top row down and left to right, or 0 for a
// cell with nothing lit.
int cellInk(const Console& console, int row, int column) {
    const int height = cellHeight(console);
    for (int y = (row - 1) * height; y < row * height; ++y)
        for (int x = (column - 1) * 8; x < column * 8; ++x)
            if (pixelAt(console, x, y) != 0) return pixelAt(console, x, y);
    return 0;
}

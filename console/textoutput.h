#pragma once
// The text side of the console: the mode, the 80-column grid with its cursor
// and scrolling text window, the foreground and the font glyphs are drawn
// with.
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int TextColumns = 80;

enum class DisplayMode { Text, Graphics };

// Glyphs of code page 437: 8 x 8 for 43 rows, 8 x 14 for 25 rows. Each byte
// is one pixel row, bit 7 the leftmost pixel.
struct Font {
    std::array<std::array<std::uint8_t, 8>, 256> glyph8{};
    std::array<std::array<std::uint8_t, 14>, 256> glyph14{};
};

struct TextWindow {
    int top = 1;
    int bottom = 25;
};

struct TextOutput {
    DisplayMode mode = DisplayMode::Text;
    int textRows = 25;
    int cursorRow = 1;
    int cursorColumn = 1;  // 81: past the last column, the next character wraps first
    TextWindow textWindow{1, 25};
    int foreground = 7;
    const Font* font = nullptr;
};

// Index into a row-by-row grid of the 80 text columns, from 0.
inline std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>(row) * TextColumns + static_cast<std::size_t>(column);
}

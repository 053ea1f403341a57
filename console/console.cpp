#include "console/console.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/display.h"
#include "system/files.h"
#include "system/runerror.h"
#include "system/stop.h"

namespace {

void require(bool condition) {
    if (!condition) throw runError(ErrorNumber::IllegalFunctionCall);
}

void clearSurface(Console& console) { clearRectangle(console, {0, 0, SurfaceWidth - 1, SurfaceHeight - 1}); }

// A new text size or the graphics mode: the surface, palette and viewport
// start again, the text window is all rows but the last.
void setUpDisplay(Console& console) {
    clearSurface(console);
    console.palette = defaultPalette();
    markChanged(console);
    console.viewport = Viewport{};
    console.textWindow = TextWindow{1, console.textRows - 1};
    console.cursorRow = 1;
    console.cursorColumn = 1;
}

bool onSurface(int x, int y) { return x >= 0 && x < SurfaceWidth && y >= 0 && y < SurfaceHeight; }

// A glyph row's eight pixels as one word of eight bytes: 0xFF for a set bit,
// 0 for a clear one, the leftmost pixel (bit 7) first in memory. A row of
// text is then one store, its colour the mask and the colour in each byte.
constexpr std::array<std::uint64_t, 256> RowMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (std::size_t bits = 0; bits < masks.size(); ++bits) {
        std::array<std::uint8_t, 8> row{};
        for (std::size_t x = 0; x < 8; ++x) row[x] = (bits & (0x80u >> x)) ? 0xFF : 0;
        masks[bits] = std::bit_cast<std::uint64_t>(row);
    }
    return masks;
}();

std::uint64_t inEveryByte(int colour) { return static_cast<std::uint64_t>(colour & 0xFF) * 0x0101010101010101u; }

std::uint64_t loadRow(const std::uint8_t* pixels) {
    std::uint64_t row;
    std::memcpy(&row, pixels, sizeof row);
    return row;
}
// A lambda rather than a function, so that the glyph loops taking it inline it.
constexpr auto storeRow = [](std::uint8_t* pixels, std::uint64_t row) { std::memcpy(pixels, &row, sizeof row); };

// One glyph into the cell at `cell`, each glyph row combined with what is
// there by `apply`.
template <std::size_t Height, class Apply>
void drawGlyph(std::uint8_t* cell, const std::array<std::uint8_t, Height>& glyph, std::uint64_t ink, Apply apply) {
#pragma GCC unroll 14
    for (std::size_t y = 0; y < Height; ++y, cell += SurfaceWidth) apply(cell, RowMasks[glyph[y]] & ink);
}

template <std::size_t Height>
bool blankGlyph(const std::array<std::uint8_t, Height>& glyph) {
    static_assert(Height >= 8);
    return (loadRow(glyph.data()) | loadRow(glyph.data() + Height - 8)) == 0;
}

// Calls `draw` with the font's glyphs for the console's cell height and the
// first pixel of the cell at (row, column); without a font every glyph is
// blank.
template <class Draw>
void withGlyphs(Console& console, int row, int column, Draw draw) {
    static const Font blankFont{};
    const Font& font = console.font ? *console.font : blankFont;
    const int height = cellHeight(console);
    std::uint8_t* cell = &pixelAt(console, (column - 1) * 8, (row - 1) * height);
    if (height == 8)
        draw(font.glyph8, cell);
    else
        draw(font.glyph14, cell);
}

// The glyphs of `count` characters into the cells from (row, column) on,
// combined by `apply`.
template <class Apply>
void drawGlyphs(Console& console, int row, int column, const std::uint8_t* characters, std::size_t count, Apply apply) {
    const int height = cellHeight(console);
    markDrawn(console, (row - 1) * height, row * height - 1);
    const std::uint64_t ink = inEveryByte(console.foreground);
    withGlyphs(console, row, column, [&](const auto& glyphs, std::uint8_t* cell) {
        for (std::size_t i = 0; i < count; ++i, cell += 8) drawGlyph(cell, glyphs[characters[i]], ink, apply);
    });
}

// The same as drawGlyphs with storeRow, over cells blank since the last
// clear: a blank glyph (a space) would leave such a cell as it is, so only
// the others are drawn. The screens' lines are mostly blanks, laid on a
// screen just cleared.
void storeGlyphs(Console& console, int row, int column, const std::uint8_t* characters, std::size_t count) {
    const int height = cellHeight(console);
    const int top = (row - 1) * height, left = (column - 1) * 8;
    if (!blankSinceClear(console, {left, top, left + 8 * static_cast<int>(count) - 1, top + height - 1})) {
        drawGlyphs(console, row, column, characters, count, storeRow);
        return;
    }
    const std::uint64_t ink = inEveryByte(console.foreground);
    bool drawn = false;
    withGlyphs(console, row, column, [&](const auto& glyphs, std::uint8_t* cell) {
        for (std::size_t i = 0; i < count; ++i, cell += 8) {
            const auto& glyph = glyphs[characters[i]];
            if (blankGlyph(glyph)) continue;
            drawGlyph(cell, glyph, ink, storeRow);
            drawn = true;
        }
    });
    if (drawn)
        markDrawn(console, top, top + height - 1);
    else
        markRedrawn(console, top, top + height - 1);
}

// Text at the cursor, as writeCharacter writes each character; the run up
// to the end of a row is drawn at once.
void writeCharacters(Console& console, const std::uint8_t* characters, std::size_t count) {
    while (count > 0) {
        if (console.cursorColumn > TextColumns) lineEnd(console);
        const std::size_t run = std::min(count, static_cast<std::size_t>(TextColumns + 1 - console.cursorColumn));
        storeGlyphs(console, console.cursorRow, console.cursorColumn, characters, run);
        console.cursorColumn += static_cast<int>(run);
        characters += run;
        count -= run;
    }
}

void scrollWindow(Console& console) {
    const int height = cellHeight(console);
    const int firstLine = (console.textWindow.top - 1) * height;
    const int lastLine = console.textWindow.bottom * height;  // one past the window
    const int bottomRowLine = lastLine - height;
    std::uint8_t* base = console.pixels.data();
    std::memmove(base + static_cast<std::size_t>(firstLine) * SurfaceWidth,
                 base + static_cast<std::size_t>(firstLine + height) * SurfaceWidth,
                 static_cast<std::size_t>(bottomRowLine - firstLine) * SurfaceWidth);
    std::memset(base + static_cast<std::size_t>(bottomRowLine) * SurfaceWidth, 0,
                static_cast<std::size_t>(height) * SurfaceWidth);
    markDrawn(console, firstLine, lastLine - 1);
}

// Blanks to the next print zone: never more than one zone.
void writeSpaces(Console& console, int count) {
    static constexpr auto spaces = [] {
        std::array<std::uint8_t, ZoneWidth> blanks{};
        blanks.fill(' ');
        return blanks;
    }();
    writeCharacters(console, spaces.data(), static_cast<std::size_t>(count));
}

// One item's text and its separator: a text that does not fit the rest of
// the row starts on the next one.
void printText(Console& console, const std::string& text, PrintSeparator separator) {
    const int pos = console.cursorColumn - 1;
    if (static_cast<int>(text.size()) > TextColumns - pos && pos != 0) lineEnd(console);
    writeText(console, text);
    switch (separator) {
    case PrintSeparator::Adjacent: break;
    case PrintSeparator::NextZone: {
        const int at = console.cursorColumn - 1;
        const int n = ZoneWidth - at % ZoneWidth;
        if (n + ZoneWidth <= TextColumns - at)
            writeSpaces(console, n);
        else if (at != 0)
            lineEnd(console);
        break;
    }
    case PrintSeparator::EndOfLine: lineEnd(console); break;
    }
}

void printToScreen(Console& console, const std::vector<PrintEntry>& items) {
    for (const PrintEntry& entry : items) printText(console, itemText(entry.item), entry.separator);
}

// The whole list goes to the file in one write, its zones counted from the
// file's column, which each item's text moves on.
void printToFile(TextFile& file, const std::vector<PrintEntry>& items) {
    std::string bytes;
    int column = file.column;
    for (const PrintEntry& entry : items) {
        const std::size_t start = bytes.size();
        bytes += itemText(entry.item);
        column = columnAfter(column, std::string_view(bytes).substr(start));
        switch (entry.separator) {
        case PrintSeparator::Adjacent: break;
        case PrintSeparator::NextZone: {
            const int blanks = ZoneWidth - column % ZoneWidth;
            bytes.append(static_cast<std::size_t>(blanks), ' ');
            column += blanks;
            break;
        }
        case PrintSeparator::EndOfLine:
            bytes += "\r\n";
            column = 0;
            break;
        }
    }
    writeBytes(file, bytes);
}

// Keys arrived so far, without waiting; a waiting caller passes a timeout.
void collect(Console& console, int timeoutMs) {
    if (console.display) console.display->collectKeys(console, timeoutMs);
}

Key takeKeyWhenAvailable(Console& console) {
    presentFrame(console);
    for (;;) {
        checkBreak();
        if (!console.keys.empty()) {
            const Key key = console.keys.front();
            console.keys.pop_front();
            return key;
        }
        if (!console.display) throw BreakStop{};  // nothing will ever arrive
        collect(console, -1);
    }
}

}  // namespace

int cellHeight(const Console& console) { return console.textRows == 43 ? 8 : 14; }

void toAbsolute(const Console& console, int& x, int& y) {
    if (console.viewport.active && console.viewport.relative) {
        x += console.viewport.x1;
        y += console.viewport.y1;
    }
}

ClipRectangle clipRectangle(const Console& console) {
    const Viewport& v = console.viewport;
    if (!v.active) return {0, 0, SurfaceWidth - 1, SurfaceHeight - 1};
    return {v.x1, v.y1, v.x2, v.y2};
}

bool insideClip(const Console& console, int x, int y) {
    const ClipRectangle clip = clipRectangle(console);
    return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

namespace {

// The part of `area` (absolute) inside the clip, a row of pixels at a time.
void fillClipped(Console& console, const ClipRectangle& area, int colour) {
    const ClipRectangle clip = clipRectangle(console);
    const int left = std::max(area.left, clip.left), right = std::min(area.right, clip.right);
    const int top = std::max(area.top, clip.top), bottom = std::min(area.bottom, clip.bottom);
    if (left <= right && top <= bottom) fillRectangle(console, left, top, right, bottom, colour);
}

}  // namespace

void plotClipped(Console& console, int x, int y, int colour) {
    if (!insideClip(console, x, y)) return;
    pixelAt(console, x, y) = static_cast<std::uint8_t>(colour);
    markDrawn(console, y, y);
}

void initConsole(Console& console, const Font* font, Display* display) {
    // The old console goes before the new one is made: never two surfaces.
    // Its frame versions go on from the old one's, which a display may have
    // shown.
    const std::uint64_t lastVersion = console.frameVersion();
    std::destroy_at(&console);
    std::construct_at(&console);
    continueVersions(console, lastVersion);
    console.font = font;
    console.display = display;
    console.palette = defaultPalette();
    markChanged(console);
}

void setScreenMode(Console& console) {
    checkBreak();
    if (console.mode == DisplayMode::Graphics) return;
    console.mode = DisplayMode::Graphics;
    if (console.textRows != 25 && console.textRows != 43) console.textRows = 25;
    setUpDisplay(console);
    console.foreground = 15;
}

void setTextSize(Console& console, int columns, std::optional<int> rows) {
    checkBreak();
    const int newRows = rows.value_or(console.textRows);
    if (columns == TextColumns && newRows == console.textRows) return;
    require(columns == TextColumns && (newRows == 25 || newRows == 43));
    console.textRows = newRows;
    setUpDisplay(console);
}

void setColour(Console& console, int foreground, std::optional<int> background) {
    checkBreak();
    require(foreground >= 0 && foreground <= 15);
    require(!background || (*background >= 0 && *background <= 63));
    console.foreground = foreground;
    if (background) {
        console.palette[0] = static_cast<std::uint8_t>(*background);
        markChanged(console);
    }
}

void moveCursor(Console& console, int row, int column) {
    checkBreak();
    const bool rowInWindow = row >= console.textWindow.top && row <= console.textWindow.bottom;
    require(rowInWindow || row == console.textRows);
    require(column >= 1 && column <= TextColumns);
    console.cursorRow = row;
    console.cursorColumn = column;
}

void resetTextWindow(Console& console) {
    checkBreak();
    console.textWindow = TextWindow{1, console.textRows};
    console.cursorRow = 1;
    console.cursorColumn = 1;
}

void clearScreen(Console& console) {
    checkBreak();
    const Viewport& v = console.viewport;
    if (console.mode == DisplayMode::Graphics && v.active) {
        clearRectangle(console, {v.x1, v.y1, v.x2, v.y2});
        return;
    }
    if (console.mode == DisplayMode::Graphics) {
        clearSurface(console);
    } else {
        const int height = cellHeight(console);
        clearRectangle(console, {0, (console.textWindow.top - 1) * height, SurfaceWidth - 1,
                                 console.textWindow.bottom * height - 1});
    }
    console.cursorRow = console.textWindow.top;
    console.cursorColumn = 1;
}

void setViewport(Console& console, int x1, int y1, int x2, int y2, std::optional<int> fill, std::optional<int> border,
                 bool absolute) {
    checkBreak();
    require(console.mode == DisplayMode::Graphics);
    require(x1 != x2 && y1 != y2 && onSurface(x1, y1) && onSurface(x2, y2));
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    console.viewport = Viewport{true, x1, y1, x2, y2, !absolute};
    if (fill) fillRectangle(console, x1, y1, x2, y2, *fill & 15);
    if (border) {
        const int colour = *border & 15;
        markDrawn(console, std::max(y1 - 1, 0), std::min(y2 + 1, SurfaceHeight - 1));
        for (int x = x1 - 1; x <= x2 + 1; ++x) {
            if (onSurface(x, y1 - 1)) pixelAt(console, x, y1 - 1) = static_cast<std::uint8_t>(colour);
            if (onSurface(x, y2 + 1)) pixelAt(console, x, y2 + 1) = static_cast<std::uint8_t>(colour);
        }
        for (int y = y1; y <= y2; ++y) {
            if (onSurface(x1 - 1, y)) pixelAt(console, x1 - 1, y) = static_cast<std::uint8_t>(colour);
            if (onSurface(x2 + 1, y)) pixelAt(console, x2 + 1, y) = static_cast<std::uint8_t>(colour);
        }
    }
}

void drawBox(Console& console, int x1, int y1, int x2, int y2, std::optional<int> colour, bool filled) {
    checkBreak();
    const int c = colour.value_or(console.foreground) & 15;
    toAbsolute(console, x1, y1);
    toAbsolute(console, x2, y2);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (filled) {
        fillClipped(console, {x1, y1, x2, y2}, c);
        return;
    }
    fillClipped(console, {x1, y2, x2, y2}, c);  // bottom
    fillClipped(console, {x1, y1, x2, y1}, c);  // top
    fillClipped(console, {x2, y1, x2, y2}, c);  // right
    fillClipped(console, {x1, y1, x1, y2}, c);  // left
}

void printList(Console& console, OutputChannel channel, const std::vector<PrintEntry>& items) {
    checkBreak();
    if (channel.file)
        printToFile(*channel.file, items);
    else
        printToScreen(console, items);
}

// printList of the one text, without making the list.
void printLineAt(Console& console, int row, int column, const std::string& text) {
    moveCursor(console, row, column);
    checkBreak();
    printText(console, text, PrintSeparator::EndOfLine);
}

void writeCharacter(Console& console, std::uint8_t character) { writeCharacters(console, &character, 1); }

void writeText(Console& console, const std::string& text) {
    writeCharacters(console, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void lineEnd(Console& console) {
    console.cursorColumn = 1;
    if (console.cursorRow == console.textWindow.bottom || console.cursorRow == console.textRows) {
        scrollWindow(console);
        console.cursorRow = console.textWindow.bottom;
    } else {
        ++console.cursorRow;
    }
}

void xorCharacter(Console& console, int row, int column, std::uint8_t character) {
    drawGlyphs(console, row, column, &character, 1,
               [](std::uint8_t* line, std::uint64_t glyphRow) { storeRow(line, loadRow(line) ^ glyphRow); });
}

std::string pollKey(Console& console) {
    checkBreak();
    presentFrame(console);
    if (console.keys.empty()) {
        if (!console.display) throw BreakStop{};  // no key can ever arrive
        // The screens that poll do nothing else until a key comes: the wait
        // blocks, so that a screen left waiting costs nothing at all.
        collect(console, -1);
        checkBreak();
        if (console.keys.empty()) return {};
    }
    const Key key = console.keys.front();
    console.keys.pop_front();
    if (isExtended(key)) return std::string{'\0', static_cast<char>(key.scanCode)};
    return std::string(1, static_cast<char>(key.character));
}

std::string waitKey(Console& console) {
    const Key key = takeKeyWhenAvailable(console);
    return std::string(1, static_cast<char>(key.character));  // "\0" for an extended key
}

Key waitKeystroke(Console& console) { return takeKeyWhenAvailable(console); }

char waitKeyLetter(Console& console) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(waitKey(console)[0])));
}

std::optional<Key> takeWaitingKey(Console& console) {
    if (console.keys.empty()) collect(console, 0);
    if (console.keys.empty()) return std::nullopt;
    const Key key = console.keys.front();
    console.keys.pop_front();
    return key;
}

void discardKeys(Console& console) {
    collect(console, 0);
    console.keys.clear();
}

void beep(Console& console) {
    ++console.beepCount;
    if (console.display) console.display->beep();
}

void presentFrame(Console& console) {
    if (console.display) console.display->present(console);
}

void sleepFor(Console& console, double milliseconds) {
    if (console.display) console.display->sleepFor(console, milliseconds);
}

#pragma once
// The one display-and-keyboard object of the program: a 640 x 350 surface of
// colour numbers shown through a 16-entry palette, an 80-column text grid with
// a cursor and a scrolling text window, a clipping viewport, and the queue of
// keystrokes. The front end that shows it implements Display (display.h).
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/printitems.h"

class Display;
struct TextFile;  // an open sequential file of the file layer (system/files.h)

constexpr int SurfaceWidth = 640;
constexpr int SurfaceHeight = 350;
constexpr int TextColumns = 80;
constexpr int ZoneWidth = 14;  // print zones of printList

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

struct Viewport {
    bool active = false;
    int x1 = 0, y1 = 0, x2 = SurfaceWidth - 1, y2 = SurfaceHeight - 1;
    bool relative = false;
};

// A rectangle of pixels, edges included.
struct ClipRectangle {
    int left, top, right, bottom;
};

// Memory from calloc, whose elements are left as it gives them: zero, and
// for a block as large as the surface not written at all (fresh pages of
// the system are zero) until drawn on.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(std::size_t count) {
        if (void* memory = std::calloc(count, sizeof(T))) return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* memory, std::size_t) { std::free(memory); }
    // Default-initialised: a trivial T keeps calloc's zero.
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
    bool operator==(const ZeroedAllocator&) const = default;
};
using PixelBuffer = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// Pixels are read and written eight at a time as one 64-bit word, the
// leftmost pixel its lowest byte (the drawing here, the cells' reading).
static_assert(std::endian::native == std::endian::little, "eight pixels a word: a little-endian processor");

struct Console {
    DisplayMode mode = DisplayMode::Text;
    int textRows = 25;
    int cursorRow = 1;
    int cursorColumn = 1;  // 81: past the last column, the next character wraps first
    TextWindow window{1, 25};
    int foreground = 7;
    std::array<std::uint8_t, 16> palette{};  // 6-bit EGA display values
    Viewport viewport;
    PixelBuffer pixels = PixelBuffer(SurfaceWidth * SurfaceHeight);  // colour 0
    std::deque<Key> keys;                                            // typed and not yet read, oldest first
    const Font* font = nullptr;
    Display* display = nullptr;  // none in unit tests
    // Plain text written by the failure report and "*Break*", echoed on
    // standard output once the display is set back.
    std::string reportText;
    // The file and the system's reason for the failure reported, if any
    // (RunError::detail), for standard error after the echo.
    std::string reportDetail;
    int beepCount = 0;  // refused keys so far (the front end makes the sound)
    // A new number, never used before by this console, at every change of
    // the pixels or the palette (markDrawn, markChanged): a front end that
    // has shown this number has the frame on show already.
    std::uint64_t frameVersion = 0;
    // The rectangle the last clear filled with colour 0, and the band of
    // pixel rows drawn on since (none while top > bottom): a clear inside
    // that rectangle fills only the band.
    ClipRectangle lastCleared{0, 0, -1, -1};
    int drawnTop = SurfaceHeight, drawnBottom = -1;
    // The frame version at which each pixel row last changed: a front end
    // finds the rows drawn on since the version it showed.
    std::array<std::uint64_t, SurfaceHeight> rowVersions{};
};

// Every change of the surface goes through markDrawn (pixel rows top to
// bottom, absolute), of the palette through markChanged.
void markDrawn(Console& console, int top, int bottom);
void markChanged(Console& console);

// Pixel rows of a text cell: 8 on the 43-row grid, 14 with 25 rows.
int cellHeight(const Console& console);

// The default palette of the 640 x 350 mode.
std::array<std::uint8_t, 16> defaultPalette();
// RGB of a 6-bit display value in the EGA encoding, as 0xRRGGBB.
std::uint32_t displayValueRgb(std::uint8_t value);
// 0xRRGGBB of each colour number through a palette of display values: the
// colours of every picture the program makes.
std::array<std::uint32_t, 16> paletteColours(const std::array<std::uint8_t, 16>& palette);

// A new console in Text mode with 25 rows, drawn with `font` on `display`.
void initConsole(Console& console, const Font* font, Display* display);

void setScreenMode(Console& console);
void setTextSize(Console& console, int columns, std::optional<int> rows = std::nullopt);
void setColour(Console& console, int foreground, std::optional<int> background = std::nullopt);
void moveCursor(Console& console, int row, int column);
void resetTextWindow(Console& console);
void clearScreen(Console& console);
void setViewport(Console& console, int x1, int y1, int x2, int y2, std::optional<int> fill, std::optional<int> border,
                 bool absolute);
void drawBox(Console& console, int x1, int y1, int x2, int y2, std::optional<int> colour, bool filled);

// The screen, or an open text file.
struct OutputChannel {
    TextFile* file = nullptr;
};
constexpr OutputChannel Screen{};

// Writes each item as itemText gives it.
void printList(Console& console, OutputChannel channel, const std::vector<PrintEntry>& items);
// The screens' usual step: one text as a line of its own from row, column.
void printLineAt(Console& console, int row, int column, const std::string& text);

// Keys: the oldest waiting keystroke. pollKey waits for one but returns ""
// when the front end's wait ends without one, "\0" + scan code for an
// extended key; waitKey blocks and returns one character ("\0" for an
// extended key).
std::string pollKey(Console& console);
std::string waitKey(Console& console);
// The line editor needs the key itself, blocking.
Key waitKeystroke(Console& console);
// waitKey's key in upper case, since the screens take letters in both cases.
char waitKeyLetter(Console& console);
// Keystrokes already waiting, without blocking (for grouping fast typing).
std::optional<Key> takeWaitingKey(Console& console);
void discardKeys(Console& console);
void beep(Console& console);

// Writing at the cursor, as text output does: the character rule (wrap from
// column 81, glyph in foreground on colour 0) and the line end with scrolling.
void writeCharacter(Console& console, std::uint8_t character);
void writeText(Console& console, const std::string& text);
void lineEnd(Console& console);
// Draws `character` into a cell by exclusive-or with the foreground (cursor marks).
void xorCharacter(Console& console, int row, int column, std::uint8_t character);

// Shows the current frame through the display (at every key wait and pause).
void presentFrame(Console& console);
// A pause of `milliseconds` in the interactive front ends, keys kept queued.
void idle(Console& console, double milliseconds);

// Arcs and flood fill, in viewport coordinates.
void drawArc(Console& console, int x, int y, float radius, std::optional<int> colour,
             std::optional<float> startAngle = std::nullopt, std::optional<float> endAngle = std::nullopt);
void floodFill(Console& console, int x, int y, int paintColour, std::optional<int> borderColour = std::nullopt);

// Graphics coordinates: viewport offsets to absolute pixels, and the
// rectangle drawing is clipped to (the viewport, or the whole surface).
void toAbsolute(const Console& console, int& x, int& y);
ClipRectangle clipRectangle(const Console& console);
bool insideClip(const Console& console, int x, int y);
void plotClipped(Console& console, int x, int y, int colour);

// Indices into the surface and into a row-by-row grid of the 80 text
// columns; coordinates from 0, never negative.
inline std::size_t pixelIndex(int x, int y) {
    return static_cast<std::size_t>(y) * SurfaceWidth + static_cast<std::size_t>(x);
}
inline std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>(row) * TextColumns + static_cast<std::size_t>(column);
}
inline std::uint8_t& pixelAt(Console& console, int x, int y) { return console.pixels[pixelIndex(x, y)]; }
inline std::uint8_t pixelAt(const Console& console, int x, int y) { return console.pixels[pixelIndex(x, y)]; }

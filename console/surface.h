#pragma once
// The 640 x 350 surface of colour numbers shown through a 16-entry palette,
// and the bookkeeping of its changes: the frame versions a front end tells
// frames by, and the rows drawn on since the last clear.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

constexpr int SurfaceWidth = 640;
constexpr int SurfaceHeight = 350;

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

class Surface {
public:
    std::array<std::uint8_t, 16> palette{};                          // 6-bit EGA display values
    PixelBuffer pixels = PixelBuffer(SurfaceWidth * SurfaceHeight);  // colour 0
    Viewport viewport;

    // A new number, never used before by this surface, at every change of
    // the pixels or the palette (markDrawn, markChanged): a front end that
    // has shown this number has the frame on show already.
    std::uint64_t frameVersion() const { return frameVersion_; }
    // The frame version at which each pixel row last changed: a front end
    // finds the rows drawn on since the version it showed.
    const std::array<std::uint64_t, SurfaceHeight>& rowVersions() const { return rowVersions_; }

private:
    friend void markDrawn(Surface& surface, int top, int bottom);
    friend void markRedrawn(Surface& surface, int top, int bottom);
    friend void markChanged(Surface& surface);
    friend void clearRectangle(Surface& surface, const ClipRectangle& area);
    friend bool blankSinceClear(const Surface& surface, const ClipRectangle& area);
    friend void continueVersions(Surface& surface, std::uint64_t lastVersion);

    std::uint64_t frameVersion_ = 0;
    // The rectangle the last clear filled with colour 0, and the band of
    // pixel rows drawn on since (none while top > bottom): a clear inside
    // that rectangle gives the band's rows new versions, and fills those of
    // them drawn on since.
    ClipRectangle lastCleared_{0, 0, -1, -1};
    int drawnTop_ = SurfaceHeight, drawnBottom_ = -1;
    // The number of clears so far, and each row's count when it was last
    // drawn on: a row drawn on since the last clear has the count itself.
    std::uint32_t clears_ = 0;
    std::array<std::uint32_t, SurfaceHeight> drawnAtClear_{};
    std::array<std::uint64_t, SurfaceHeight> rowVersions_{};
};

// Every change of the pixels goes through markDrawn (pixel rows top to
// bottom, absolute), of the palette through markChanged.
void markDrawn(Surface& surface, int top, int bottom);
// Rows drawn on without a change of their pixels, blank still: the versions
// and the band as markDrawn gives them, but the next clear need not fill
// them.
void markRedrawn(Surface& surface, int top, int bottom);
// Whether `area` (absolute) lies in the rectangle the last clear filled and
// none of its rows has been drawn on since: every pixel of it is colour 0.
bool blankSinceClear(const Surface& surface, const ClipRectangle& area);
void markChanged(Surface& surface);
// Colour 0 over `area`. The rows the last clear left blank and nothing drew
// on since are blank still: a screen's clear costs the rows it wrote, not
// the whole screen.
void clearRectangle(Surface& surface, const ClipRectangle& area);
// `colour` over the rectangle (x1, y1)-(x2, y2), absolute and on the surface.
void fillRectangle(Surface& surface, int x1, int y1, int x2, int y2, int colour);
// A new surface's versions go on after `lastVersion`, which a display may
// have shown of the surface it replaces.
void continueVersions(Surface& surface, std::uint64_t lastVersion);

// The default palette of the 640 x 350 mode.
std::array<std::uint8_t, 16> defaultPalette();
// RGB of a 6-bit display value in the EGA encoding, as 0xRRGGBB.
std::uint32_t displayValueRgb(std::uint8_t value);
// 0xRRGGBB of each colour number through a palette of display values: the
// colours of every picture the program makes.
std::array<std::uint32_t, 16> paletteColours(const std::array<std::uint8_t, 16>& palette);

// Indices into the surface, coordinates from 0, never negative.
inline std::size_t pixelIndex(int x, int y) {
    return static_cast<std::size_t>(y) * SurfaceWidth + static_cast<std::size_t>(x);
}
inline std::uint8_t& pixelAt(Surface& surface, int x, int y) { return surface.pixels[pixelIndex(x, y)]; }
inline std::uint8_t pixelAt(const Surface& surface, int x, int y) { return surface.pixels[pixelIndex(x, y)]; }

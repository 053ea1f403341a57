/*
 * Keeps the surface's pixels and their change records in step. Drawing raises the frame version,
 * stamps the touched rows with it, widens the band of drawn rows and marks them with the current
 * clear count. A clear inside the last cleared rectangle uses band and marks to fill only rows
 * that may differ from colour 0, then starts a new count.
 */
#include "console/surface.h"

#include <algorithm>

namespace {

// A new frame version, for the rows that changed too.
void markRowsChanged(Surface& surface, int top, int bottom, std::array<std::uint64_t, SurfaceHeight>& rowVersions) {
    // The version goes up first, so the rows are stamped with the new number.
    markChanged(surface);
    std::fill(rowVersions.begin() + top, rowVersions.begin() + bottom + 1, surface.frameVersion());
}

void fillRows(Surface& surface, int x1, int y1, int x2, int y2, int colour) {
    const auto value = static_cast<std::uint8_t>(colour);
    if (x1 == x2) {  // a line down, as a box's sides: a store a row, not a call
        for (int y = y1; y <= y2; ++y) pixelAt(surface, x1, y) = value;
        return;
    }
    for (int y = y1; y <= y2; ++y) std::fill_n(&pixelAt(surface, x1, y), x2 - x1 + 1, value);
}

bool contains(const ClipRectangle& outer, const ClipRectangle& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

}  // namespace

void markDrawn(Surface& surface, int top, int bottom) {
    markRedrawn(surface, top, bottom);
    // A mark equal to the current clear count means drawn on since that clear.
    std::fill(surface.drawnAtClear_.begin() + top, surface.drawnAtClear_.begin() + bottom + 1, surface.clears_);
}

void markRedrawn(Surface& surface, int top, int bottom) {
    surface.drawnTop_ = std::min(surface.drawnTop_, top);
    surface.drawnBottom_ = std::max(surface.drawnBottom_, bottom);
    markRowsChanged(surface, top, bottom, surface.rowVersions_);
}

bool blankSinceClear(const Surface& surface, const ClipRectangle& area) {
    if (!contains(surface.lastCleared_, area)) return false;
    const auto drawn = surface.drawnAtClear_.begin();
    // One row with the current count makes this false, even if the drawing lay outside the area's
    // columns.
    return std::find(drawn + area.top, drawn + area.bottom + 1, surface.clears_) == drawn + area.bottom + 1;
}

void markChanged(Surface& surface) { ++surface.frameVersion_; }

void clearRectangle(Surface& surface, const ClipRectangle& area) {
    int top = area.top, bottom = area.bottom;
    const bool inLastCleared = contains(surface.lastCleared_, area);
    if (inLastCleared) {
        // With rows 100 to 120 drawn on since a full clear, the next full clear looks at those
        // alone; with none drawn, top exceeds bottom and no version changes.
        top = std::max(top, surface.drawnTop_);
        bottom = std::min(bottom, surface.drawnBottom_);
    }
    if (top <= bottom) {
        // Inside the last clear only the rows drawn on since differ from
        // colour 0: each stretch of them is filled.
        auto drawn = [&](int y) {
            return !inLastCleared || surface.drawnAtClear_[static_cast<std::size_t>(y)] == surface.clears_;
        };
        for (int y = top; y <= bottom; ++y) {
            if (!drawn(y)) continue;
            const int first = y;
            while (y < bottom && drawn(y + 1)) ++y;
            fillRows(surface, area.left, first, area.right, y, 0);
        }
        markRowsChanged(surface, top, bottom, surface.rowVersions_);
    }
    // Raising the count outdates the row marks at once, without a pass over the array. It must
    // follow the fill, which compares them with the old count.
    ++surface.clears_;
    surface.lastCleared_ = area;
    surface.drawnTop_ = SurfaceHeight;
    surface.drawnBottom_ = -1;
}

void fillRectangle(Surface& surface, int x1, int y1, int x2, int y2, int colour) {
    fillRows(surface, x1, y1, x2, y2, colour);
    markDrawn(surface, y1, y2);
}

void continueVersions(Surface& surface, std::uint64_t lastVersion) { surface.frameVersion_ = lastVersion; }

std::array<std::uint8_t, 16> defaultPalette() { return {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}; }

std::uint32_t displayValueRgb(std::uint8_t value) {
    // Bits 0-2 add 2/3 of blue, green, red; bits 3-5 add 1/3 of each.
    auto channel = [value](int twoThirdsBit, int oneThirdBit) -> std::uint32_t {
        return ((value >> twoThirdsBit) & 1 ? 0xAAu : 0u) + ((value >> oneThirdBit) & 1 ? 0x55u : 0u);
    };
    // Value 20 has bits 2 and 4 set: red 0xAA, green 0x55, blue 0, so 0xAA5500.
    return channel(2, 5) << 16 | channel(1, 4) << 8 | channel(0, 3);
}

std::array<std::uint32_t, 16> paletteColours(const std::array<std::uint8_t, 16>& palette) {
    std::array<std::uint32_t, 16> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = displayValueRgb(palette[i]);
    return rgb;
}

/*
 * Scans the whole surface for the pixels of one colour number and gives them back as a set of
 * absolute positions, which extentOfColour then reduces to a bounding rectangle.
 */
#pragma once
// Reading back what the graphics operations drew.
#include <algorithm>
#include <set>
#include <utility>

#include "console/console.h"

using Pixel = std::pair<int, int>;

inline std::set<Pixel> pixelsOfColour(const Console& console, int colour) {
    std::set<Pixel> found;
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            if (pixelAt(console, x, y) == colour) found.insert({x, y});
    return found;
}

// The smallest rectangle holding every pixel of a colour.
struct Extent {
    // Starts inside out, so the first pixel sets all four sides; for a colour that is absent,
    // right stays below left.
    int left = SurfaceWidth, top = SurfaceHeight, right = -1, bottom = -1;
};

inline Extent extentOfColour(const Console& console, int colour) {
    Extent extent;
    for (auto [x, y] : pixelsOfColour(console, colour)) {
        extent.left = std::min(extent.left, x), extent.right = std::max(extent.right, x);
        extent.top = std::min(extent.top, y), extent.bottom = std::max(extent.bottom, y);
    }
    return extent;
}

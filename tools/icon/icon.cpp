// A build step: the desktop icon, the title's emblem as the program draws
// it, written by the snapshots' PNG writer.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/title.h"
#include "console/console.h"
#include "frontends/snapshots/pngwriter.h"

namespace {

constexpr int IconSize = 256;
// The screen is shown 640 x 480: each pixel 480/350 as tall as it is wide.
constexpr double PixelHeight = 480.0 / SurfaceHeight;
constexpr double Margin = 1.04;  // around the emblem, as a share of its size

// The emblem's extent on the surface: every pixel not of colour 0.
struct Extent {
    int left = SurfaceWidth, top = SurfaceHeight, right = -1, bottom = -1;
};

Extent emblemExtent(const Console& console) {
    Extent extent;
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            if (pixelAt(console, x, y) != 0) {
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
            }
    return extent;
}

// A square of the screen as it is seen, around the emblem, two pixels to a
// byte as the PNG writer takes them.
std::vector<std::uint8_t> iconPixels(const Console& console) {
    const Extent extent = emblemExtent(console);
    const double centreX = (extent.left + extent.right + 1) / 2.0;
    const double centreY = (extent.top + extent.bottom + 1) / 2.0 * PixelHeight;
    const double width = extent.right + 1 - extent.left, height = (extent.bottom + 1 - extent.top) * PixelHeight;
    const double side = Margin * std::max(width, height);
    std::vector<std::uint8_t> packed(IconSize * IconSize / 2, 0);
    for (int v = 0; v < IconSize; ++v)
        for (int u = 0; u < IconSize; ++u) {
            const int x = static_cast<int>(centreX + ((u + 0.5) / IconSize - 0.5) * side);
            const int y = static_cast<int>((centreY + ((v + 0.5) / IconSize - 0.5) * side) / PixelHeight);
            const bool onSurface = x >= 0 && x < SurfaceWidth && y >= 0 && y < SurfaceHeight;
            const std::uint8_t colour = onSurface ? pixelAt(console, x, y) & 15 : 0;
            packed[static_cast<std::size_t>(v * IconSize + u) / 2] |=
                static_cast<std::uint8_t>(u % 2 ? colour : colour << 4);
        }
    return packed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: nuclivo_icon FILE.png\n", stderr);
        return 2;
    }
    Console console;
    initConsole(console, nullptr, nullptr);
    showEmblem(console);
    const std::string png = encodePng(iconPixels(console), console.palette, IconSize / 2);
    std::ofstream file(argv[1], std::ios::binary);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "nuclivo_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

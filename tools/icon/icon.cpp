// A build step: the desktop icons, the title's emblem as the program draws
// it, at each size a desktop asks for, on a transparent background.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/title.h"
#include "console/console.h"

namespace {

// The screen is shown 640 x 480: each pixel 480/350 as tall as it is wide.
constexpr double PixelHeight = 480.0 / SurfaceHeight;
// The side of the icon as a share of the emblem's size: a tenth of the
// emblem clear on each side, so that even at 16 px the edge pixels are clear.
constexpr double Margin = 1.2;
// Samples per icon pixel along each axis: the emblem's edges are blended
// into partly transparent pixels rather than cut into steps.
constexpr int Samples = 4;
// What the emblem is drawn over: a colour it does not use, so that its black
// hub stays apart from the background.
constexpr std::uint8_t Background = 15;

// The emblem alone on the surface, every other pixel of colour Background.
Console emblemConsole() {
    Console console;
    initConsole(console, nullptr, nullptr);
    showEmblem(console);
    std::fill(console.pixels.begin(), console.pixels.end(), Background);
    drawEmblem(console);
    return console;
}

// The emblem's extent on the surface: every pixel not of the background.
struct Extent {
    int left = SurfaceWidth, top = SurfaceHeight, right = -1, bottom = -1;
};

Extent emblemExtent(const Console& console) {
    Extent extent;
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            if (pixelAt(console, x, y) != Background) {
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
            }
    return extent;
}

// A square of the screen as it is seen, around the emblem, as 8-bit RGBA
// rows: each pixel the mean of its samples, the background's transparent.
std::vector<std::uint8_t> iconPixels(const Console& console, int size) {
    const Extent extent = emblemExtent(console);
    const double centreX = (extent.left + extent.right + 1) / 2.0;
    const double centreY = (extent.top + extent.bottom + 1) / 2.0 * PixelHeight;
    const double width = extent.right + 1 - extent.left, height = (extent.bottom + 1 - extent.top) * PixelHeight;
    const double side = Margin * std::max(width, height);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size) * 4);
    for (int v = 0; v < size; ++v)
        for (int u = 0; u < size; ++u) {
            unsigned red = 0, green = 0, blue = 0, opaque = 0;
            for (int j = 0; j < Samples; ++j)
                for (int i = 0; i < Samples; ++i) {
                    const double s = (u + (i + 0.5) / Samples) / size - 0.5, t = (v + (j + 0.5) / Samples) / size - 0.5;
                    const int x = static_cast<int>(centreX + s * side);
                    const int y = static_cast<int>((centreY + t * side) / PixelHeight);
                    if (x < 0 || x >= SurfaceWidth || y < 0 || y >= SurfaceHeight) continue;
                    const std::uint8_t colour = pixelAt(console, x, y) & 15;
                    if (colour == Background) continue;
                    const std::uint32_t rgb = displayValueRgb(console.palette[colour]);
                    red += rgb >> 16 & 0xFF;
                    green += rgb >> 8 & 0xFF;
                    blue += rgb & 0xFF;
                    ++opaque;
                }
            std::uint8_t* pixel = &rgba[static_cast<std::size_t>(v * size + u) * 4];
            if (opaque == 0) continue;  // transparent black
            pixel[0] = static_cast<std::uint8_t>(red / opaque);
            pixel[1] = static_cast<std::uint8_t>(green / opaque);
            pixel[2] = static_cast<std::uint8_t>(blue / opaque);
            pixel[3] = static_cast<std::uint8_t>(opaque * 255 / (Samples * Samples));
        }
    return rgba;
}

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

// Writes DIR/NxN/apps/nuclivo.png for every size N given, as the hicolor
// theme lays its folders out.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("Usage: nuclivo_icon DIR SIZE...\n", stderr);
        return 2;
    }
    const Console console = emblemConsole();
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "nuclivo_icon: %s is no size\n", argv[i]);
            return 2;
        }
        const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / dimensions / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string path = (folder / "nuclivo.png").string();
        if (error || !writePng(path, iconPixels(console, size), size)) {
            std::fprintf(stderr, "nuclivo_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// A build step: the desktop icons, the title's emblem as the program draws
// it, at each size a desktop asks for, on a transparent background, written
// by the pictures' PNG writer.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/title.h"
#include "console/console.h"
#include "image/pngwriter.h"

namespace {

// The screen is shown 640 x 480: each pixel 480/350 as tall as it is wide.
constexpr double PixelHeight = 480.0 / SurfaceHeight;
// The side of the icon as a share of the emblem's size: a tenth of the
// emblem clear on each side, so that even at 16 px the edge pixels are clear.
constexpr double Margin = 1.2;
// Samples per icon pixel along each axis: an edge pixel is as opaque as the
// share of its samples on the emblem, rather than cut into steps.
constexpr int Samples = 4;
// What the emblem is drawn over: a colour it does not use, so that its black
// hub stays apart from the background.
constexpr std::uint8_t Background = 15;
// The icon's 16 palette entries: entry 0 the transparent background, then
// for each colour of the emblem one entry per step of opacity.
constexpr int OpacitySteps = 7;
constexpr int MaxEmblemColours = 15 / OpacitySteps;

// The emblem alone on the surface, every other pixel of colour Background.
Console emblemConsole() {
    Console console;
    initConsole(console, nullptr, nullptr);
    showEmblem(console);
    std::fill(console.pixels.begin(), console.pixels.end(), Background);
    drawEmblem(console);
    return console;
}

// The emblem's extent on the surface and its colours, in the order met.
struct Emblem {
    int left = SurfaceWidth, top = SurfaceHeight, right = -1, bottom = -1;
    std::vector<std::uint8_t> colours;
};

Emblem emblemOf(const Console& console) {
    Emblem emblem;
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            if (const std::uint8_t colour = pixelAt(console, x, y) & 15; colour != Background) {
                emblem.left = std::min(emblem.left, x);
                emblem.right = std::max(emblem.right, x);
                emblem.top = std::min(emblem.top, y);
                emblem.bottom = std::max(emblem.bottom, y);
                if (std::find(emblem.colours.begin(), emblem.colours.end(), colour) == emblem.colours.end())
                    emblem.colours.push_back(colour);
            }
    return emblem;
}

// A paletted icon: the display values of its entries and their opacities.
struct Palette {
    std::array<std::uint8_t, 16> values{};
    std::array<std::uint8_t, 16> opacities{};
};

Palette iconPalette(const Console& console, const Emblem& emblem) {
    Palette palette;
    for (std::size_t c = 0; c < emblem.colours.size(); ++c)
        for (int step = 1; step <= OpacitySteps; ++step) {
            const std::size_t entry = 1 + c * OpacitySteps + static_cast<std::size_t>(step - 1);
            palette.values[entry] = console.palette[emblem.colours[c]];
            palette.opacities[entry] = static_cast<std::uint8_t>(step * 255 / OpacitySteps);
        }
    return palette;
}

// A square of the screen as it is seen, around the emblem, two pixels to a
// byte as the PNG writer takes them: each pixel the emblem colour most of its
// samples fall on, as opaque as the share of them on the emblem.
std::vector<std::uint8_t> iconPixels(const Console& console, const Emblem& emblem, int size) {
    const double centreX = (emblem.left + emblem.right + 1) / 2.0;
    const double centreY = (emblem.top + emblem.bottom + 1) / 2.0 * PixelHeight;
    const double width = emblem.right + 1 - emblem.left, height = (emblem.bottom + 1 - emblem.top) * PixelHeight;
    const double side = Margin * std::max(width, height);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(size * size) / 2, 0);
    for (int v = 0; v < size; ++v)
        for (int u = 0; u < size; ++u) {
            std::array<int, MaxEmblemColours> counts{};
            for (int j = 0; j < Samples; ++j)
                for (int i = 0; i < Samples; ++i) {
                    const double s = (u + (i + 0.5) / Samples) / size - 0.5, t = (v + (j + 0.5) / Samples) / size - 0.5;
                    const int x = static_cast<int>(centreX + s * side);
                    const int y = static_cast<int>((centreY + t * side) / PixelHeight);
                    if (x < 0 || x >= SurfaceWidth || y < 0 || y >= SurfaceHeight) continue;
                    const auto found =
                        std::find(emblem.colours.begin(), emblem.colours.end(), pixelAt(console, x, y) & 15);
                    if (found != emblem.colours.end())
                        ++counts[static_cast<std::size_t>(found - emblem.colours.begin())];
                }
            const auto most = std::max_element(counts.begin(), counts.end());
            int covered = 0;
            for (const int count : counts) covered += count;
            const int step = (covered * OpacitySteps + Samples * Samples / 2) / (Samples * Samples);
            const int entry = step == 0 ? 0 : 1 + static_cast<int>(most - counts.begin()) * OpacitySteps + step - 1;
            packed[static_cast<std::size_t>(v * size + u) / 2] |= static_cast<std::uint8_t>(u % 2 ? entry : entry << 4);
        }
    return packed;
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
    const Emblem emblem = emblemOf(console);
    if (emblem.colours.empty() || emblem.colours.size() > MaxEmblemColours) {
        std::fprintf(stderr, "nuclivo_icon: an emblem of %zu colours has no icon palette\n", emblem.colours.size());
        return 1;
    }
    const Palette palette = iconPalette(console, emblem);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size % 2) {
            std::fprintf(stderr, "nuclivo_icon: %s is no even size\n", argv[i]);
            return 2;
        }
        const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / dimensions / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string path = (folder / "nuclivo.png").string();
        const std::string png = encodePng(iconPixels(console, emblem, size), palette.values,
                                          static_cast<std::size_t>(size / 2), &palette.opacities);
        std::ofstream file(path, std::ios::binary);
        if (error || !file.write(png.data(), static_cast<std::streamsize>(png.size())) || !file.flush()) {
            std::fprintf(stderr, "nuclivo_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

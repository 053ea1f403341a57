// The PNG pictures: the surface and the palette come back whole from a
// decoder (libpng), whatever runs of colour the coding meets.
#include "image/pngwriter.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/title.h"
#include "console/console.h"
#include "tests/support/casename.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

// A picture as libpng decodes it. One left at its defaults, with no pixels, means that the file
// could not be opened or decoded.
struct PngImage {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> indices;  // one per pixel
};

bool readPngFrom(std::FILE* file, PngImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must be set before the first call that
    // reads. The second return frees both structures and reports failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &image.width, &image.height, &image.bitDepth, &image.colourType, nullptr, nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // Copied because the colours belong to the info structure, which is destroyed before the
    // function returns.
    image.palette.assign(colours, colours + count);
    // Must come before the rows are read: it makes libpng spread two four-bit pixels out of each
    // byte, which is why a row buffer of width bytes is enough.
    png_set_packing(png);  // one byte per index
    std::vector<png_byte> row(image.width);
    for (png_uint_32 y = 0; y < image.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        image.indices.insert(image.indices.end(), row.begin(), row.end());
    }
    png_read_end(png, nullptr);  // the end of the data, its Adler-32 and the chunks after it
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

PngImage readPng(const std::string& path) {
    PngImage image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return image;
    // A failure halfway leaves a size and some rows behind; clearing them keeps a damaged file
    // from passing for a smaller picture.
    if (!readPngFrom(file, image)) image = PngImage{};
    std::fclose(file);
    return image;
}

TEST(FramePng, IsTheSurfaceThroughThePalette) {
    const TempDirectory temporary;
    Console console = makeGraphicsConsole();
    pixelAt(console, 0, 0) = 15;
    pixelAt(console, 639, 349) = 14;
    pixelAt(console, 1, 0) = 1;
    // Changes only the palette. The pixels keep their numbers, so the file must carry the new
    // colour in its palette and the old index in its data.
    setColour(console, 15, 2);  // entry 0 becomes green
    const std::string path = temporary.path + "/frame.png", again = temporary.path + "/again.png";
    writeFramePng(console, path);
    writeFramePng(console, again);

    const PngImage image = readPng(path);
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 350u);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(image.palette.size(), 16u);
    for (std::size_t entry = 0; entry < 16; ++entry) {
        const std::uint32_t rgb = displayValueRgb(console.palette[entry]);
        EXPECT_EQ(image.palette[entry].red, rgb >> 16) << entry;
        EXPECT_EQ(image.palette[entry].green, (rgb >> 8) & 0xFF) << entry;
        EXPECT_EQ(image.palette[entry].blue, rgb & 0xFF) << entry;
    }
    // A fixed number beside the loop above, which takes its expected values from displayValueRgb
    // and would not notice an error there.
    EXPECT_EQ(image.palette[0].green, 0xAA);
    ASSERT_EQ(image.indices.size(), 640u * 350u);
    EXPECT_EQ(PixelBuffer(image.indices.begin(), image.indices.end()), console.pixels);

    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes, readFile(again));  // nothing in the file depends on the moment
    EXPECT_EQ(bytes.find("tIME"), std::string::npos);
}

struct PictureCase {
    const char* name;
    std::function<void(Console&)> paint;
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the structure.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

// Pictures whose runs start, end and cross rows every way the coding meets.
const PictureCase pictureCases[] = {
    {"OneColour", [](Console& c) { std::fill(c.pixels.begin(), c.pixels.end(), 9); }},
    {"Noise",
     [](Console& c) {
         // A fixed seed gives the same noise on every run. The shift by 28 keeps the top four
         // bits, a colour from 0 to 15, as the low bits of such a generator repeat after few
         // steps.
         std::uint32_t state = 12345;
         for (std::uint8_t& pixel : c.pixels) {
             state = state * 1103515245u + 12345u;
             pixel = static_cast<std::uint8_t>(state >> 28);
         }
     }},
    // Runs 1, 2, 3, ... pixels long, past the longest copy and across rows.
    {"RunsOfEveryLength",
     [](Console& c) {
         // The 224000 pixels are used up in the 669th run, which is cut short. Neighbouring runs
         // always differ in colour, and the last ones are longer than a row of 640.
         std::size_t at = 0;
         for (std::size_t length = 1; at < c.pixels.size(); ++length)
             for (std::size_t i = 0; i < length && at < c.pixels.size(); ++i)
                 c.pixels[at++] = static_cast<std::uint8_t>(length % 16);
     }},
    // Colour 0 runs on through the rows' filter bytes (also 0).
    {"ColourZeroWithOnePixelARow",
     [](Console& c) {
         // The pixel moves one column right on each row, so 640 pixels of colour 0 lie between one
         // and the next, and it falls in either half of a byte in turn.
         for (int y = 0; y < SurfaceHeight; ++y) pixelAt(c, y % 640, y) = 3;
     }},
    // Two-pixel runs from odd columns: every byte holds two colours.
    {"RunsFromOddColumns",
     [](Console& c) {
         for (int y = 0; y < SurfaceHeight; ++y)
             for (int x = 1; x < SurfaceWidth; ++x)
                 pixelAt(c, x, y) = static_cast<std::uint8_t>((x + 1) / 2 % 3 + y % 2);
     }},
    {"VerticalStripes",
     [](Console& c) {
         // A stripe is 24 pixels, or 12 whole bytes, wide and every row is the same. The colours
         // start again after 16 stripes, at x = 384, and the last stripe is cut to 16 pixels.
         for (int y = 0; y < SurfaceHeight; ++y)
             for (int x = 0; x < SurfaceWidth; ++x) pixelAt(c, x, y) = static_cast<std::uint8_t>(x / 24 % 16);
     }},
    {"TextOnAColouredViewport",
     [](Console& c) {
         setViewport(c, 1, 1, 639, 349, 11, 4, false);
         setColour(c, 1, 2);
         for (int row = 1; row <= 43; row += 3) printLineAt(c, row, 1 + row % 7, "Activity remaining 50.003 mCi");
     }},
    {"TitleScreen", [](Console& c) { showTitle(c); }},
};

class PngPicture : public testing::TestWithParam<PictureCase> {
protected:
    const TempDirectory temporary;
};

TEST_P(PngPicture, DecodesToTheSurfaceAndPalette) {
    Console console = makeGraphicsConsole();
    GetParam().paint(console);
    const std::string path = temporary.path + "/picture.png";
    writeFramePng(console, path);
    const PngImage image = readPng(path);
    // Has to stop the test on a mismatch: std::equal below takes its length from the decoded
    // picture alone. A failed decode is empty and ends here.
    ASSERT_EQ(image.indices.size(), console.pixels.size());
    EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), console.pixels.begin()));
    ASSERT_EQ(image.palette.size(), 16u);
    for (std::size_t entry = 0; entry < 16; ++entry) {
        const std::uint32_t rgb = displayValueRgb(console.palette[entry]);
        EXPECT_EQ(image.palette[entry].red << 16 | image.palette[entry].green << 8 | image.palette[entry].blue, rgb)
            << entry;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngPicture, testing::ValuesIn(pictureCases), caseName);

// Narrower pictures (the icon) may end their rows inside a word of eight
// bytes: the runs and the bytes after them come out whole.
TEST(PngRows, OfEveryWidthDecodeWhole) {
    const TempDirectory temporary;
    for (const std::size_t rowBytes : {1u, 3u, 7u, 8u, 9u, 13u, 24u, 100u}) {
        SCOPED_TRACE(rowBytes);
        const std::size_t rows = 11;
        std::vector<std::uint8_t> packed(rows * rowBytes);
        // Twelve bytes of 0x55, then seven that change, repeated every 19 bytes. No row width here
        // is a multiple of 19, so runs begin at varying places in the rows.
        for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<std::uint8_t>(i % 19 < 12 ? 0x55 : i);
        const std::string path = temporary.path + "/rows.png";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before readPng opens it.
        std::ofstream(path, std::ios::binary) << encodePng(packed, defaultPalette(), rowBytes);
        const PngImage image = readPng(path);
        ASSERT_EQ(image.width, 2 * rowBytes);
        ASSERT_EQ(image.indices.size(), 2 * packed.size());
        for (std::size_t i = 0; i < packed.size(); ++i) {
            // The high four bits are the left pixel: byte 12 holds 0x0C and decodes to 0, then 12.
            EXPECT_EQ(image.indices[2 * i], packed[i] >> 4) << i;
            EXPECT_EQ(image.indices[2 * i + 1], packed[i] & 15) << i;
        }
    }
}

}  // namespace

#include "tools/fontgen/psffont.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "frontends/shared/cp437.h"

namespace {

const char* const FontPackage = "console-setup-linux";

// A PSF font as read: its glyph bitmaps and, for each Unicode character its
// table lists, the first glyph that shows it.
struct PsfFont {
    std::size_t height = 0;
    std::size_t bytesPerRow = 1;
    std::vector<std::uint8_t> bitmaps;  // glyph after glyph, `height` rows each
    std::unordered_map<char32_t, int> glyphOf;
};

std::vector<std::uint8_t> readGzipFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as well
    if (!file)
        throw std::runtime_error("nuclivo: cannot read the console font " + path + "; install the Debian package " +
                                 FontPackage);
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[16384];
    int count;
    while ((count = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + count);
    const bool failed = count < 0;
    gzclose(file);
    if (failed) throw std::runtime_error("nuclivo: the console font " + path + " is damaged; reinstall " + FontPackage);
    return data;
}

[[noreturn]] void badFont(const std::string& path) {
    throw std::runtime_error("nuclivo: " + path + " is not a PSF console font; reinstall " + FontPackage);
}

// PSF1: 4-byte header, 256 or 512 glyphs of one byte per row, then per glyph
// 16-bit little-endian characters ending in 0xFFFF (0xFFFE starts sequences
// of combining characters, which are skipped).
void parsePsf1(const std::vector<std::uint8_t>& data, const std::string& path, PsfFont& font) {
    const int mode = data[2];
    font.height = data[3];
    const int glyphs = (mode & 1) ? 512 : 256;
    const std::size_t tableStart = 4 + static_cast<std::size_t>(glyphs) * font.height;
    if (font.height == 0 || data.size() < tableStart) badFont(path);
    font.bitmaps.assign(data.begin() + 4, data.begin() + static_cast<std::ptrdiff_t>(tableStart));
    if (!(mode & 6)) return;
    int glyph = 0;
    bool inSequence = false;
    for (std::size_t at = tableStart; at + 1 < data.size() && glyph < glyphs; at += 2) {
        const auto value = static_cast<char32_t>(data[at] | (data[at + 1] << 8));
        if (value == 0xFFFF) {
            ++glyph;
            inSequence = false;
        } else if (value == 0xFFFE) {
            inSequence = true;
        } else if (!inSequence) {
            font.glyphOf.emplace(value, glyph);
        }
    }
}

std::uint32_t readLe32(const std::vector<std::uint8_t>& data, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(data[at + i]); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// PSF2: 32-byte header with sizes, then the glyphs, then per glyph UTF-8
// characters ending in 0xFF (0xFE starts sequences).
void parsePsf2(const std::vector<std::uint8_t>& data, const std::string& path, PsfFont& font) {
    if (data.size() < 32) badFont(path);
    const std::uint32_t headerSize = readLe32(data, 8), flags = readLe32(data, 12);
    const std::uint32_t glyphs = readLe32(data, 16), glyphBytes = readLe32(data, 20);
    font.height = readLe32(data, 24);
    const std::uint32_t width = readLe32(data, 28);
    font.bytesPerRow = (width + 7) / 8;
    const std::size_t tableStart = headerSize + static_cast<std::size_t>(glyphs) * glyphBytes;
    if (font.height == 0 || width == 0 || glyphs > 65536 ||
        glyphBytes != static_cast<std::uint32_t>(font.height * font.bytesPerRow) || data.size() < tableStart)
        badFont(path);
    font.bitmaps.assign(data.begin() + headerSize, data.begin() + static_cast<std::ptrdiff_t>(tableStart));
    if (!(flags & 1)) return;
    int glyph = 0;
    bool inSequence = false;
    for (std::size_t at = tableStart; at < data.size() && glyph < static_cast<int>(glyphs);) {
        const std::uint8_t lead = data[at];
        if (lead == 0xFF || lead == 0xFE) {
            if (lead == 0xFF) ++glyph;
            inSequence = lead == 0xFE;
            ++at;
            continue;
        }
        char32_t value = 0;
        const int length =
            decodeUtf8(std::string_view(reinterpret_cast<const char*>(data.data()) + at, data.size() - at), value);
        if (length > 0 && !inSequence) font.glyphOf.emplace(value, glyph);
        at += static_cast<std::size_t>(length > 0 ? length : 1);  // a malformed byte is passed over
    }
}

PsfFont readPsfFont(const std::string& path) {
    const std::vector<std::uint8_t> data = readGzipFile(path);
    PsfFont font;
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04)
        parsePsf1(data, path, font);
    else if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86)
        parsePsf2(data, path, font);
    else
        badFont(path);
    return font;
}

// Codes whose character the Uni2 fonts do not have, and the character whose
// glyph stands in for it (mirrored for the reversed not sign).
struct StandIn {
    std::uint8_t code;
    char32_t symbol;
    bool mirrored;
};
constexpr StandIn standIns[] = {{158, U'P', false}, {169, U'\u00AC', true}, {236, U'o', false},
                                {239, U'n', false}, {240, U'=', false},     {252, U'n', false}};

// The triangles 16, 17, 30 and 31, which the Uni2 fonts lack (their table
// gives the arrows 26, 27, 24 and 25 for the triangles it lists), drawn
// here for each cell height, and the arrow each would otherwise look like.
struct Triangle {
    std::uint8_t code, arrow;
    std::array<std::uint8_t, 8> rows8;
    std::array<std::uint8_t, 14> rows14;
};
constexpr Triangle triangles[] = {
    {16,
     26,
     {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00},
     {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00, 0x00}},
    {17,
     27,
     {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00},
     {0x00, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0x00, 0x00}},
    {30,
     24,
     {0x18, 0x18, 0x3C, 0x3C, 0x7E, 0x7E, 0xFF, 0x00},
     {0x00, 0x00, 0x00, 0x10, 0x38, 0x38, 0x7C, 0x7C, 0xFE, 0xFE, 0x00, 0x00, 0x00, 0x00}},
    {31,
     25,
     {0xFF, 0x7E, 0x7E, 0x3C, 0x3C, 0x18, 0x18, 0x00},
     {0x00, 0x00, 0x00, 0xFE, 0xFE, 0x7C, 0x7C, 0x38, 0x38, 0x10, 0x00, 0x00, 0x00, 0x00}},
};

std::uint8_t mirrorByte(std::uint8_t row) {
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (row & (1 << bit)) out |= static_cast<std::uint8_t>(0x80 >> bit);
    return out;
}

// Fills `glyphs` (256 glyphs of Height rows) from the font through code
// page 437's Unicode values; the leftmost 8 pixels of each row are used.
template <std::size_t Height>
void mapCodePage(const PsfFont& font, const std::string& path,
                 std::array<std::array<std::uint8_t, Height>, 256>& glyphs) {
    if (font.height != Height)
        throw std::runtime_error("nuclivo: the console font " + path + " is not 8 x " + std::to_string(Height) +
                                 "; reinstall " + FontPackage);
    const auto copyGlyph = [&](int glyph, bool mirrored, std::array<std::uint8_t, Height>& out) {
        const std::size_t start = static_cast<std::size_t>(glyph) * Height * font.bytesPerRow;
        for (std::size_t row = 0; row < Height; ++row) {
            const std::uint8_t bits = font.bitmaps[start + row * font.bytesPerRow];
            out[row] = mirrored ? mirrorByte(bits) : bits;
        }
    };
    const auto find = [&](char32_t symbol) {
        const auto found = font.glyphOf.find(symbol);
        return found == font.glyphOf.end() ? -1 : found->second;
    };
    const int glyphCount = static_cast<int>(font.bitmaps.size() / (Height * font.bytesPerRow));
    for (int code = 1; code < 256; ++code) {
        int glyph = find(cp437ToUnicode(static_cast<std::uint8_t>(code)));
        bool mirrored = false;
        for (const StandIn& standIn : standIns)
            if (glyph < 0 && standIn.code == code) {
                glyph = find(standIn.symbol);
                mirrored = standIn.mirrored;
            }
        if (glyph < 0) glyph = find(U'\uFFFD');
        // A font without a Unicode table is taken to be in code page order.
        if (glyph < 0 && font.glyphOf.empty() && code < glyphCount) glyph = code;
        if (glyph >= 0 && glyph < glyphCount) copyGlyph(glyph, mirrored, glyphs[static_cast<std::size_t>(code)]);
    }
    glyphs[0] = {};
    for (const Triangle& triangle : triangles) {
        const int own = find(cp437ToUnicode(triangle.code));
        // A font in code page order, or one with the triangle of its own, keeps its glyph.
        if (font.glyphOf.empty() || (own >= 0 && own != find(cp437ToUnicode(triangle.arrow)))) continue;
        if constexpr (Height == 8)
            glyphs[triangle.code] = triangle.rows8;
        else
            glyphs[triangle.code] = triangle.rows14;
    }
}

// A 14-row glyph with its rows folded onto 8 (each 8-row row takes every
// 14-row row that falls in it).
std::array<std::uint8_t, 8> foldedGlyph(const std::array<std::uint8_t, 14>& tall) {
    std::array<std::uint8_t, 8> glyph{};
    for (std::size_t row = 0; row < tall.size(); ++row) glyph[row * 8 / 14] |= tall[row];
    return glyph;
}

}  // namespace

Font loadConsoleFont() {
    return loadConsoleFont("/usr/share/consolefonts/Uni2-VGA8.psf.gz", "/usr/share/consolefonts/Uni2-VGA14.psf.gz");
}

Font loadConsoleFont(const std::string& font8Path, const std::string& font14Path) {
    Font font;
    mapCodePage(readPsfFont(font8Path), font8Path, font.glyph8);
    mapCodePage(readPsfFont(font14Path), font14Path, font.glyph14);
    // The 8-row Uni2 font draws the Greek letters (224 and on: the emission
    // marks among them) with other characters' glyphs; its 14-row sibling
    // has them right.
    for (std::size_t code = 128; code < 256; ++code) {
        const char32_t symbol = cp437ToUnicode(static_cast<std::uint8_t>(code));
        if (symbol >= 0x0370 && symbol <= 0x03FF) font.glyph8[code] = foldedGlyph(font.glyph14[code]);
    }
    return font;
}

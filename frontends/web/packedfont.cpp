/*
 * Flattens a font's two glyph tables into one string and rebuilds them by raw copy, so both
 * directions must keep the same order and sizes.
 */
#include "frontends/web/packedfont.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t Glyph8Bytes = sizeof(Font::glyph8);
constexpr std::size_t PackedBytes = Glyph8Bytes + sizeof(Font::glyph14);

}  // namespace

std::string packFont(const Font& font) {
    std::string bytes(PackedBytes, '\0');
    std::memcpy(bytes.data(), font.glyph8.data(), Glyph8Bytes);
    std::memcpy(bytes.data() + Glyph8Bytes, font.glyph14.data(), PackedBytes - Glyph8Bytes);
    return bytes;
}

Font unpackFont(const std::string& bytes) {
    // Checked before copying: both copies below take fixed lengths, and a shorter string would be
    // read past its end.
    if (bytes.size() != PackedBytes)
        throw std::runtime_error("nuclivo: the packed console font has " + std::to_string(bytes.size()) +
                                 " bytes, not " + std::to_string(PackedBytes));
    Font font;
    std::memcpy(font.glyph8.data(), bytes.data(), Glyph8Bytes);
    std::memcpy(font.glyph14.data(), bytes.data() + Glyph8Bytes, PackedBytes - Glyph8Bytes);
    return font;
}

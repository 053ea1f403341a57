// fontgen OUTPUT: reads Debian's console fonts (psffont.h) and writes their
// code page 437 glyphs as the C++ definition of consoleFont (consolefont.h),
// so that the program, native or in the page, carries the very same font.
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/fontgen/psffont.h"

namespace {

// One glyph table: a braced row of hex bytes per code.
template <std::size_t Height>
void appendGlyphs(std::string& out, const std::array<std::array<std::uint8_t, Height>, 256>& glyphs) {
    out += "    {{\n";
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        out += "        {{";
        for (std::size_t row = 0; row < Height; ++row) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "%s0x%02X", row ? ", " : "", glyphs[code][row]);
            out += byte;
        }
        out += "}},  // " + std::to_string(code) + "\n";
    }
    out += "    }},\n";
}

std::string fontSource(const Font& font) {
    std::string out =
        "// Written by nuclivo_fontgen from Debian's console fonts at build time.\n"
        "#include \"frontends/shared/consolefont.h\"\n"
        "\n"
        "constinit const Font consoleFont = {\n";
    appendGlyphs(out, font.glyph8);
    appendGlyphs(out, font.glyph14);
    out += "};\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: fontgen OUTPUT\n", stderr);
        return 2;
    }
    try {
        const std::string source = fontSource(loadConsoleFont());
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        if (!out.write(source.data(), static_cast<std::streamsize>(source.size())) || !out.flush()) {
            out.close();
            std::remove(argv[1]);  // a part-written source would pass for a built font next time
            std::fprintf(stderr, "fontgen: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

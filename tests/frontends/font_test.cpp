#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "frontends/shared/consolefont.h"
#include "frontends/shared/cp437.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"
#include "tools/fontgen/psffont.h"

namespace {

template <std::size_t Height>
bool blank(const std::array<std::uint8_t, Height>& glyph) {
    for (std::uint8_t row : glyph)
        if (row) return false;
    return true;
}

TEST(Cp437, RoundTripsThroughUnicode) {
    for (int code = 1; code < 256; ++code) {
        const char32_t symbol = cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_EQ(unicodeToCp437(symbol), code) << code;
    }
}

TEST(Cp437, SymbolsOfLowCodes) {
    const struct {
        int code;
        const char* utf8;
    } cases[] = {{0, " "},   {1, "☺"},   {16, "►"},  {17, "◄"},  {31, "▼"},  {127, "⌂"},
                 {130, "é"}, {177, "▒"}, {219, "█"}, {225, "ß"}, {231, "τ"}, {255, "\u00a0"}};
    for (const auto& test : cases) {
        std::string text;
        appendUtf8(text, cp437ToUnicode(static_cast<std::uint8_t>(test.code)));
        EXPECT_EQ(text, test.utf8) << test.code;
    }
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);
    EXPECT_EQ(unicodeToCp437(U'\u03B2'), 225);  // typed beta is the code page's sharp s
}

TEST(Cp437, Utf8Lengths) {
    std::string text;
    for (char32_t symbol : {U'A', U'\u00E9', U'\u2588', U'\U0001F600'}) appendUtf8(text, symbol);
    EXPECT_EQ(text, "A\xc3\xa9\xe2\x96\x88\xf0\x9f\x98\x80");
}

TEST(ConsoleFont, HasGlyphsForEveryDrawnCode) {
    const Font& font = testFont();
    EXPECT_TRUE(blank(font.glyph8[0]));
    EXPECT_TRUE(blank(font.glyph8[32]));
    EXPECT_TRUE(blank(font.glyph14[0]));
    const std::size_t drawnCodes[] = {1, 16, 17, 65, 158, 169, 177, 219, 220, 225, 231, 236, 239, 240, 252};
    for (const std::size_t code : drawnCodes) {
        EXPECT_FALSE(blank(font.glyph8[code])) << code;
        EXPECT_FALSE(blank(font.glyph14[code])) << code;
    }
    EXPECT_NE(font.glyph8['A'], font.glyph8['B']);
    EXPECT_EQ(font.glyph8[219], (std::array<std::uint8_t, 8>{255, 255, 255, 255, 255, 255, 255, 255}));
    // The reversed not sign is the not sign mirrored.
    EXPECT_NE(font.glyph8[169], font.glyph8[170]);
}

// The 8-row font's Greek letters come from the 14-row font: tau (the
// emission mark 231) is not the integral's top (244), alpha not beta.
TEST(ConsoleFont, GreekLettersOfThe8RowFontAreTheirOwn) {
    const Font& font = testFont();
    EXPECT_NE(font.glyph8[231], font.glyph8[244]);
    EXPECT_NE(font.glyph8[224], font.glyph8[225]);
    EXPECT_EQ(font.glyph8[231], (std::array<std::uint8_t, 8>{0, 0, 0, 0x7C, 0x30, 0x36, 0x1C, 0}));
}

// The fonts lend the arrows' glyphs to the triangles: Ctrl+P and Ctrl+Q
// typed into a line would show as Ctrl+Z and Esc do.
TEST(ConsoleFont, TrianglesAreNotTheArrows) {
    const Font& font = testFont();
    const std::pair<std::size_t, std::size_t> triangleAndArrow[] = {{16, 26}, {17, 27}, {30, 24}, {31, 25}};
    for (const auto& [triangle, arrow] : triangleAndArrow) {
        EXPECT_FALSE(blank(font.glyph8[triangle])) << triangle;
        EXPECT_FALSE(blank(font.glyph14[triangle])) << triangle;
        EXPECT_NE(font.glyph8[triangle], font.glyph8[arrow]) << triangle;
        EXPECT_NE(font.glyph14[triangle], font.glyph14[arrow]) << triangle;
    }
}

// The font built into the program is what the installed font files give: the
// generator read them as the loader does, and since they last changed.
TEST(ConsoleFont, BuiltInFontIsTheInstalledFiles) {
    const Font loaded = loadConsoleFont();
    for (std::size_t code = 0; code < 256; ++code) {
        EXPECT_EQ(consoleFont.glyph8[code], loaded.glyph8[code]) << code;
        EXPECT_EQ(consoleFont.glyph14[code], loaded.glyph14[code]) << code;
    }
}

TEST(ConsoleFont, MissingFileNamesThePackage) {
    try {
        loadConsoleFont("/nonexistent/Uni2-VGA8.psf.gz", "/nonexistent/Uni2-VGA14.psf.gz");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("console-setup-linux"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

TEST(ConsoleFont, RefusesAFileThatIsNoFont) {
    const TempDirectory dir;
    const std::string path = dir.path + "/notafont.psf";
    writeFile(path, "plain text, not a font");
    EXPECT_THROW(loadConsoleFont(path, path), std::runtime_error);
}

}  // namespace

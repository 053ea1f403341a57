#include "tests/support/testconsole.h"

#include <vector>

#include "frontends/shared/keydecoder.h"
#include "frontends/shared/psffont.h"

const Font& testFont() {
    static const Font font = loadConsoleFont();
    return font;
}

Console makeTestConsole() {
    Console console;
    initConsole(console, &testFont(), nullptr);
    return console;
}

Console makeGraphicsConsole() {
    Console console = makeTestConsole();
    clearScreen(console);
    setTextSize(console, 80, 43);
    setScreenMode(console);
    setViewport(console, 1, 1, 639, 349, std::nullopt, std::nullopt, false);
    resetTextWindow(console);
    return console;
}

void typeKeys(Console& console, const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (unsigned char byte : bytes) decodeByte(decoder, byte, keys);
    flushDecoder(decoder, keys);
    console.keys.insert(console.keys.end(), keys.begin(), keys.end());
}

std::string rowText(const Console& console, int row) {
    const int height = console.textRows == 43 ? 8 : 14;
    std::string text;
    for (int column = 1; column <= TextColumns; ++column) {
        const int x0 = (column - 1) * 8, y0 = (row - 1) * height;
        std::vector<std::uint8_t> mask(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 8; ++x)
                if (pixelAt(console, x0 + x, y0 + y) != 0) mask[y] |= 0x80 >> x;
        char found = '?';
        for (int code = 32; code < 256 + 32 && found == '?'; ++code) {
            const int c = code & 0xFF;  // blanks first, then 33..255, then 0..31
            bool same = true;
            for (int y = 0; y < height && same; ++y)
                same = (height == 8 ? console.font->glyph8[c][y] : console.font->glyph14[c][y]) == mask[y];
            if (same) found = static_cast<char>(c);
        }
        text += found;
    }
    return text;
}

std::string trimmedRow(const Console& console, int row) {
    std::string text = rowText(console, row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

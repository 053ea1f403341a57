/*
 * Builds test consoles on the built-in font and queues keystrokes for them. The graphics console
 * starts as the text one and is then switched over by the program's own calls.
 */
#include "tests/support/testconsole.h"

#include <vector>

#include "frontends/shared/consolefont.h"
#include "frontends/shared/keydecoder.h"

const Font& testFont() { return consoleFont; }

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
    // A new decoder for each call, flushed at its end: the bytes of one key must come in one call.
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const char byte : bytes) decodeByte(decoder, static_cast<std::uint8_t>(byte), keys);
    flushDecoder(decoder, keys);
    console.keys.insert(console.keys.end(), keys.begin(), keys.end());
}

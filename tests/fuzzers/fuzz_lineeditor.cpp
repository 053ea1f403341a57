// The line editor fed random keys: the text stays within 255 characters, the
// cursor on the screen, and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/lineinput.h"
#include "console/runerror.h"
#include "platform/psffont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Font font = loadConsoleFont();
    Console console;
    initConsole(console, &font, nullptr);
    setTextSize(console, 80, 43);
    setScreenMode(console);
    resetTextWindow(console);
    moveCursor(console, 40, 10);
    // Pairs of bytes: an extended key when the first is 0, else a character.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        console.keys.push_back(data[i] == 0 ? extendedKey(data[i + 1]) : characterKey(data[i + 1]));
    console.keys.push_back(characterKey(13));
    try {
        const std::string text = editLine(console);
        if (text.size() > 255) std::abort();
    } catch (const BreakStop&) {
        clearBreakRequest();
    }
    if (console.cursorRow < 1 || console.cursorRow > 43) std::abort();
    if (console.cursorColumn < 1 || console.cursorColumn > 81) std::abort();
    return 0;
}

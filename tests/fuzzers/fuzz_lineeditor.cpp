// The line editor fed random keys: the text stays within 255 characters,
// the screen shows exactly the text returned (no stale character, no
// cursor mark left behind), and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/lineinput.h"
#include "system/stop.h"
#include "tests/support/testconsole.h"

namespace {

constexpr int AnchorRow = 10, AnchorColumn = 40;

// Whether the cell `index` cells after the anchor shows `character`.
bool cellAfterAnchorShows(const Console& console, int index, std::uint8_t character) {
    const int cell = (AnchorRow - 1) * TextColumns + AnchorColumn - 1 + index;
    return cellShows(console, cell / TextColumns + 1, cell % TextColumns + 1, character);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Console console;
    initConsole(console, &testFont(), nullptr);
    setTextSize(console, 80, 43);
    setScreenMode(console);
    resetTextWindow(console);
    moveCursor(console, AnchorRow, AnchorColumn);
    // Pairs of bytes: an extended key when the first is 0, else a character.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        console.keys.push_back(data[i] == 0 ? extendedKey(data[i + 1]) : characterKey(data[i + 1]));
    console.keys.push_back(characterKey(13));
    std::string text;
    try {
        text = editLine(console);
    } catch (const BreakStop&) {
        clearBreakRequest();
        return 0;
    }
    if (text.size() > 255) std::abort();
    if (console.cursorRow < 1 || console.cursorRow > 43) std::abort();
    if (console.cursorColumn < 1 || console.cursorColumn > 81) std::abort();
    // 255 characters from row 10, column 40 end on row 13: nothing scrolls.
    for (std::size_t index = 0; index < text.size(); ++index)
        if (!cellAfterAnchorShows(console, static_cast<int>(index), static_cast<std::uint8_t>(text[index])))
            std::abort();
    // After the text, every pixel to the end of the screen is blank.
    const int end = (AnchorRow - 1) * TextColumns + AnchorColumn - 1 + static_cast<int>(text.size());
    const int endX = end % TextColumns * 8, endY = end / TextColumns * 8;
    static const std::string zeros(static_cast<std::size_t>(SurfaceWidth * SurfaceHeight), '\0');
    for (int y = endY; y < endY + 8; ++y)
        if (std::memcmp(&pixelAt(console, endX, y), zeros.data(), static_cast<std::size_t>(SurfaceWidth - endX)) != 0)
            std::abort();
    const auto below = static_cast<std::size_t>((endY + 8) * SurfaceWidth);
    if (std::memcmp(console.pixels.data() + below, zeros.data(), console.pixels.size() - below) != 0) std::abort();
    return 0;
}

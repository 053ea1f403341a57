#pragma once
// What the page's keydown events mean to the program: PC keystrokes
// (characters of code page 437, or extended keys with their scan codes),
// Ctrl+Break, or nothing, in which case the browser keeps the key.
#include <string_view>

#include "console/keystroke.h"

// The modifiers of a keydown event, as the page passes them.
namespace WebModifier {
constexpr int Shift = 1, Ctrl = 2, Alt = 4, Meta = 8, AltGraph = 16;
}  // namespace WebModifier

struct WebKey {
    enum class Kind {
        Ignored,    // the browser's: the PC keyboard gives the program nothing
        Keystroke,  // `key` below
        Break,      // Ctrl+Break, Ctrl+Pause, Ctrl+C
    };
    Kind kind = Kind::Ignored;
    Key key;
};

// A keydown event by its `code` (the key's place: "KeyA", "ArrowLeft",
// "Numpad4"), the one character its `key` types (0 when `key` names a key,
// such as "ArrowLeft" or "Dead") and its modifiers.
WebKey translateWebKey(std::string_view code, char32_t typed, int modifiers);

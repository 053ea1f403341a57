#pragma once
// What SDL's key presses and typed text mean to the program: PC keystrokes
// (characters of code page 437, or extended keys with their scan codes),
// Ctrl+Break, or the window's own full-screen switch.
#include <SDL.h>

#include <vector>

#include "console/keystroke.h"

struct WindowKey {
    enum class Kind {
        Ignored,           // a key the PC keyboard gives nothing for
        Typed,             // its character arrives through SDL text input
        Keystroke,         // `key` below
        Break,             // Ctrl+Break, Ctrl+Pause, Ctrl+C
        ToggleFullScreen,  // Alt+Enter
    };
    Kind kind = Kind::Ignored;
    Key key;
};

WindowKey translateKeyDown(SDL_Scancode scancode, SDL_Keycode symbol, Uint16 modifiers);
// True when the modifiers are those of AltGr, which composes characters
// (right Alt alone, or the Mode switch) rather than giving Alt keys.
bool isAltGraph(Uint16 modifiers);
// The keystrokes of an SDL text input event (UTF-8); characters that code
// page 437 lacks are dropped.
std::vector<Key> translateText(const char* utf8);

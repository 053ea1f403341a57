#pragma once
// The PC keyboard: a key with the Shift, Ctrl and Alt it is pressed with, as
// the keystroke the PC BIOS gives for it. Every front end names the key its
// own input stands for and takes the keystroke from here, so that a key
// means the same in all of them.
#include <cstdint>
#include <optional>

#include "console/keystroke.h"

enum class PcKey : std::uint8_t {
    // The cursor and editing block.
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    // The function keys.
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // Keys of their own beside the typewriter block.
    Tab,
    Enter,
    Escape,
    Backspace,
    PrintScreen,
    // A key of the typewriter block, named by its unshifted character on the
    // US keyboard: a..z, 0..9, - = [ \ ] and space.
    Character,
};

struct PcKeyPress {
    PcKey key = PcKey::Character;
    char character = 0;  // of a PcKey::Character
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool keypad = false;  // a cursor key on the numeric keypad (Num Lock off)
};

// The keystroke of a key press; none for the presses the BIOS gives the
// program nothing for, and for a typewriter key alone or with Shift, which
// types the character of the user's layout (the front end has it as text).
// With Ctrl and Alt held together the BIOS tests Alt first: Alt wins.
std::optional<Key> pcKeystroke(const PcKeyPress& press);

// What a front end reading a terminal's bytes hands on for a key the BIOS
// gives the program nothing for (Alt+Enter, the keypad's 5, ...): Ctrl+G,
// the bell, which the line editor refuses with a beep, so that the key is
// neither lost unheard nor taken as text.
Key refusedKeystroke();

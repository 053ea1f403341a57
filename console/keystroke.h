#pragma once
// A keystroke as the program sees it: an ordinary key is its code page 437
// character; an extended key (function, cursor, Alt combinations) is
// character 0 with the standard PC scan code.
#include <cstdint>

struct Key {
    std::uint8_t character = 0;
    std::uint8_t scanCode = 0;  // meaningful only when character is 0
};

inline bool isExtended(Key key) { return key.character == 0; }
inline Key characterKey(std::uint8_t c) { return Key{c, 0}; }
inline Key extendedKey(std::uint8_t scan) { return Key{0, scan}; }

// PC scan codes of the extended keys the program knows.
namespace ScanCode {
constexpr std::uint8_t ShiftTab = 15;
constexpr std::uint8_t F1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77;
constexpr std::uint8_t End = 79, Down = 80, PageDown = 81, Insert = 82, Delete = 83;
constexpr std::uint8_t ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;  // each +0..+9
constexpr std::uint8_t CtrlPrintScreen = 114;
constexpr std::uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPageDown = 118;
constexpr std::uint8_t CtrlHome = 119;
constexpr std::uint8_t Alt1 = 120;  // Alt+1..Alt+9, Alt+0, Alt+-, Alt+= are 120..131
constexpr std::uint8_t CtrlPageUp = 132;
constexpr std::uint8_t F11 = 133, F12 = 134, ShiftF11 = 135, ShiftF12 = 136;
constexpr std::uint8_t CtrlF11 = 137, CtrlF12 = 138, AltF11 = 139, AltF12 = 140;
constexpr std::uint8_t CtrlUp = 141, CtrlDown = 145, CtrlInsert = 146, CtrlDelete = 147;
constexpr std::uint8_t AltHome = 151, AltUp = 152, AltPageUp = 153, AltLeft = 155, AltRight = 157;
constexpr std::uint8_t AltEnd = 159, AltDown = 160, AltPageDown = 161, AltInsert = 162, AltDelete = 163;
constexpr std::uint8_t Ctrl2 = 3;  // Ctrl+2 gives character 0 with scan code 3
}  // namespace ScanCode

// Scan code of Alt with a letter (A..Z, either case), 0 for anything else.
std::uint8_t altLetterScanCode(char letter);

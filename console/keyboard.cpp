#include "console/keyboard.h"

#include <cstring>

namespace {

std::optional<Key> extended(std::uint8_t scanCode) { return extendedKey(scanCode); }
std::optional<Key> character(std::uint8_t code) { return characterKey(code); }

std::optional<Key> cursorKeystroke(const PcKeyPress& press) {
    struct Codes {
        std::uint8_t plain, ctrl, alt;
    };
    namespace S = ScanCode;
    static constexpr Codes codes[] = {{S::Up, S::CtrlUp, S::AltUp},
                                      {S::Down, S::CtrlDown, S::AltDown},
                                      {S::Left, S::CtrlLeft, S::AltLeft},
                                      {S::Right, S::CtrlRight, S::AltRight},
                                      {S::Home, S::CtrlHome, S::AltHome},
                                      {S::End, S::CtrlEnd, S::AltEnd},
                                      {S::PageUp, S::CtrlPageUp, S::AltPageUp},
                                      {S::PageDown, S::CtrlPageDown, S::AltPageDown},
                                      {S::Insert, S::CtrlInsert, S::AltInsert},
                                      {S::Delete, S::CtrlDelete, S::AltDelete}};
    const Codes& c = codes[static_cast<int>(press.key) - static_cast<int>(PcKey::Up)];
    // Alt with the keypad types a character by its code, a key of its own
    // only on the cursor block.
    if (press.alt) return press.keypad ? std::nullopt : extended(c.alt);
    // Shift with a cursor key selects in other programs; the BIOS gives the key.
    return extended(press.ctrl ? c.ctrl : c.plain);
}

std::optional<Key> functionKeystroke(const PcKeyPress& press) {
    // F11 and F12 came later: their codes follow on from the others', F12's
    // after F11's in each group.
    struct Group {
        std::uint8_t plain, shift, ctrl, alt;
    };
    namespace S = ScanCode;
    static constexpr Group f1ToF10{S::F1, S::ShiftF1, S::CtrlF1, S::AltF1};
    static constexpr Group f11AndF12{S::F11, S::ShiftF11, S::CtrlF11, S::AltF11};
    const int index = static_cast<int>(press.key) - static_cast<int>(PcKey::F1);
    const Group& group = index < 10 ? f1ToF10 : f11AndF12;
    const std::uint8_t first = press.alt     ? group.alt
                               : press.ctrl  ? group.ctrl
                               : press.shift ? group.shift
                                             : group.plain;
    return extended(static_cast<std::uint8_t>(first + index % 10));
}

std::optional<Key> characterKeystroke(const PcKeyPress& press) {
    const char c = press.character;
    const bool letter = c >= 'a' && c <= 'z';
    if (press.alt) {
        if (letter) return extended(altLetterScanCode(c));
        // The top row: 1..9, 0, -, = in the order of the keys.
        static const char topRow[] = "1234567890-=";
        if (const char* at = std::strchr(topRow, c); at && c != 0)
            return extended(static_cast<std::uint8_t>(ScanCode::Alt1 + (at - topRow)));
        return std::nullopt;
    }
    if (!press.ctrl) return std::nullopt;
    if (letter) return character(static_cast<std::uint8_t>(c - 'a' + 1));
    switch (c) {
    case '2': return extended(ScanCode::Ctrl2);  // the NUL character
    case '6': return character(30);              // Ctrl+^
    case '-': return character(31);              // Ctrl+_
    case '[': return character(27);
    case '\\': return character(28);
    case ']': return character(29);
    case ' ': return character(' ');
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<Key> pcKeystroke(const PcKeyPress& press) {
    if (press.key >= PcKey::Up && press.key <= PcKey::Delete) return cursorKeystroke(press);
    if (press.key >= PcKey::F1 && press.key <= PcKey::F12) return functionKeystroke(press);
    switch (press.key) {
    case PcKey::Tab:
        if (press.alt || press.ctrl) return std::nullopt;
        return press.shift ? extended(ScanCode::ShiftTab) : character(9);
    case PcKey::Enter: return press.alt ? std::nullopt : character(press.ctrl ? 10 : 13);
    case PcKey::Escape: return press.alt ? std::nullopt : character(27);
    case PcKey::Backspace: return press.alt ? std::nullopt : character(press.ctrl ? 127 : 8);
    // Alone it prints the screen, with Alt it is SysRq: neither reaches the program.
    case PcKey::PrintScreen: return press.ctrl && !press.alt ? extended(ScanCode::CtrlPrintScreen) : std::nullopt;
    case PcKey::Character: return characterKeystroke(press);
    default: return std::nullopt;
    }
}

Key refusedKeystroke() { return characterKey(7); }

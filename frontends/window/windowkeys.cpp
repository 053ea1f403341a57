#include "frontends/window/windowkeys.h"

#include "frontends/shared/cp437.h"

namespace {

WindowKey keystroke(Key key) { return {WindowKey::Kind::Keystroke, key}; }
WindowKey character(std::uint8_t code) { return keystroke(characterKey(code)); }
WindowKey extended(std::uint8_t scanCode) { return keystroke(extendedKey(scanCode)); }
constexpr WindowKey ignored{WindowKey::Kind::Ignored, {}};

// The cursor block, and the keypad with Num Lock off, as the PC reports them.
struct CursorKey {
    SDL_Scancode key;
    SDL_Scancode keypad;
    std::uint8_t plain;
    std::uint8_t withCtrl;
};
constexpr CursorKey cursorKeys[] = {
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, ScanCode::Up, ScanCode::CtrlUp},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, ScanCode::Down, ScanCode::CtrlDown},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, ScanCode::Left, ScanCode::CtrlLeft},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, ScanCode::Right, ScanCode::CtrlRight},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, ScanCode::Home, ScanCode::CtrlHome},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, ScanCode::End, ScanCode::CtrlEnd},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, ScanCode::PageUp, ScanCode::CtrlPageUp},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, ScanCode::PageDown, ScanCode::CtrlPageDown},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, ScanCode::Insert, ScanCode::CtrlInsert},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, ScanCode::Delete, ScanCode::CtrlDelete},
};

// Plain, Shift, Ctrl and Alt forms of a function key.
std::uint8_t functionKeyScanCode(int index, bool shift, bool ctrl, bool alt) {
    if (index < 10) {
        const std::uint8_t base = alt ? ScanCode::AltF1 : ctrl ? ScanCode::CtrlF1
                                : shift ? ScanCode::ShiftF1 : ScanCode::F1;
        return static_cast<std::uint8_t>(base + index);
    }
    const int f12 = index - 10;  // 0 for F11, 1 for F12
    const std::uint8_t base = alt ? ScanCode::AltF11 : ctrl ? ScanCode::CtrlF11
                            : shift ? ScanCode::ShiftF11 : ScanCode::F11;
    return static_cast<std::uint8_t>(base + f12);
}

int functionKeyIndex(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return scancode - SDL_SCANCODE_F1;
    return -1;
}

// The letter of a key in the user's layout, falling back on its position
// when the layout's symbol is not a Latin letter; 0 for other keys.
char letterOf(SDL_Scancode scancode, SDL_Keycode symbol) {
    if (symbol >= SDLK_a && symbol <= SDLK_z) return static_cast<char>(symbol);
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    return 0;
}

WindowKey altKey(SDL_Scancode scancode, SDL_Keycode symbol) {
    if (const char letter = letterOf(scancode, symbol)) return extended(altLetterScanCode(letter));
    // The top row by position: 1..9, 0, -, = give Alt1 onwards.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return extended(static_cast<std::uint8_t>(ScanCode::Alt1 + (scancode - SDL_SCANCODE_1)));
    if (scancode == SDL_SCANCODE_MINUS) return extended(ScanCode::Alt1 + 10);
    if (scancode == SDL_SCANCODE_EQUALS) return extended(ScanCode::Alt1 + 11);
    return ignored;
}

WindowKey ctrlKey(SDL_Scancode scancode, SDL_Keycode symbol) {
    if (const char letter = letterOf(scancode, symbol)) {
        if (letter == 'c') return {WindowKey::Kind::Break, {}};
        return character(static_cast<std::uint8_t>(letter - 'a' + 1));
    }
    // The punctuation control codes sit on the PC keys by position.
    switch (scancode) {
    case SDL_SCANCODE_2: return extended(ScanCode::Ctrl2);
    case SDL_SCANCODE_6: return character(30);             // Ctrl+^
    case SDL_SCANCODE_MINUS: return character(31);         // Ctrl+_
    case SDL_SCANCODE_LEFTBRACKET: return character(27);   // Ctrl+[
    case SDL_SCANCODE_BACKSLASH: return character(28);     // Ctrl+backslash
    case SDL_SCANCODE_RIGHTBRACKET: return character(29);  // Ctrl+]
    case SDL_SCANCODE_SPACE: return character(' ');
    default: return ignored;
    }
}

}  // namespace

bool isAltGraph(Uint16 modifiers) {
    return (modifiers & KMOD_MODE) || ((modifiers & KMOD_RALT) && !(modifiers & KMOD_LALT));
}

WindowKey translateKeyDown(SDL_Scancode scancode, SDL_Keycode symbol, Uint16 modifiers) {
    const bool shift = modifiers & KMOD_SHIFT;
    const bool ctrl = modifiers & KMOD_CTRL;
    const bool alt = modifiers & KMOD_ALT;

    const bool numLock = modifiers & KMOD_NUM;
    for (const CursorKey& cursor : cursorKeys) {
        if (scancode == cursor.key || (scancode == cursor.keypad && !numLock)) {
            if (alt) return ignored;
            return extended(ctrl ? cursor.withCtrl : cursor.plain);
        }
    }
    if (const int index = functionKeyIndex(scancode); index >= 0)
        return extended(functionKeyScanCode(index, shift, ctrl, alt));

    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        if (alt) return {WindowKey::Kind::ToggleFullScreen, {}};
        return character(ctrl ? 10 : 13);
    case SDL_SCANCODE_ESCAPE: return alt ? ignored : character(27);
    case SDL_SCANCODE_BACKSPACE: return alt ? ignored : character(ctrl ? 127 : 8);
    case SDL_SCANCODE_TAB:
        if (alt || ctrl) return ignored;
        return shift ? extended(ScanCode::ShiftTab) : character(9);
    case SDL_SCANCODE_PAUSE: return ctrl ? WindowKey{WindowKey::Kind::Break, {}} : ignored;
    case SDL_SCANCODE_PRINTSCREEN: return ctrl ? extended(ScanCode::CtrlPrintScreen) : ignored;
    default: break;
    }
    if (alt) return altKey(scancode, symbol);
    if (ctrl) return ctrlKey(scancode, symbol);
    return {WindowKey::Kind::Typed, {}};
}

std::vector<Key> translateText(const char* utf8) {
    std::vector<Key> keys;
    for (std::string_view rest = utf8; !rest.empty();) {
        char32_t symbol = 0;
        const int length = decodeUtf8(rest, symbol);
        rest.remove_prefix(length > 0 ? length : 1);  // a broken sequence is dropped
        if (length == 0) continue;
        const int code = unicodeToCp437(symbol);
        if (code > 0) keys.push_back(characterKey(static_cast<std::uint8_t>(code)));
    }
    return keys;
}

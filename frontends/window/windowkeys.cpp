#include "frontends/window/windowkeys.h"

#include <optional>

#include "console/keyboard.h"
#include "frontends/shared/cp437.h"

namespace {

constexpr WindowKey ignored{WindowKey::Kind::Ignored, {}};
constexpr WindowKey typed{WindowKey::Kind::Typed, {}};

// The cursor block, and the keypad with Num Lock off, as the PC keys they are.
struct CursorKey {
    SDL_Scancode key;
    SDL_Scancode keypad;
    PcKey pcKey;
};
constexpr CursorKey cursorKeys[] = {
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, PcKey::Up},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, PcKey::Down},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, PcKey::Left},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, PcKey::Right},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, PcKey::Home},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, PcKey::End},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, PcKey::PageUp},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, PcKey::PageDown},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, PcKey::Insert},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, PcKey::Delete},
};

// The letter of a key in the user's layout, falling back on its position
// when the layout's symbol is not a Latin letter; 0 for other keys.
char letterOf(SDL_Scancode scancode, SDL_Keycode symbol) {
    if (symbol >= SDLK_a && symbol <= SDLK_z) return static_cast<char>(symbol);
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    return 0;
}

// The typewriter keys but the letters, by position: their control codes
// and Alt keys sit on the PC keys wherever the layout puts its symbols.
char typewriterCharacterOf(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return "1234567890"[scancode - SDL_SCANCODE_1];
    switch (scancode) {
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_SPACE: return ' ';
    default: return 0;
    }
}

// The PC key of a key press, without its modifiers; none for keys the PC
// keyboard lacks (and the keypad's digits with Num Lock on, which type).
std::optional<PcKeyPress> pcKeyOf(SDL_Scancode scancode, SDL_Keycode symbol, bool numLock) {
    for (const CursorKey& cursor : cursorKeys) {
        if (scancode == cursor.key) return PcKeyPress{.key = cursor.pcKey};
        if (scancode == cursor.keypad && !numLock) return PcKeyPress{.key = cursor.pcKey, .keypad = true};
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return PcKeyPress{.key = static_cast<PcKey>(static_cast<int>(PcKey::F1) + (scancode - SDL_SCANCODE_F1))};
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return PcKeyPress{.key = PcKey::Enter};
    case SDL_SCANCODE_ESCAPE: return PcKeyPress{.key = PcKey::Escape};
    case SDL_SCANCODE_BACKSPACE: return PcKeyPress{.key = PcKey::Backspace};
    case SDL_SCANCODE_TAB: return PcKeyPress{.key = PcKey::Tab};
    case SDL_SCANCODE_PRINTSCREEN: return PcKeyPress{.key = PcKey::PrintScreen};
    default: break;
    }
    if (const char letter = letterOf(scancode, symbol)) return PcKeyPress{.character = letter};
    if (const char c = typewriterCharacterOf(scancode)) return PcKeyPress{.character = c};
    return std::nullopt;
}

}  // namespace

bool isAltGraph(Uint16 modifiers) {
    return (modifiers & KMOD_MODE) || ((modifiers & KMOD_RALT) && !(modifiers & KMOD_LALT));
}

WindowKey translateKeyDown(SDL_Scancode scancode, SDL_Keycode symbol, Uint16 modifiers) {
    const bool ctrl = modifiers & KMOD_CTRL;
    const bool alt = modifiers & KMOD_ALT;
    // The window's own keys, before the PC's.
    if (scancode == SDL_SCANCODE_PAUSE) return ctrl ? WindowKey{WindowKey::Kind::Break, {}} : ignored;
    if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))
        return {WindowKey::Kind::ToggleFullScreen, {}};

    auto press = pcKeyOf(scancode, symbol, modifiers & KMOD_NUM);
    if (!press) return ctrl || alt ? ignored : typed;
    if (ctrl && !alt && press->key == PcKey::Character && press->character == 'c') return {WindowKey::Kind::Break, {}};
    press->shift = modifiers & KMOD_SHIFT;
    press->ctrl = ctrl;
    press->alt = alt;
    if (const auto key = pcKeystroke(*press)) return {WindowKey::Kind::Keystroke, *key};
    // Alone or with Shift, a typewriter key's character comes as text.
    return press->key == PcKey::Character && !ctrl && !alt ? typed : ignored;
}

std::vector<Key> translateText(const char* utf8) {
    std::vector<Key> keys;
    for (std::string_view rest = utf8; !rest.empty();) {
        char32_t symbol = 0;
        const int length = decodeUtf8(rest, symbol);
        rest.remove_prefix(length > 0 ? static_cast<std::size_t>(length) : 1);  // a broken sequence is dropped
        if (length == 0) continue;
        const int code = unicodeToCp437(symbol);
        if (code > 0) keys.push_back(characterKey(static_cast<std::uint8_t>(code)));
    }
    return keys;
}

#include "frontends/web/webkeys.h"

#include <iterator>
#include <optional>

#include "console/keyboard.h"
#include "frontends/shared/cp437.h"

namespace {

// The cursor block, and the keypad's keys with Num Lock off, as the PC keys
// they are.
struct CursorKey {
    std::string_view code;
    std::string_view keypadCode;
    PcKey pcKey;
};
constexpr CursorKey cursorKeys[] = {
    {"ArrowUp", "Numpad8", PcKey::Up},     {"ArrowDown", "Numpad2", PcKey::Down},
    {"ArrowLeft", "Numpad4", PcKey::Left}, {"ArrowRight", "Numpad6", PcKey::Right},
    {"Home", "Numpad7", PcKey::Home},      {"End", "Numpad1", PcKey::End},
    {"PageUp", "Numpad9", PcKey::PageUp},  {"PageDown", "Numpad3", PcKey::PageDown},
    {"Insert", "Numpad0", PcKey::Insert},  {"Delete", "NumpadDecimal", PcKey::Delete},
};

constexpr std::string_view functionKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

struct NamedKey {
    std::string_view code;
    PcKey pcKey;
};
constexpr NamedKey namedKeys[] = {
    {"Enter", PcKey::Enter},         {"NumpadEnter", PcKey::Enter}, {"Escape", PcKey::Escape},
    {"Backspace", PcKey::Backspace}, {"Tab", PcKey::Tab},           {"PrintScreen", PcKey::PrintScreen},
};

// The typewriter keys but the letters, by position: their control codes and
// Alt keys sit on the PC keys wherever the layout puts its symbols.
struct TypewriterKey {
    std::string_view code;
    char character;
};
constexpr TypewriterKey typewriterKeys[] = {
    {"Minus", '-'}, {"Equal", '='}, {"BracketLeft", '['}, {"Backslash", '\\'}, {"BracketRight", ']'}, {"Space", ' '},
};

// The letter of a key in the user's layout, falling back on its position
// when the layout's character is not a Latin letter; 0 for other keys.
char letterOf(std::string_view code, char32_t typed) {
    if (typed >= U'a' && typed <= U'z') return static_cast<char>(typed);
    if (typed >= U'A' && typed <= U'Z') return static_cast<char>(typed - U'A' + U'a');
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    return 0;
}

// The PC key of a key press, without its modifiers; none for keys the PC
// keyboard lacks (and the keypad's digits with Num Lock on, which type).
std::optional<PcKeyPress> pcKeyOf(std::string_view code, char32_t typed) {
    for (const CursorKey& cursor : cursorKeys) {
        if (code == cursor.code) return PcKeyPress{.key = cursor.pcKey};
        // With Num Lock on the keypad's key types its digit or point.
        if (code == cursor.keypadCode && typed == 0) return PcKeyPress{.key = cursor.pcKey, .keypad = true};
    }
    for (std::size_t i = 0; i < std::size(functionKeys); ++i)
        if (code == functionKeys[i])
            return PcKeyPress{.key = static_cast<PcKey>(static_cast<std::size_t>(PcKey::F1) + i)};
    for (const NamedKey& named : namedKeys)
        if (code == named.code) return PcKeyPress{.key = named.pcKey};
    if (const char letter = letterOf(code, typed)) return PcKeyPress{.character = letter};
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return PcKeyPress{.character = code[5]};
    for (const TypewriterKey& typewriter : typewriterKeys)
        if (code == typewriter.code) return PcKeyPress{.character = typewriter.character};
    return std::nullopt;
}

// The keystroke of a typed character; nothing for one code page 437 lacks.
WebKey typedKey(char32_t typed) {
    const int code = typed == 0 ? -1 : unicodeToCp437(typed);
    if (code <= 0) return {};
    return {WebKey::Kind::Keystroke, characterKey(static_cast<std::uint8_t>(code))};
}

}  // namespace

WebKey translateWebKey(std::string_view code, char32_t typed, int modifiers) {
    const bool ctrl = modifiers & WebModifier::Ctrl;
    const bool alt = modifiers & WebModifier::Alt;
    // The system's and the browser's own keys (Cmd on a Mac, the Windows key).
    if (modifiers & WebModifier::Meta) return {};
    if (code == "Pause") return ctrl ? WebKey{WebKey::Kind::Break, {}} : WebKey{};
    // AltGr composes characters rather than giving Alt keys (on Windows it
    // comes as Ctrl and Alt as well).
    if (modifiers & WebModifier::AltGraph && typed != 0) return typedKey(typed);

    auto press = pcKeyOf(code, typed);
    if (!press) return ctrl || alt ? WebKey{} : typedKey(typed);
    if (ctrl && !alt && press->key == PcKey::Character && press->character == 'c') return {WebKey::Kind::Break, {}};
    press->shift = modifiers & WebModifier::Shift;
    press->ctrl = ctrl;
    press->alt = alt;
    if (const auto key = pcKeystroke(*press)) return {WebKey::Kind::Keystroke, *key};
    // Alone or with Shift, a typewriter key types the character of the layout.
    return press->key == PcKey::Character && !ctrl && !alt ? typedKey(typed) : WebKey{};
}

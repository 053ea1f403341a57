// A key gives the same keystroke on the page (its keydown event) as in the
// terminal (the bytes a terminal sends for it).
#include "frontends/web/webkeys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/casename.h"
#include "tests/support/keystrokes.h"

namespace {

using namespace WebModifier;

struct SameKeyCase {
    const char* name;
    std::string terminalBytes;
    const char* code;  // the keydown event's
    char32_t typed;
    int modifiers;
    Key key;
};
// Shown as its name where the test is listed.
void PrintTo(const SameKeyCase& test, std::ostream* out) { *out << test.name; }

Key c(int character) { return characterKey(static_cast<std::uint8_t>(character)); }
Key x(int scan) { return extendedKey(static_cast<std::uint8_t>(scan)); }

const SameKeyCase sameKeyCases[] = {
    // Typed text, through code page 437.
    {"Letter", "d", "KeyD", U'd', 0, c('d')},
    {"ShiftedLetter", "D", "KeyD", U'D', Shift, c('D')},
    {"Digit", "7", "Digit7", U'7', 0, c('7')},
    {"Point", ".", "Period", U'.', 0, c('.')},
    {"Micro", "\xC2\xB5", "KeyM", U'\u00B5', 0, c(230)},
    {"MicroByAltGr", "\xC2\xB5", "KeyM", U'\u00B5', AltGraph | Ctrl | Alt, c(230)},
    {"KeypadDigitWithNumLock", "4", "Numpad4", U'4', 0, c('4')},
    // The cursor block and the keypad without Num Lock.
    {"Left", "\x1b[D", "ArrowLeft", 0, 0, x(75)},
    {"KeypadLeft", "\x1b[D", "Numpad4", 0, 0, x(75)},
    {"CtrlLeft", "\x1b[1;5D", "ArrowLeft", 0, Ctrl, x(115)},
    {"AltUp", "\x1b[1;3A", "ArrowUp", 0, Alt, x(152)},
    {"Home", "\x1b[H", "Home", 0, 0, x(71)},
    {"End", "\x1b[F", "End", 0, 0, x(79)},
    {"Insert", "\x1b[2~", "Insert", 0, 0, x(82)},
    {"Delete", "\x1b[3~", "Delete", 0, 0, x(83)},
    {"KeypadDelete", "\x1b[3~", "NumpadDecimal", 0, 0, x(83)},
    {"CtrlPgUp", "\x1b[5;5~", "PageUp", 0, Ctrl, x(132)},
    // Function keys.
    {"F1", "\x1bOP", "F1", 0, 0, x(59)},
    {"ShiftF5", "\x1b[15;2~", "F5", 0, Shift, x(88)},
    {"CtrlF6", "\x1b[17;5~", "F6", 0, Ctrl, x(99)},
    {"AltF9", "\x1b[20;3~", "F9", 0, Alt, x(112)},
    {"F11", "\x1b[23~", "F11", 0, 0, x(133)},
    {"CtrlF12", "\x1b[24;5~", "F12", 0, Ctrl, x(138)},
    // Keys of their own, and the typewriter keys with Ctrl or Alt.
    {"Enter", "\r", "Enter", 0, 0, c(13)},
    {"KeypadEnter", "\r", "NumpadEnter", 0, 0, c(13)},
    {"Esc", "\x1b", "Escape", 0, 0, c(27)},
    {"Backspace", "\x7f", "Backspace", 0, 0, c(8)},
    {"Tab", "\t", "Tab", 0, 0, c(9)},
    {"ShiftTab", "\x1b[Z", "Tab", 0, Shift, x(15)},
    {"CtrlA", "\x01", "KeyA", U'a', Ctrl, c(1)},
    {"CtrlZOnAFrenchKeyboard", "\x1a", "KeyW", U'z', Ctrl, c(26)},
    {"CtrlLetterOfAnotherAlphabet", "\x01", "KeyA", U'\u0444', Ctrl, c(1)},
    {"AltX", "\x1bx", "KeyX", U'x', Alt, x(45)},
    {"Alt1", std::string("\x1b") + "1", "Digit1", U'1', Alt, x(120)},
    {"AltEquals", "\x1b=", "Equal", U'=', Alt, x(131)},
    {"Ctrl2", std::string("\0", 1), "Digit2", U'2', Ctrl, x(3)},
    {"CtrlBackslash", "\x1c", "Backslash", U'\\', Ctrl, c(28)},
    {"CtrlAltF1", "\x1b[1;7P", "F1", 0, Ctrl | Alt, x(104)},
};

std::vector<Key> pageKeys(const SameKeyCase& test) {
    const WebKey key = translateWebKey(test.code, test.typed, test.modifiers);
    if (key.kind != WebKey::Kind::Keystroke) return {};
    return {key.key};
}

class SameKeyOnThePage : public testing::TestWithParam<SameKeyCase> {};

TEST_P(SameKeyOnThePage, GivesTheTerminalsKeystroke) {
    const SameKeyCase& test = GetParam();
    EXPECT_EQ(describeKeys(terminalKeys(test.terminalBytes)), describeKeys({test.key})) << "terminal";
    EXPECT_EQ(describeKeys(pageKeys(test)), describeKeys({test.key})) << "page";
}

INSTANTIATE_TEST_SUITE_P(Keys, SameKeyOnThePage, testing::ValuesIn(sameKeyCases), caseName);

struct OtherKeyCase {
    const char* name;
    const char* code;
    char32_t typed;
    int modifiers;
    WebKey::Kind kind;
};
void PrintTo(const OtherKeyCase& test, std::ostream* out) { *out << test.name; }

const OtherKeyCase otherKeyCases[] = {
    {"CtrlC", "KeyC", U'c', Ctrl, WebKey::Kind::Break},
    {"CtrlPause", "Pause", 0, Ctrl, WebKey::Kind::Break},
    // The browser keeps what the program is given nothing for.
    {"Pause", "Pause", 0, 0, WebKey::Kind::Ignored},
    {"ShiftAlone", "ShiftLeft", 0, Shift, WebKey::Kind::Ignored},
    {"DeadKey", "BracketLeft", 0, 0, WebKey::Kind::Ignored},
    {"EuroSign", "KeyE", U'\u20AC', AltGraph, WebKey::Kind::Ignored},
    {"CommandR", "KeyR", U'r', Meta, WebKey::Kind::Ignored},
    {"CtrlSemicolon", "Semicolon", U';', Ctrl, WebKey::Kind::Ignored},
    {"PrintScreen", "PrintScreen", 0, 0, WebKey::Kind::Ignored},
};

class OtherKeyOnThePage : public testing::TestWithParam<OtherKeyCase> {};

TEST_P(OtherKeyOnThePage, IsBreakOrTheBrowsers) {
    const OtherKeyCase& test = GetParam();
    EXPECT_EQ(translateWebKey(test.code, test.typed, test.modifiers).kind, test.kind);
}

INSTANTIATE_TEST_SUITE_P(Keys, OtherKeyOnThePage, testing::ValuesIn(otherKeyCases), caseName);

// With Num Lock off every keypad key is its cursor-block key, with Shift and
// Ctrl alike; with Alt the keypad types a character by its code instead, so
// Alt with a keypad key gives no key of its own.
TEST(KeypadWithoutNumLock, IsTheCursorBlockButWithAlt) {
    const std::pair<const char*, const char*> keypad[] = {
        {"Numpad0", "Insert"},    {"Numpad1", "End"},          {"Numpad2", "ArrowDown"}, {"Numpad3", "PageDown"},
        {"Numpad4", "ArrowLeft"}, {"Numpad6", "ArrowRight"},   {"Numpad7", "Home"},      {"Numpad8", "ArrowUp"},
        {"Numpad9", "PageUp"},    {"NumpadDecimal", "Delete"},
    };
    for (const auto& [keypadCode, cursorCode] : keypad) {
        for (const int modifiers : {0, Shift, Ctrl, Ctrl | Shift}) {
            const WebKey fromKeypad = translateWebKey(keypadCode, 0, modifiers);
            const WebKey fromCursor = translateWebKey(cursorCode, 0, modifiers);
            ASSERT_EQ(fromCursor.kind, WebKey::Kind::Keystroke) << cursorCode << " " << modifiers;
            EXPECT_EQ(fromKeypad.kind, WebKey::Kind::Keystroke) << keypadCode << " " << modifiers;
            EXPECT_EQ(describeKeys({fromKeypad.key}), describeKeys({fromCursor.key})) << keypadCode << " " << modifiers;
        }
        EXPECT_EQ(translateWebKey(keypadCode, 0, Alt).kind, WebKey::Kind::Ignored) << keypadCode;
    }
    // The middle key has no cursor key.
    EXPECT_EQ(translateWebKey("Numpad5", 0, 0).kind, WebKey::Kind::Ignored);
}

}  // namespace

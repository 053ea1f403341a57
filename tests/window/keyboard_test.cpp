// A key gives the same keystroke in the terminal (the bytes a terminal sends
// for it, through the key decoder) and in the window (SDL's key press).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "frontends/window/windowkeys.h"
#include "tests/support/casename.h"
#include "tests/support/keystrokes.h"

namespace {

// Runs one table of keys through two input paths, the terminal decoder and the window's key
// translation, and checks each result against the Key written in the row. A row holds the input
// for both sides: terminalBytes goes to terminalKeys, while scancode, symbol and modifiers go to
// translateKeyDown by way of windowKeys. Each side is compared with the expected key and not with
// the other side, so a mistake they share still fails. The rows share no state and their order
// does not matter.
struct SameKeyCase {
    const char* name;
    // A std::string and not a C string, because Ctrl2 sends a single NUL byte: std::string("\0",
    // 1) keeps its length of 1.
    std::string terminalBytes;
    SDL_Scancode scancode;
    // The symbol is the one without Shift: CtrlCaret is SDLK_6 with Ctrl | Shift, not a caret
    // symbol.
    SDL_Keycode symbol;
    Uint16 modifiers;
    Key key;
};
// Shown as its name where the test is listed.
void PrintTo(const SameKeyCase& test, std::ostream* out) { *out << test.name; }

// Left-hand modifiers only; the right Alt by itself counts as AltGraph. As constants they can be
// combined in a row: Ctrl | Alt is an int, which braces accept for a Uint16 only when its value is
// known at compile time.
constexpr Uint16 Shift = KMOD_LSHIFT, Ctrl = KMOD_LCTRL, Alt = KMOD_LALT;
// Codes must lie in 0 to 255, since the cast drops higher bits without a word.
Key c(int character) { return characterKey(static_cast<std::uint8_t>(character)); }
Key x(int scan) { return extendedKey(static_cast<std::uint8_t>(scan)); }
// ESC and a digit (written out, a hex escape would take in the digit).
std::string escapeThen(char digit) { return std::string("\x1b") + digit; }

// In the xterm sequences the number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4, so
// CtrlAltF1 has 7 and CtrlAltShiftDel has 8. Shift gives way to Ctrl and Alt: CtrlShiftF2 expects
// 95, four below CtrlF6's 99, as for Ctrl alone.
const SameKeyCase sameKeyCases[] = {
    // Ctrl and Alt together: Alt wins.
    {"CtrlAltF1", "\x1b[1;7P", SDL_SCANCODE_F1, SDLK_F1, Ctrl | Alt, x(104)},
    {"CtrlAltF10", "\x1b[21;7~", SDL_SCANCODE_F10, SDLK_F10, Ctrl | Alt, x(113)},
    {"CtrlAltF12", "\x1b[24;7~", SDL_SCANCODE_F12, SDLK_F12, Ctrl | Alt, x(140)},
    {"CtrlAltUp", "\x1b[1;7A", SDL_SCANCODE_UP, SDLK_UP, Ctrl | Alt, x(152)},
    {"CtrlAltA", "\x1b\x01", SDL_SCANCODE_A, SDLK_a, Ctrl | Alt, x(30)},
    {"CtrlShiftF2", "\x1b[1;6Q", SDL_SCANCODE_F2, SDLK_F2, Ctrl | Shift, x(95)},
    {"AltShiftF11", "\x1b[23;4~", SDL_SCANCODE_F11, SDLK_F11, Alt | Shift, x(139)},
    {"CtrlAltShiftDel", "\x1b[3;8~", SDL_SCANCODE_DELETE, SDLK_DELETE, Ctrl | Alt | Shift, x(163)},
    // The cursor block with each modifier.
    {"AltUp", "\x1b[1;3A", SDL_SCANCODE_UP, SDLK_UP, Alt, x(152)},
    {"AltDown", "\x1b[1;3B", SDL_SCANCODE_DOWN, SDLK_DOWN, Alt, x(160)},
    {"AltLeft", "\x1b[1;3D", SDL_SCANCODE_LEFT, SDLK_LEFT, Alt, x(155)},
    {"AltRight", "\x1b[1;3C", SDL_SCANCODE_RIGHT, SDLK_RIGHT, Alt, x(157)},
    {"AltHome", "\x1b[1;3H", SDL_SCANCODE_HOME, SDLK_HOME, Alt, x(151)},
    {"AltEnd", "\x1b[1;3F", SDL_SCANCODE_END, SDLK_END, Alt, x(159)},
    {"AltPgUp", "\x1b[5;3~", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, Alt, x(153)},
    {"AltPgDn", "\x1b[6;3~", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Alt, x(161)},
    {"AltIns", "\x1b[2;3~", SDL_SCANCODE_INSERT, SDLK_INSERT, Alt, x(162)},
    {"AltDel", "\x1b[3;3~", SDL_SCANCODE_DELETE, SDLK_DELETE, Alt, x(163)},
    {"CtrlPgUp", "\x1b[5;5~", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, Ctrl, x(132)},
    {"CtrlIns", "\x1b[2;5~", SDL_SCANCODE_INSERT, SDLK_INSERT, Ctrl, x(146)},
    {"ShiftHome", "\x1b[1;2H", SDL_SCANCODE_HOME, SDLK_HOME, Shift, x(71)},
    // rxvt's forms.
    {"RxvtCtrlLeft", "\x1bOd", SDL_SCANCODE_LEFT, SDLK_LEFT, Ctrl, x(115)},
    {"RxvtCtrlRight", "\x1bOc", SDL_SCANCODE_RIGHT, SDLK_RIGHT, Ctrl, x(116)},
    {"RxvtCtrlUp", "\x1bOa", SDL_SCANCODE_UP, SDLK_UP, Ctrl, x(141)},
    {"RxvtCtrlDown", "\x1bOb", SDL_SCANCODE_DOWN, SDLK_DOWN, Ctrl, x(145)},
    {"RxvtShiftLeft", "\x1b[d", SDL_SCANCODE_LEFT, SDLK_LEFT, Shift, x(75)},
    {"RxvtShiftUp", "\x1b[a", SDL_SCANCODE_UP, SDLK_UP, Shift, x(72)},
    {"End", "\x1b[F", SDL_SCANCODE_END, SDLK_END, 0, x(79)},
    // Function keys.
    {"F1", "\x1bOP", SDL_SCANCODE_F1, SDLK_F1, 0, x(59)},
    {"ShiftF5", "\x1b[15;2~", SDL_SCANCODE_F5, SDLK_F5, Shift, x(88)},
    {"CtrlF6", "\x1b[17;5~", SDL_SCANCODE_F6, SDLK_F6, Ctrl, x(99)},
    {"AltF9", "\x1b[20;3~", SDL_SCANCODE_F9, SDLK_F9, Alt, x(112)},
    {"ShiftF12", "\x1b[24;2~", SDL_SCANCODE_F12, SDLK_F12, Shift, x(136)},
    {"CtrlF12", "\x1b[24;5~", SDL_SCANCODE_F12, SDLK_F12, Ctrl, x(138)},
    // Keys of their own, and the typewriter keys with Ctrl or Alt.
    {"Enter", "\r", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, c(13)},
    {"Esc", "\x1b", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, c(27)},
    {"Backspace", "\x7f", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, c(8)},
    {"Tab", "\t", SDL_SCANCODE_TAB, SDLK_TAB, 0, c(9)},
    {"ShiftTab", "\x1b[Z", SDL_SCANCODE_TAB, SDLK_TAB, Shift, x(15)},
    {"AltX", "\x1bx", SDL_SCANCODE_X, SDLK_x, Alt, x(45)},
    {"AltShiftQ", "\x1bQ", SDL_SCANCODE_Q, SDLK_q, Alt | Shift, x(16)},
    {"Alt1", escapeThen('1'), SDL_SCANCODE_1, SDLK_1, Alt, x(120)},
    {"Alt0", escapeThen('0'), SDL_SCANCODE_0, SDLK_0, Alt, x(129)},
    {"AltMinus", "\x1b-", SDL_SCANCODE_MINUS, SDLK_MINUS, Alt, x(130)},
    {"AltEquals", "\x1b=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, Alt, x(131)},
    {"CtrlA", "\x01", SDL_SCANCODE_A, SDLK_a, Ctrl, c(1)},
    {"CtrlZ", "\x1a", SDL_SCANCODE_Z, SDLK_z, Ctrl, c(26)},
    {"CtrlJ", "\n", SDL_SCANCODE_J, SDLK_j, Ctrl, c(10)},
    {"Ctrl2", std::string("\0", 1), SDL_SCANCODE_2, SDLK_2, Ctrl, x(3)},
    {"CtrlLeftBracket", "\x1b", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, Ctrl, c(27)},
    {"CtrlBackslash", "\x1c", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, Ctrl, c(28)},
    {"CtrlRightBracket", "\x1d", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, Ctrl, c(29)},
    {"CtrlCaret", "\x1e", SDL_SCANCODE_6, SDLK_6, Ctrl | Shift, c(30)},
    {"CtrlUnderscore", "\x1f", SDL_SCANCODE_MINUS, SDLK_MINUS, Ctrl | Shift, c(31)},
};

// Gives a list, as terminalKeys does, so that both sides can go through describeKeys.
std::vector<Key> windowKeys(const SameKeyCase& test) {
    const WindowKey key = translateKeyDown(test.scancode, test.symbol, test.modifiers);
    // Typed text, Break and ToggleFullScreen end here with an empty list, so a plain letter,
    // Ctrl+C or Alt+Enter cannot be a row of this table.
    if (key.kind != WindowKey::Kind::Keystroke) return {};
    return {key.key};
}

class SameKeyInBothFrontEnds : public testing::TestWithParam<SameKeyCase> {};

TEST_P(SameKeyInBothFrontEnds, GivesTheSameKeystroke) {
    const SameKeyCase& test = GetParam();
    // The expected list has one key, so a whole sequence must decode to a single keystroke:
    // CtrlAltA's two bytes, ESC and 1, give only scan code 30. EXPECT and not ASSERT lets the
    // window side be checked even when this one fails.
    EXPECT_EQ(describeKeys(terminalKeys(test.terminalBytes)), describeKeys({test.key})) << "terminal";
    EXPECT_EQ(describeKeys(windowKeys(test)), describeKeys({test.key})) << "window";
}

// Makes one test of each row, so a new key needs only a new row.
INSTANTIATE_TEST_SUITE_P(Keys, SameKeyInBothFrontEnds, testing::ValuesIn(sameKeyCases), caseName);

}  // namespace

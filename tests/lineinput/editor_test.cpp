// editLine: the key table, the cursor marks, lines across rows, the
// 255-character limit and the grouping of waiting keystrokes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keystroke.h"
#include "console/lineinput.h"
#include "system/stop.h"
#include "tests/lineinput/screenrows.h"
#include "tests/support/nulldisplay.h"
#include "tests/support/testconsole.h"

namespace {

constexpr int EditRow = 5;

struct KeyCase {
    std::string typed;  // batch input bytes; Enter is added
    std::string text;
    int cursor;  // editing index at Enter
    int beeps;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

class KeySequence : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequence, GivesTheTextAndCursor) {
    const KeyCase& c = GetParam();
    Console console = makeGraphicsConsole();
    moveCursor(console, EditRow, 1);
    typeKeys(console, c.typed + "\r");
    EXPECT_EQ(editLine(console), c.text);
    EXPECT_EQ(console.cursorRow, EditRow);
    EXPECT_EQ(console.cursorColumn, c.cursor + 1);
    EXPECT_EQ(console.beepCount, c.beeps);
    expectRows(console, EditRow, {c.text});  // the text, and no mark
    EXPECT_TRUE(console.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(
    KeyTable, KeySequence,
    ::testing::Values(KeyCase{"abc", "abc", 3, 0},
                      // Overwrite by default, insert after Ins or Ctrl+R, and any cursor key
                      // sets overwrite again.
                      KeyCase{"abc\x1b[D\x1b[DX", "aXc", 2, 0}, KeyCase{"abc\x1b[D\x1b[D\x1b[2~X", "aXbc", 2, 0},
                      KeyCase{"ab\x1b[D\x12X", "aXb", 2, 0}, KeyCase{"abc\x1b[D\x1b[2~\x1b[DX", "aXc", 2, 0},
                      KeyCase{"abc\x1b[D\x1b[2~\x1b[2~X", "abX", 3, 0},
                      KeyCase{"ab\x1dX\x1d\x1d\x1dY", "YX", 1, 0},  // Ctrl+], nothing at the start
                      KeyCase{"abc\x1b[HX", "Xbc", 1, 0}, KeyCase{"abc\x0bX", "Xbc", 1, 0},
                      KeyCase{"abc\x1b[H\x1b[FX", "abcX", 4, 0}, KeyCase{"abc\x0b\x0eX", "abcX", 4, 0},
                      // Word-wise moves: words are runs of letters and digits.
                      KeyCase{"one two\x1b[1;5D", "one two", 4, 0}, KeyCase{"one two  \x02\x02", "one two  ", 0, 0},
                      KeyCase{"ab-cd\x02", "ab-cd", 3, 0}, KeyCase{"a1_b2\x02\x02", "a1_b2", 0, 0},
                      KeyCase{"one two\x1b[H\x1b[1;5C", "one two", 4, 0}, KeyCase{"x  y\x0b\x06", "x  y", 3, 0},
                      KeyCase{"a.b\x0b\x06\x06", "a.b", 3, 0}, KeyCase{"ab \x0b\x1b[C\x06", "ab ", 3, 0},
                      // Erasing.
                      KeyCase{"abc\x15X", "X", 1, 0}, KeyCase{"abcdef\x1b[D\x1b[D\x1b[D\x1b[1;5F", "abc", 3, 0},
                      KeyCase{"abcdef\x0b\x1b[C\x05", "a", 1, 0},
                      // Backspace and Del keep the mode.
                      KeyCase{"abc\x7f", "ab", 2, 0}, KeyCase{"abc\x08", "ab", 2, 0},
                      KeyCase{"abc\x1b[H\x7f", "bc", 0, 0}, KeyCase{"\x7f", "", 0, 0},
                      KeyCase{"abc\x1b[D\x1b[2~\x7fX", "aXc", 2, 0}, KeyCase{"abc\x1b[H\x1b[3~", "bc", 0, 0},
                      KeyCase{"abc\x1b[3~", "abc", 3, 0}, KeyCase{"abc\x1b[H\x1b[2~\x1b[3~X", "Xbc", 1, 0},
                      // Tab types blanks to the next multiple of 8, overwriting or inserting.
                      KeyCase{"ab\t", "ab      ", 8, 0}, KeyCase{"abcdefgh\t", "abcdefgh        ", 16, 0},
                      KeyCase{"abcdefghij\x1b[H\tX", "        Xj", 9, 0},
                      KeyCase{"abc\x1b[H\x1b[2~\tX", "        Xabc", 9, 0},
                      // Right arrow moves, or appends a blank at the end.
                      KeyCase{"ab\x1b[C\x1b[CX", "ab  X", 5, 0}, KeyCase{"abc\x1b[H\x1b[CX", "aXc", 2, 0},
                      KeyCase{"\x1c", " ", 1, 0},
                      // Accepted control codes are typed; Ctrl+T and the F-keys do nothing.
                      KeyCase{"a\x01\x04\x0f\x13", "a\x01\x04\x0f\x13", 5, 0},
                      KeyCase{"a\x14\x1bOP\x1b[24~b", "ab", 2, 0}, KeyCase{"ab\x1b[D\x1b[2~\x14\x1bOPX", "aXb", 2, 0},
                      // Refused keys beep and keep the mode.
                      KeyCase{"a\x1b[Ab", "ab", 2, 1},
                      KeyCase{"\x1b[B\x1b[5~\x1b[6~\x1b[1;5H\x1b[Z\x07\x0c\x1b[1;2P\x1b[1;5Q", "", 0, 9},
                      KeyCase{"ab\x1b[D\x1b[2~\x1b[AX", "aXb", 2, 1}));

// Keys the batch bytes cannot spell, given as key records. Each comes after
// "ab", Left and Ins (insert mode, cursor on the "b") and before an "X".
struct RecordCase {
    Key key;
    std::string text;
    int beeps;
};

void PrintTo(const RecordCase& c, std::ostream* out) {
    if (isExtended(c.key))
        *out << "scan code " << int{c.key.scanCode};
    else
        *out << "character " << int{c.key.character};
}

class KeyRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(KeyRecord, ActsAsTheTableSays) {
    Console console = makeGraphicsConsole();
    moveCursor(console, EditRow, 1);
    typeKeys(console, "ab\x1b[D\x1b[2~");
    console.keys.push_back(GetParam().key);
    typeKeys(console, "X\r");
    EXPECT_EQ(editLine(console), GetParam().text);
    EXPECT_EQ(console.beepCount, GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(KeyTable, KeyRecord,
                         ::testing::Values(RecordCase{characterKey(10), "aX", 0},   // Ctrl+J: nothing, overwrite
                                           RecordCase{characterKey(27), "X", 0},    // Esc
                                           RecordCase{characterKey(20), "aXb", 0},  // Ctrl+T
                                           RecordCase{extendedKey(ScanCode::CtrlUp), "aXb",
                                                      0},  // not in the table: ignored
                                           RecordCase{extendedKey(ScanCode::F11), "aXb", 0},
                                           RecordCase{extendedKey(altLetterScanCode('a')), "aXb", 1},
                                           RecordCase{extendedKey(altLetterScanCode('M')), "aXb", 1},
                                           RecordCase{extendedKey(ScanCode::Alt1 + 9), "aXb", 1},  // Alt+0
                                           RecordCase{extendedKey(ScanCode::Ctrl2), "aXb", 1},
                                           RecordCase{extendedKey(ScanCode::CtrlF1), "aXb", 1},
                                           RecordCase{extendedKey(ScanCode::AltF12), "aXb", 1},
                                           RecordCase{extendedKey(ScanCode::CtrlPageUp), "aXb", 1},
                                           RecordCase{characterKey(30), "aXb", 1},    // Ctrl+^
                                           RecordCase{characterKey(31), "aXb", 1}));  // Ctrl+_

// A line that runs past the right edge continues on the next row and is
// edited there; a shorter text leaves blanks behind it.
TEST(LongLine, IsEditedOnItsSecondRow) {
    Console console = makeGraphicsConsole();
    std::string digits;
    for (int i = 0; i < 100; ++i) digits += static_cast<char>('0' + i % 10);
    moveCursor(console, 10, 1);
    // "N? " puts index 0 at column 4: row 10 holds 0..76, row 11 the rest.
    typeKeys(console, digits);
    for (int i = 0; i < 10; ++i) typeKeys(console, "\x1b[D");
    typeKeys(console, "\x1b[2~AB\x1b[F\x7f\x7f\x7f\r");
    const std::string expected = digits.substr(0, 90) + "AB" + digits.substr(90, 7);
    EXPECT_EQ(promptText(console, "N"), expected);
    expectRows(console, 10, {"N? " + digits.substr(0, 77), expected.substr(77)});
    EXPECT_EQ(console.cursorRow, 12);  // Enter with the cursor at the end, on row 11
}

TEST(LongLine, EnterOnItsFirstRowContinuesOnTheSecond) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 10, 1);
    typeKeys(console, std::string(90, 'x') + "\x1b[H\r");
    EXPECT_EQ(promptText(console, "N"), std::string(90, 'x'));
    EXPECT_EQ(console.cursorRow, 11);
    EXPECT_EQ(console.cursorColumn, 1);
}

// On the window's bottom row the line scrolls the window, and its start moves up.
TEST(LongLine, OnTheBottomRowScrollsAndKeepsItsStart) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 42, 1);
    writeText(console, "marker");
    moveCursor(console, 43, 1);
    typeKeys(console, std::string(100, 'x') + "\x1b[HQ\r");
    EXPECT_EQ(promptText(console, "N"), "Q" + std::string(99, 'x'));
    expectRows(console, 41, {"marker", "N? Q" + std::string(76, 'x'), std::string(23, 'x')});
    EXPECT_EQ(console.cursorRow, 43);  // the row below row 42, where the cursor stood
}

TEST(LineLimit, RefusesThe256thCharacterWithABeep) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 1, 1);
    // End between the keys keeps the last ones out of the group of the others.
    typeKeys(console, std::string(255, 'a') + "\x1b[Fb\x1b[C\x1b[H\tZ\r");
    EXPECT_EQ(editLine(console), "        Z" + std::string(246, 'a'));
    EXPECT_EQ(console.beepCount, 2);  // "b" and the blank of Right arrow
}

TEST(LineLimit, TabStopsAtTheLimit) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 1, 1);
    typeKeys(console, std::string(250, 'a') + "\x1b[F\t\r");
    EXPECT_EQ(editLine(console), std::string(250, 'a') + std::string(5, ' '));
    EXPECT_EQ(console.beepCount, 1);
}

// Waiting keystrokes go in by groups; a group that would pass 255 is refused whole.
TEST(Grouping, AGroupPastTheLimitIsRefusedWhole) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 1, 1);
    typeKeys(console, std::string(250, 'a') + "\x1b[Fbcdefg\x1b[Fbcdef\r");
    EXPECT_EQ(editLine(console), std::string(250, 'a') + "bcdef");
    EXPECT_EQ(console.beepCount, 1);
}

// A front end that records row 5 at every frame it is asked to show.
class RecordingDisplay : public NullDisplay {
public:
    std::vector<std::string> frames;
    void present(const Console& console) override { frames.push_back(rowText(console, EditRow)); }
};

class Frames : public ::testing::Test {
protected:
    void SetUp() override {
        clearBreakRequest();
        console.display = &display;
        moveCursor(console, EditRow, 1);
    }
    void TearDown() override { clearBreakRequest(); }
    Console console = makeGraphicsConsole();
    RecordingDisplay display;
};

// Ctrl+Break from the front end (a signal, a window key) after the cursor
// was moved back: "*Break*" still goes after the typed text.
TEST_F(Frames, CtrlBreakFromTheFrontEndLeavesTheCursorAtTheEndOfTheText) {
    typeKeys(console, "abcdef\x1b[D\x1b[D\x1b[D");
    EXPECT_THROW(editLine(console), BreakStop);
    EXPECT_EQ(console.cursorRow, EditRow);
    EXPECT_EQ(console.cursorColumn, 7);
    EXPECT_EQ(rowText(console, EditRow).substr(0, 7), "abcdef ");
}

TEST_F(Frames, SixteenWaitingKeysAreEchoedWithOneRedraw) {
    typeKeys(console, std::string(17, 'a') + "\r");
    EXPECT_EQ(editLine(console), std::string(17, 'a'));
    std::vector<long> shown;
    for (const std::string& frame : display.frames) shown.push_back(std::count(frame.begin(), frame.end(), 'a'));
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    EXPECT_EQ(shown, (std::vector<long>{0, 16}));
}

TEST_F(Frames, CursorMarkShowsTheModeAndIsGoneAfterEnter) {
    // Ins three times: each key after the first waits, so each mode is shown.
    typeKeys(console, "ab\x1b[2~\x1b[2~\x1b[2~c\r");
    EXPECT_EQ(editLine(console), "abc");
    ASSERT_EQ(display.frames.size(), 4u);
    EXPECT_EQ(display.frames[0].substr(0, 2), "\xdb ");
    EXPECT_EQ(display.frames[1].substr(0, 4), "ab\xdc ");
    EXPECT_EQ(display.frames[2].substr(0, 4), "ab\xdb ");
    EXPECT_EQ(display.frames[3].substr(0, 4), "ab\xdc ");
    EXPECT_EQ(rowText(console, EditRow).substr(0, 4), "abc ");
}

// Ctrl+C, Ctrl+Break or the end of input while typing: the cursor goes to the
// end of the text, for "*Break*", and the stop goes on.
struct StopCase {
    std::string typed;
    bool fromFrontEnd;  // Ctrl+Break requested by the front end
    int row, column;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.typed) << (c.fromFrontEnd ? " then Ctrl+Break" : "");
}

class Stop : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override { clearBreakRequest(); }
    void TearDown() override { clearBreakRequest(); }
};

TEST_P(Stop, LeavesTheCursorAtTheEndOfTheText) {
    const StopCase& c = GetParam();
    Console console = makeGraphicsConsole();
    moveCursor(console, EditRow, 1);
    typeKeys(console, c.typed);
    if (c.fromFrontEnd) requestBreak();
    EXPECT_THROW(editLine(console), BreakStop);
    EXPECT_EQ(console.cursorRow, c.row);
    EXPECT_EQ(console.cursorColumn, c.column);
    const std::string row = rowText(console, EditRow);
    EXPECT_EQ(row.substr(0, 3), (c.typed + "   ").substr(0, 3));
    EXPECT_EQ(row.find_first_of("\xdb\xdc?"), std::string::npos);  // no mark left
}

INSTANTIATE_TEST_SUITE_P(WhileTyping, Stop,
                         ::testing::Values(StopCase{"abc\x1b[H\x03", false, EditRow, 4},
                                           StopCase{"abc\x1b[D\x1b[D", false, EditRow, 4},  // end of input
                                           StopCase{"", true, EditRow, 1},
                                           StopCase{"abc" + std::string(77, 'x') + "\x1b[H\x03", false, EditRow + 1,
                                                    1}));

}  // namespace

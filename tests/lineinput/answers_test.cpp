// promptNumber and promptText: how typed lines are read, and what a rejected
// line leaves on screen.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/lineinput.h"
#include "tests/lineinput/screenrows.h"
#include "tests/support/testconsole.h"

namespace {

using Messages = std::vector<std::string>;
const Messages Redo{"Redo from start"};
const Messages Overflow{"Overflow", "Redo from start"};
const Messages Mismatch{"Type mismatch", "Redo from start"};

// The prompt row r holds the typed line; r+1 is passed over, the messages
// follow from r+2, then the prompt again.
void expectRejectionRows(const Console& console, int row, const Messages& messages, const std::string& retyped) {
    Messages rows{""};
    rows.insert(rows.end(), messages.begin(), messages.end());
    rows.push_back(retyped);
    expectRows(console, row + 1, rows);
}

struct NumberCase {
    std::string typed;
    float value;        // the answer (after a retyped "7" when rejected)
    Messages messages;  // none: accepted
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

class NumberAnswer : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberAnswer, IsReadOrRejected) {
    const NumberCase& c = GetParam();
    Console console = makeGraphicsConsole();
    moveCursor(console, 17, 10);
    typeKeys(console, c.typed + "\r7\r");
    const float answer = promptNumber(console, "N");
    EXPECT_EQ(std::bit_cast<std::uint32_t>(answer), std::bit_cast<std::uint32_t>(c.value))
        << answer << " for \"" << c.typed << "\"";
    expectRows(console, 17, {std::string(9, ' ') + "N? " + c.typed});
    const int lastRow = c.messages.empty() ? 17 : 19 + static_cast<int>(c.messages.size());
    if (!c.messages.empty()) expectRejectionRows(console, 17, c.messages, "N? 7");
    EXPECT_EQ(console.cursorRow, lastRow + 1);
    EXPECT_EQ(console.cursorColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(TypedLines, NumberAnswer,
                         ::testing::Values(NumberCase{"", 0, {}}, NumberCase{"   ", 0, {}},
                                           NumberCase{"1 000", 1000, {}}, NumberCase{" -2.5 ", -2.5f, {}},
                                           NumberCase{"2.5e3", 2500, {}}, NumberCase{"&H1F", 31, {}},
                                           NumberCase{"5!", 5, {}}, NumberCase{"9%", 9, {}},
                                           NumberCase{"14.3", 14.3f, {}}, NumberCase{"-0", -0.0f, {}},
                                           NumberCase{"-", -0.0f, {}}, NumberCase{"1e-50", 0, {}},
                                           NumberCase{"3.4028235E+38", FLT_MAX, {}}, NumberCase{"1,000", 7, Redo},
                                           NumberCase{"12abc", 7, Redo}, NumberCase{"abc", 7, Redo},
                                           NumberCase{"1.5.3", 7, Redo}, NumberCase{"1 2 x", 7, Redo},
                                           NumberCase{"1e39", 7, Overflow}, NumberCase{"3.4028236E+38", 7, Overflow},
                                           NumberCase{"1e400", 7, Overflow}, NumberCase{"-1e39x", 7, Overflow},
                                           NumberCase{"2.5%", 7, Mismatch}, NumberCase{"40000%", 7, Mismatch},
                                           NumberCase{"1e3&", 7, Mismatch}, NumberCase{"2.5%x", 7, Mismatch}));

struct TextCase {
    std::string typed;
    std::string shown;   // the typed line as the screen shows it
    std::string answer;  // after a retyped "ok" when rejected
    Messages messages;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.typed); }

class TextAnswer : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextAnswer, IsReadOrRejected) {
    const TextCase& c = GetParam();
    Console console = makeGraphicsConsole();
    moveCursor(console, 3, 1);
    typeKeys(console, c.typed + "\rok\r");
    EXPECT_EQ(promptText(console, "T"), c.answer);
    expectRows(console, 3, {"T? " + c.shown});
    if (!c.messages.empty()) expectRejectionRows(console, 3, c.messages, "T? ok");
}

INSTANTIATE_TEST_SUITE_P(
    TypedLines, TextAnswer,
    ::testing::Values(TextCase{"  mCi  ", "  mCi", "mCi", {}}, TextCase{"MiXeD", "MiXeD", "MiXeD", {}},
                      TextCase{"", "", "", {}}, TextCase{"   ", "", "", {}},
                      TextCase{"\"m,Ci\"", "\"m,Ci\"", "m,Ci", {}}, TextCase{"\"ab  ", "\"ab", "ab  ", {}},
                      TextCase{" \"ab\"  ", " \"ab\"", "ab", {}}, TextCase{"a\"b\"", "a\"b\"", "a\"b\"", {}},
                      // Right arrow at the end appends a blank: dropped unquoted, kept quoted.
                      TextCase{"abc\x1b[C", "abc", "abc", {}}, TextCase{"\"abc\x1b[C", "\"abc", "abc ", {}},
                      TextCase{"m,Ci", "m,Ci", "ok", Redo}, TextCase{"abc,", "abc,", "ok", Redo},
                      TextCase{"\"ab\" x", "\"ab\" x", "ok", Redo}, TextCase{"\"a\"\"b\"", "\"a\"\"b\"", "ok", Redo}));

// Row r+1 is passed over and keeps what it showed; a message changes only the
// cells it covers; the prompt comes again at column 1, not where it started.
TEST(Rejection, LeavesTheRowsItPassesOver) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 18, 1);
    writeText(console, "row 18 stays");
    moveCursor(console, 19, 1);
    writeText(console, std::string(30, '#'));
    moveCursor(console, 17, 10);
    typeKeys(console, "abc\r5\r");
    EXPECT_EQ(promptNumber(console, "N"), 5);
    expectRows(console, 17, {"         N? abc", "row 18 stays", "Redo from start" + std::string(15, '#'), "N? 5"});
    EXPECT_EQ(console.cursorRow, 21);
}

// At the bottom of the text window every further row scrolls the window.
TEST(Rejection, OnTheBottomRowScrollsTheWindow) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 36, 1);
    writeText(console, "marker");
    moveCursor(console, 43, 1);
    typeKeys(console, "1e39\r5\r");
    EXPECT_EQ(promptNumber(console, "N"), 5);
    // Five scrolls: after the line, before each message, after the last, after "5".
    expectRows(console, 31, {"marker"});
    expectRows(console, 38, {"N? 1e39", "", "Overflow", "Redo from start", "N? 5", ""});
    EXPECT_EQ(console.cursorRow, 43);
    EXPECT_EQ(console.cursorColumn, 1);
}

// The prompt is written character by character: it wraps, it is never moved whole.
TEST(Prompt, WrapsAtTheRightEdgeWithoutTheFitRule) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 4, 75);
    typeKeys(console, "x\r");
    EXPECT_EQ(promptText(console, "0123456789"), "x");
    expectRows(console, 4, {std::string(74, ' ') + "012345", "6789? x"});
    EXPECT_EQ(console.cursorRow, 6);
}

// A prompt ending at column 80 anchors the line at column 1 of the next row.
TEST(Prompt, EndingAtTheRightEdgeStartsTheLineOnTheNextRow) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 4, 1);
    typeKeys(console, "ab\r");
    EXPECT_EQ(promptText(console, std::string(78, 'P')), "ab");
    expectRows(console, 4, {std::string(78, 'P') + "?", "ab"});
    EXPECT_EQ(console.cursorRow, 6);
}

}  // namespace

// The help page: where its lines end up and which keys end it.
#include "help/help.h"

#include <gtest/gtest.h>

#include <map>

#include "system/stop.h"
#include "tests/support/testconsole.h"

namespace {

// The rows of the finished page that hold text, trailing blanks removed.
const std::map<int, std::string> PageRows = {
    {1, "                    Nuclivo Version 1.0   Help"},
    {7, "Calculation of Remaining Radioactivity"},
    {9, "    Calculation of the amount of radioactivity remaining after"},
    {10, "    a finite time period can be accomplished by selecting option (D)"},
    {11, "    from the main menu. A number of isotopes are presented with their"},
    {12, "    half - lives. You may chose one of these or make selection (U) which"},
    {13, "    will enable you to specify an alternate half-life. You will then be prompted"},
    {14, "    for a starting activty followed by the type of units. The next section"},
    {15, "    screen will offer you the opportunity to enter the differential time"},
    {16, "    period in days or to have the time period calculated as the difference"},
    {17, "    between two calendar dates. (note the year digits must not exceed 99)"},
    {18, "    The remaining activity will then be calculated and displayed on the screen."},
    {19, "    You can at this point either repeat the process with the same isotope,"},
    {20, "    exit out to choose a new isotope,save to disk, or quit."},
    {27, "Saving to disk:"},
    {30, "    Disk saves can be accomplished by selecting option (S) from the main"},
    {31, "    main menu. You will then be prompted for a file name (extension .txt will"},
    {32, "    be appended automatically). Information saved to disk will include any"},
    {33, "    calculation since the start of the program. You can then edit this file in"},
    {34, "    in any text editor after exiting Nuclivo."},
    {42, "        hit any key"},
};

// The parameter is the row the cursor stands on when the help page is called.
class HelpPage : public testing::TestWithParam<int> {};

// The same finished page is expected from each starting row, so neither the cursor's position nor
// text already on the screen may show in the result.
TEST_P(HelpPage, EndsOnRowFortyTwoWhereverWritingStarts) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 5, 1);
    // Row 5 is empty on the finished page, so this text fails the row check unless the page clears
    // it.
    printList(console, Screen, {{"left over from the menu", PrintSeparator::EndOfLine}});
    moveCursor(console, GetParam(), 1);
    // Queued before the call, because showHelp waits for a key and would otherwise end in
    // BreakStop.
    typeKeys(console, "x");
    showHelp(console);
    for (int row = 1; row <= 43; ++row) {
        const auto line = PageRows.find(row);
        // A row missing from PageRows must be blank, so stray text fails as surely as a wrong
        // line.
        EXPECT_EQ(trimmedRow(console, row), line == PageRows.end() ? "" : line->second) << "row " << row;
    }
    // This line is exactly 80 characters long. Row 14 must still hold the next line, so filling
    // the last column may not add an empty row.
    EXPECT_EQ(rowText(console, 13).size(), 80u);
    EXPECT_EQ(rowText(console, 13).back(), 'd');  // "prompted" fills the row
    EXPECT_EQ(console.cursorRow, 43);
    EXPECT_EQ(console.cursorColumn, 1);
    EXPECT_TRUE(console.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(StartRows, HelpPage, testing::Values(27, 1));

TEST(ShowHelp, CyanOnBlack) {
    Console console = makeGraphicsConsole();
    // Gives palette entry 0 another colour first; the page has to set it back to 0 for its
    // background to be black.
    setColour(console, 15, 2);
    typeKeys(console, "x");
    showHelp(console);
    EXPECT_EQ(console.foreground, 3);
    EXPECT_EQ(console.palette[0], 0);
    // Without this a blank top row would pass, since all its pixels are 0. The eight pixel rows
    // scanned are text row 1, which holds the page's heading.
    bool sawText = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 640; ++x) {
            const int colour = pixelAt(console, x, y);
            ASSERT_TRUE(colour == 0 || colour == 3) << x << "," << y;
            sawText = sawText || colour == 3;
        }
    EXPECT_TRUE(sawText);
}

TEST(ShowHelp, AnyOneKeyEndsThePage) {
    Console extended = makeGraphicsConsole();
    // A key without a character, such as an arrow, must end the page just as a letter does.
    extended.keys.push_back(extendedKey(ScanCode::Up));
    extended.keys.push_back(characterKey('q'));
    showHelp(extended);
    ASSERT_EQ(extended.keys.size(), 1u);  // only the one keystroke is taken
    EXPECT_EQ(extended.keys.front().character, 'q');

    Console none = makeGraphicsConsole();
    // With nothing queued, only the stop can end the wait, so the exception shows that the page
    // does not return by itself.
    EXPECT_THROW(showHelp(none), BreakStop);  // no key: it keeps waiting
}

}  // namespace

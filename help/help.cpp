/*
 * Shows the help page and holds it until a key arrives. The text is a sparse table of numbered
 * rows, which showHelp walks in step with a row counter, printing an empty line wherever the table
 * has no entry. The screen is cleared and its width, mode and colour are set before the first line
 * is printed.
 */
#include "help/help.h"

#include <iterator>  // for std::begin, std::end

#include "console/console.h"
#include "system/stop.h"

namespace {

// The rows of the page that hold text; every other row of the 42 is empty.
struct PageLine {
    int row;
    const char* text;
};

// Rows must ascend without duplicates and stay within 1 to PageRows: showHelp waits on one entry
// at a time, so a row it has already passed would never print and would hold back all the entries
// after it.
constexpr PageLine PageLines[] = {
    {1, "                    Nuclivo Version 1.0   Help"},
    {7, "Calculation of Remaining Radioactivity"},
    {9, "    Calculation of the amount of radioactivity remaining after"},
    {10, "    a finite time period can be accomplished by selecting option (D) "},
    {11, "    from the main menu. A number of isotopes are presented with their "},
    {12, "    half - lives. You may chose one of these or make selection (U) which"},
    {13, "    will enable you to specify an alternate half-life. You will then be prompted"},
    {14, "    for a starting activty followed by the type of units. The next section"},
    {15, "    screen will offer you the opportunity to enter the differential time "},
    {16, "    period in days or to have the time period calculated as the difference"},
    {17, "    between two calendar dates. (note the year digits must not exceed 99)"},
    {18, "    The remaining activity will then be calculated and displayed on the screen."},
    {19, "    You can at this point either repeat the process with the same isotope,"},
    {20, "    exit out to choose a new isotope,save to disk, or quit."},
    {27, "Saving to disk:          "},
    {30, "    Disk saves can be accomplished by selecting option (S) from the main"},
    {31, "    main menu. You will then be prompted for a file name (extension .txt will"},
    {32, "    be appended automatically). Information saved to disk will include any"},
    {33, "    calculation since the start of the program. You can then edit this file in "},
    {34, "    in any text editor after exiting Nuclivo.     "},
    {42, "        hit any key"},
};
constexpr int PageRows = 42;

constexpr int Cyan = 3;
constexpr int Black = 0;

}  // namespace

void showHelp(Console& console) {
    clearScreen(console);
    setTextSize(console, 80);
    setScreenMode(console);
    setColour(console, Cyan, Black);
    // No cursor move: the page follows wherever the menu left the cursor,
    // and its 42 lines and last line end scroll it to fill the window.
    const PageLine* next = std::begin(PageLines);
    // Row 1 prints the title and moves next to the entry for row 7, so rows 2 to 6 print empty.
    for (int row = 1; row <= PageRows; ++row) {
        // The end test comes first so that next is not read past the table.
        const bool filled = next != std::end(PageLines) && next->row == row;
        printList(console, Screen, {{filled ? next->text : "", PrintSeparator::EndOfLine}});
        if (filled) ++next;
    }
    // checkBreak runs before each poll, so a break can be noticed while the page waits.
    do {
        checkBreak();
    } while (pollKey(console).empty());
}

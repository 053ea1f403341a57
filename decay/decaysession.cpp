#include "decay/decaysession.h"

#include <array>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/lineinput.h"
#include "core/decaylaw.h"
#include "core/resultlines.h"
#include "decay/calendar.h"
#include "decay/halflife.h"
#include "sessionlog/sessionlog.h"
#include "system/runerror.h"

namespace {
// A negative activity has no logarithm, so it is asked again like a unit of
// the wrong length; 0 is accepted (the guard ends the calculation).
void askActivityAndUnit(Console& console, float& startingActivity, std::string& unitsText) {
    clearScreen(console);
    setColour(console, 15, 1);
    for (;;) {
        moveCursor(console, 17, 10);
        startingActivity = promptNumber(console, "Original Activity =");
        if (!(startingActivity < 0)) break;
        printLineAt(console, 17, 10, std::string(TextColumns - 9, ' '));
    }
    for (;;) {
        moveCursor(console, 19, 10);
        unitsText = promptText(console, "Units (XXX)");
        if (unitsText.size() == 3) break;
        printLineAt(console, 19, 10, std::string(28, ' '));
    }
}

// T or C until a non-zero period; after N any other key keeps the previous one.
void choosePeriod(Console& console, float& decayDays, std::string& startDateText, std::string& endDateText) {
    clearScreen(console);
    setColour(console, 1, 11);
    printLineAt(console, 3, 20, "Calculation of Remaining Isotope Activity");
    const std::string blankLine(54, ' ');
    printLineAt(console, 9, 10, blankLine);
    printLineAt(console, 10, 10, "(T)...User specified decay period in days             ");
    printLineAt(console, 11, 10, blankLine);
    printLineAt(console, 12, 10, "(C)...Decay period calculated between 2 calendar dates");
    printLineAt(console, 13, 10, blankLine);
    printLineAt(console, 14, 10, "              Select Function C or T                  ");
    printLineAt(console, 15, 10, blankLine);
    do {
        const char key = waitKeyLetter(console);
        if (key == 'C') calendarInterval(console, decayDays, startDateText, endDateText);
        if (key == 'T') {
            clearScreen(console);
            printLineAt(console, 17, 10, "          User specified decay period");
            moveCursor(console, 19, 10);
            decayDays = promptNumber(console, "          Type in length of decay in days:");
            startDateText = std::string(13, ' ');
            endDateText = "manual entry ";
        }
    } while (decayDays == 0);
}

// The result screen's lines; without a remaining activity (a step of the law
// beyond the single range) its row says "Overflow" instead.
void showResult(Console& console, const DecayRecord& result, bool overflow) {
    setColour(console, 15, 1);
    auto lines = resultLines(result);
    if (overflow) lines[2] = {{runError(ErrorNumber::Overflow).message, PrintSeparator::EndOfLine}};
    constexpr std::array<int, 3> Rows{10, 13, 14};
    for (std::size_t line = 0; line < lines.size(); ++line) {
        moveCursor(console, Rows[line], 10);
        printList(console, Screen, lines[line]);
    }
}

// True for N (another period), false for Q.
bool askNextPeriod(Console& console) {
    printLineAt(console, 16, 10, "(N)...Next decay period                               ");
    printLineAt(console, 18, 10, "(Q)...Quit                                            ");
    printLineAt(console, 24, 10, "              Select Function N or Q                  ");
    for (;;) {
        const char key = waitKeyLetter(console);
        if (key == 'N') return true;
        if (key == 'Q') return false;
    }
}
}  // namespace

void runDecaySession(Console& console, SessionLog& log) {
    float halfLifeDays = 0, startingActivity = 0, decayDays = 0;
    std::string unitsText, startDateText, endDateText;
    clearScreen(console);
    selectHalfLife(console, halfLifeDays);
    if (halfLifeDays == 0) return;
    resetTextWindow(console);
    setViewport(console, 1, 1, 639, 349, 11, std::nullopt, false);
    do {
        askActivityAndUnit(console, startingActivity, unitsText);
        choosePeriod(console, decayDays, startDateText, endDateText);
        clearScreen(console);
        if (decayDays == 0 || startingActivity == 0) return;
        const DecayRecord calculation{.halfLifeDays = halfLifeDays,
                                      .decayDays = decayDays,
                                      .startDateText = startDateText,
                                      .startingActivity = startingActivity,
                                      .unitsText = unitsText,
                                      .endDateText = endDateText};
        const std::optional<DecayRecord> result = decayResult(calculation);
        // Logged before it is drawn: a stop in between leaves no result on
        // the screen that the log lacks. An overflow has no result to log.
        if (result) appendRecord(console, log, *result);
        showResult(console, result.value_or(calculation), !result);
    } while (askNextPeriod(console));
}

/*
 * Reads a start and an end date from the keyboard and turns them into a decay length in days. Each
 * date is asked for on its own row until it parses, and the typed texts go back to the caller too,
 * for the decay record.
 */
#include "decay/calendar.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "console/lineinput.h"
#include "core/calendar.h"
#include "system/stop.h"

namespace {
// Asks at `row` until a 6-character date whose pairs read as numbers is
// typed; the row is blanked before every asking.
void askDate(Console& console, int row, const std::string& blanks, const std::string& prompt, std::string& dateText,
             TypedDate& date) {
    for (;;) {
        checkBreak();
        printLineAt(console, row, 10, blanks);
        moveCursor(console, row, 10);
        dateText = promptText(console, prompt);
        // date is written only on success, while dateText already holds the latest typing, even a
        // rejected one.
        if (const std::optional<TypedDate> read = readTypedDate(dateText)) {
            date = *read;
            return;
        }
    }
}
}  // namespace

void calendarInterval(Console& console, float& decayDays, std::string& startDateText, std::string& endDateText) {
    TypedDate start, end;
    printLineAt(console, 15, 10, "Year value cannot exceed 99");
    printList(console, Screen, {{"", PrintSeparator::EndOfLine}});
    printList(console, Screen, {{"", PrintSeparator::EndOfLine}});
    askDate(console, 17, std::string(52, ' '), "Start Date for Isotope Decay (XXXXXX)", startDateText, start);
    askDate(console, 19, std::string(49, ' '), "End Date for Isotope Decay (XXXXXX)", endDateText, end);
    // A result of 0 keeps choosePeriod waiting for another key.
    decayDays = daysBetween(start, end);
}

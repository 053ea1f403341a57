#include "decay/calendar.h"

#include <array>
#include <string>

#include "console/console.h"
#include "console/format.h"
#include "console/lineinput.h"
#include "system/runerror.h"

namespace {
constexpr int DaysInYear = 365;
// No leap years: February always has 28 days.
constexpr std::array<int, 12> MonthLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Month numbers past 12 count as long as December.
float monthLength(float month) {
    return month <= 12 ? static_cast<float>(MonthLengths[static_cast<std::size_t>(month) - 1]) : 31.0f;
}

// Days of the months before `month`; none when it is 1 or below.
float daysBeforeMonth(float month) {
    const float lastMonth = month - 1;
    float days = 0;
    for (float m = 1; m <= lastMonth; m += 1) days += monthLength(m);
    return days;
}

// Asks at `row` until a 6-character date whose pairs read as numbers is
// typed; the row is blanked before every asking.
void askDate(Console& console, int row, const std::string& blanks, const std::string& prompt, std::string& dateText,
             TypedDate& date) {
    for (;;) {
        checkBreak();
        printLineAt(console, row, 10, blanks);
        moveCursor(console, row, 10);
        dateText = promptText(console, prompt);
        if (const std::optional<TypedDate> read = readTypedDate(dateText)) {
            date = *read;
            return;
        }
    }
}
}  // namespace

// The three pairs, each read as a number on its own; a pair's type character
// that does not fit its number refuses the date.
std::optional<TypedDate> readTypedDate(const std::string& text) {
    if (text.size() != 6) return std::nullopt;
    TypedDate date;
    try {
        date.month = static_cast<float>(parseNumber(text.substr(0, 2)));
        date.day = static_cast<float>(parseNumber(text.substr(2, 2)));
        date.year = static_cast<float>(parseNumber(text.substr(4, 2)));
    } catch (const RunError& error) {
        if (error.number != static_cast<int>(ErrorNumber::TypeMismatch)) throw;
        return std::nullopt;
    }
    return date;
}

float daysBetween(const TypedDate& start, const TypedDate& end) {
    // Each line one stored single-precision step.
    const float yearDays = static_cast<float>((static_cast<long double>(end.year) - start.year) * DaysInYear);
    const float startMonthDays = daysBeforeMonth(start.month);
    const float endMonthDays = daysBeforeMonth(end.month);
    float days = static_cast<float>(static_cast<long double>(endMonthDays) - startMonthDays);
    days = static_cast<float>(static_cast<long double>(days) + yearDays);
    return static_cast<float>(static_cast<long double>(days) - start.day + end.day);
}

void calendarInterval(Console& console, float& decayDays, std::string& startDateText, std::string& endDateText) {
    TypedDate start, end;
    printLineAt(console, 15, 10, "Year value cannot exceed 99");
    printList(console, Screen, {{"", PrintSeparator::EndOfLine}});
    printList(console, Screen, {{"", PrintSeparator::EndOfLine}});
    askDate(console, 17, std::string(52, ' '), "Start Date for Isotope Decay (XXXXXX)", startDateText, start);
    askDate(console, 19, std::string(49, ' '), "End Date for Isotope Decay (XXXXXX)", endDateText, end);
    decayDays = daysBetween(start, end);
}

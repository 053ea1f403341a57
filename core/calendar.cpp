#include "core/calendar.h"

#include <array>

#include "core/numbertext.h"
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
    // The sums for the whole months of the table, which the loop below
    // adds up exactly too (whole days, far below 2^24).
    static constexpr std::array<float, 12> Before{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month >= 1 && month <= 12 && month == static_cast<float>(static_cast<int>(month)))
        return Before[static_cast<std::size_t>(month) - 1];
    const float lastMonth = month - 1;
    float days = 0;
    for (float m = 1; m <= lastMonth; m += 1) days += monthLength(m);
    return days;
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

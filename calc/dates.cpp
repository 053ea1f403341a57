#include "calc/dates.h"

#include <array>
#include <cstdio>
#include <string>

#include "calc/csv.h"
#include "system/clock.h"

namespace {

// The number of the two digits at `c`; -1 unless both are digits.
int pairAt(const char* c) {
    const auto tens = static_cast<unsigned>(c[0] - '0'), ones = static_cast<unsigned>(c[1] - '0');
    return tens <= 9 && ones <= 9 ? static_cast<int>(10 * tens + ones) : -1;
}

// YYYY-MM-DD, or the US form MM/DD/YYYY.
std::optional<std::chrono::sys_days> readIsoDate(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    const bool us = text[2] == '/' && text[5] == '/';
    if (!us && (text[4] != '-' || text[7] != '-')) return std::nullopt;
    const char* const c = text.data();
    const int century = pairAt(c + (us ? 6 : 0)), yearInCentury = pairAt(c + (us ? 8 : 2));
    const int month = pairAt(c + (us ? 0 : 5)), day = pairAt(c + (us ? 3 : 8));
    if (century < 0 || yearInCentury < 0 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const int year = 100 * century + yearInCentury;
    // The month lengths rather than the calendar's own check, which costs
    // more than the digits; only February's needs the year.
    // IsoDates.AreReadWhenTheCalendarHasThem holds the two together.
    static constexpr std::array<int, 12> MonthLengths{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > MonthLengths[static_cast<std::size_t>(month - 1)] ||
        (month == 2 && day == 29 && !std::chrono::year{year}.is_leap()))
        return std::nullopt;
    return std::chrono::sys_days{std::chrono::year{year} / month / day};
}

}  // namespace

std::optional<CalcDate> readDate(std::string_view text) {
    const std::string_view date = trimmed(text);
    if (const auto iso = readIsoDate(date)) return CalcDate{DateForm::Iso, {}, *iso};
    // Six digits, where the calendar prompt would take any six characters.
    // Each pair of digits is the whole number the prompt's reading of it
    // gives (dates_test holds the two together), read here without it.
    if (date.size() != 6) return std::nullopt;
    const int month = pairAt(date.data()), day = pairAt(date.data() + 2), year = pairAt(date.data() + 4);
    if (month < 0 || day < 0 || year < 0) return std::nullopt;
    return CalcDate{
        DateForm::Typed, {static_cast<float>(month), static_cast<float>(day), static_cast<float>(year)}, {}};
}

std::string dateText(const CalcDate& date) {
    char text[16];
    if (date.form == DateForm::Typed) {
        std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(date.typed.month),
                      static_cast<int>(date.typed.day), static_cast<int>(date.typed.year));
    } else {
        const std::chrono::year_month_day day{date.iso};
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    }
    return text;
}

float daysFromTo(const CalcDate& start, const CalcDate& end) {
    if (start.form == DateForm::Typed) return daysBetween(start.typed, end.typed);
    // Any two dates of years 0 to 9999 lie fewer than 2^24 days apart: exact in single precision.
    return static_cast<float>((end.iso - start.iso).count());
}

CalcDate today(DateForm form) {
    const CalendarDate date = todaysDate();
    if (form == DateForm::Typed)
        return {form,
                {static_cast<float>(date.month), static_cast<float>(date.day), static_cast<float>(date.year % 100)},
                {}};
    return {form, {}, std::chrono::sys_days{std::chrono::year{date.year} / date.month / date.day}};
}

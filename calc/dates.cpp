#include "calc/dates.h"

#include <cstdio>
#include <string>

#include "calc/csv.h"
#include "system/clock.h"

namespace {

// The digits of `text` from `at`, `count` of them and all within it, as a
// number; -1 when one is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (const char* c = text.data() + at; c < text.data() + at + count; ++c) {
        const int digit = *c - '0';
        if (digit < 0 || digit > 9) return -1;
        value = value * 10 + digit;
    }
    return value;
}

// YYYY-MM-DD, or the US form MM/DD/YYYY.
std::optional<std::chrono::sys_days> readIsoDate(std::string_view text) {
    const bool us = text.size() == 10 && text[2] == '/' && text[5] == '/';
    if (!us && (text.size() != 10 || text[4] != '-' || text[7] != '-')) return std::nullopt;
    const int year = us ? digitsAt(text, 6, 4) : digitsAt(text, 0, 4);
    const int month = us ? digitsAt(text, 0, 2) : digitsAt(text, 5, 2);
    const int day = us ? digitsAt(text, 3, 2) : digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days{date};
}

}  // namespace

std::optional<CalcDate> readDate(std::string_view text) {
    const std::string_view date = trimmed(text);
    if (const auto iso = readIsoDate(date)) return CalcDate{DateForm::Iso, {}, *iso};
    // Six digits, where the calendar prompt would take any six characters.
    // Each pair of digits is the whole number the prompt's reading of it
    // gives (dates_test holds the two together), read here without it.
    if (date.size() != 6 || digitsAt(date, 0, 6) < 0) return std::nullopt;
    const auto pair = [date](std::size_t at) { return static_cast<float>(digitsAt(date, at, 2)); };
    return CalcDate{DateForm::Typed, {pair(0), pair(2), pair(4)}, {}};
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

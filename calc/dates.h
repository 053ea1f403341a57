#pragma once
// The dates of the command line and of inventories, in two forms that count
// differently: MMDDYY as the screen's calendar counts it (fixed month
// lengths, 365-day years, two-digit years), and YYYY-MM-DD by the Gregorian
// calendar, leap days included.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"

enum class DateForm { Typed, Iso };

struct CalcDate {
    DateForm form = DateForm::Typed;
    TypedDate typed;            // the MMDDYY form's
    std::chrono::sys_days iso;  // the YYYY-MM-DD form's
};

// The date forms as messages name them.
constexpr const char* DateForms = "MMDDYY, YYYY-MM-DD or MM/DD/YYYY";

// Six digits (MMDDYY) as the calendar prompt takes them, month 13 or day 45
// too, or a valid YYYY-MM-DD or MM/DD/YYYY (both Gregorian); blanks around either are passed over. None for
// any other text.
std::optional<CalcDate> readDate(std::string_view text);
// A date in the form it was read: MMDDYY, or YYYY-MM-DD for a Gregorian one.
std::string dateText(const CalcDate& date);
// The days from start to end, two dates of one form.
float daysFromTo(const CalcDate& start, const CalcDate& end);
// The system's date today, in `form`.
CalcDate today(DateForm form);

// The two date forms: YYYY-MM-DD by the Gregorian calendar, MMDDYY as the
// screen's calendar counts it.
#include "calc/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/calendar.h"
#include "decay/calendar.h"
#include "system/clock.h"
#include "tests/support/casename.h"
#include "tests/support/testconsole.h"

namespace {

using namespace std::chrono;

// Reads both texts and gives the count from the first to the second as daysFromTo gives it, in
// either date form. A text that is no date fails the test by EXPECT_TRUE, which does not stop it,
// so the optionals are checked again before they are dereferenced. The -1 given then is also a
// real count (two dates one day backwards), so the failed expectation is what tells the two apart.
float days(const std::string& from, const std::string& to) {
    const auto start = readDate(from), end = readDate(to);
    EXPECT_TRUE(start && end) << from << " " << to;
    return start && end ? daysFromTo(*start, *end) : -1;
}

struct IsoPair {
    const char* name;
    year_month_day from, to;
    // Signed: negative when `to` comes before `from`, as in the pair Backwards.
    int days;  // as a calendar shows them
};

// GoogleTest finds this by the argument's type and prints the name of a failing pair instead of
// the bytes of the struct.
void PrintTo(const IsoPair& pair, std::ostream* out) { *out << pair.name; }

// Pads with zeros to the full ten characters, which the ISO form needs: the year 0 of the pair
// WholeRange becomes "0000-01-01".
std::string isoText(year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

class IsoDates : public ::testing::TestWithParam<IsoPair> {};

TEST_P(IsoDates, CountAsTheGregorianCalendar) {
    const IsoPair& pair = GetParam();
    // Holds the hand-written count against the standard library's calendar first, so that a slip
    // in the table is not taken for a fault of daysFromTo.
    EXPECT_EQ((sys_days{pair.to} - sys_days{pair.from}).count(), pair.days) << "the table itself";
    // The counts are floats. The largest of the table, 3652424, is below 2^24 = 16777216, up to
    // which a float holds each whole number, so the comparison can be exact.
    EXPECT_EQ(days(isoText(pair.from), isoText(pair.to)), static_cast<float>(pair.days));
}

// Four centuries are 400 x 365 + 97 leap days = 146097. The whole range is 10000 years, 25 times
// that or 3652425 days, less one because the count runs from the first day to the last.
INSTANTIATE_TEST_SUITE_P(Pairs, IsoDates,
                         ::testing::Values(IsoPair{"LeapYearFebruary", 2024y / 2 / 28, 2024y / 3 / 1, 2},
                                           IsoPair{"CommonYearFebruary", 2023y / 2 / 28, 2023y / 3 / 1, 1},
                                           IsoPair{"FourHundredthYearLeaps", 2000y / 2 / 28, 2000y / 3 / 1, 2},
                                           IsoPair{"HundredthYearDoesNot", 1900y / 2 / 28, 1900y / 3 / 1, 1},
                                           IsoPair{"FromTheLeapDay", 2024y / 2 / 29, 2025y / 2 / 28, 365},
                                           IsoPair{"YearEnd", 2023y / 12 / 31, 2024y / 1 / 1, 1},
                                           IsoPair{"CenturyEnd", 1999y / 12 / 31, 2000y / 1 / 1, 1},
                                           IsoPair{"LeapYear", 2024y / 1 / 1, 2025y / 1 / 1, 366},
                                           IsoPair{"Backwards", 2025y / 1 / 1, 2024y / 1 / 1, -366},
                                           IsoPair{"SameDay", 2024y / 6 / 30, 2024y / 6 / 30, 0},
                                           IsoPair{"FourCenturies", 1601y / 1 / 1, 2001y / 1 / 1, 146097},
                                           IsoPair{"WholeRange", 0y / 1 / 1, 9999y / 12 / 31, 3652424}),
                         caseName);

// 29 February by the Gregorian rule: every fourth year, but not a
// hundredth one unless it is also a four-hundredth.
struct LeapDay {
    const char* name;
    const char* text;
    bool accepted;
};

void PrintTo(const LeapDay& day, std::ostream* out) { *out << day.name; }

class IsoLeapDays : public ::testing::TestWithParam<LeapDay> {};

TEST_P(IsoLeapDays, FollowTheCenturyRule) {
    const LeapDay& day = GetParam();
    const std::optional<CalcDate> date = readDate(day.text);
    ASSERT_EQ(date.has_value(), day.accepted) << day.text;
    // A refused text was expected to be refused, as the assertion before has shown, and there is
    // no date to look at further.
    if (!date) return;
    EXPECT_EQ(date->form, DateForm::Iso);
    // The first five characters are the year and its dash: "2024-02-29" gives "2024-" and so
    // "2024-03-01".
    const std::string marchFirst = std::string(day.text).substr(0, 5) + "03-01";
    // Had 29 February been read as 1 March, the count would be 0.
    EXPECT_EQ(days(day.text, marchFirst), 1) << "the day before 1 March";
}

// 1900 and 2100 are hundredth years without the day, 2000 is a four-hundredth year that has it;
// 2024 and 2023 are the plain cases of both.
INSTANTIATE_TEST_SUITE_P(Days, IsoLeapDays,
                         ::testing::Values(LeapDay{"HundredthYear2100", "2100-02-29", false},
                                           LeapDay{"HundredthYear1900", "1900-02-29", false},
                                           LeapDay{"FourHundredthYear", "2000-02-29", true},
                                           LeapDay{"FourthYear", "2024-02-29", true},
                                           LeapDay{"CommonYear", "2023-02-29", false}),
                         caseName);

// Every month and day number around the valid ones, in both Gregorian
// forms: a date is read when the calendar has it, as that day.
TEST(IsoDates, AreReadWhenTheCalendarHasThem) {
    // Leap years by each part of the rule (0 and 2000 by four hundred, 2024 by four), years
    // without the day (1900, 2100, 2023), and both ends of four digits.
    for (const int year : {0, 1900, 2000, 2023, 2024, 2100, 9999}) {
        // Months 0 and 13 and days 0 and 32 lie just outside, so each limit is tried from both
        // sides.
        for (unsigned month = 0; month <= 13; ++month) {
            for (unsigned day = 0; day <= 32; ++day) {
                // May be a day that does not exist, such as 31 April: a year_month_day can hold
                // it, and ok() tells. It is turned into sys_days only after a successful read,
                // where the assertion has shown that it is a real day.
                const year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
                char iso[16], us[16];
                std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", year, month, day);
                std::snprintf(us, sizeof us, "%02u/%02u/%04d", month, day, year);
                for (const char* text : {iso, us}) {
                    const std::optional<CalcDate> read = readDate(text);
                    ASSERT_EQ(read.has_value(), date.ok()) << text;
                    if (read) {
                        EXPECT_EQ(read->iso, sys_days{date}) << text;
                    }
                }
            }
        }
    }
}

// Has no count of days: what the screen works out for the same keys is what is expected.
struct TypedPair {
    const char* name;
    const char* from;
    const char* to;
};

void PrintTo(const TypedPair& pair, std::ostream* out) { *out << pair.name; }

class TypedDates : public ::testing::TestWithParam<TypedPair> {};

// The same two dates typed on the period screen's C.
TEST_P(TypedDates, CountAsTheScreensCalendar) {
    const TypedPair& pair = GetParam();
    Console console = makeGraphicsConsole();
    setColour(console, 1, 11);
    // Each date is ended by a carriage return, the Enter key, and all keys are given before
    // calendarInterval runs, since nothing types while it does.
    typeKeys(console, std::string(pair.from) + "\r" + pair.to + "\r");
    float screenDays = -1;
    std::string startText, endText;
    calendarInterval(console, screenDays, startText, endText);
    EXPECT_EQ(days(pair.from, pair.to), screenDays);
}

// Days that no calendar has are among them on purpose: 022992 is no leap day to the screen, and
// 130190 and 014590 have a month 13 and a day 45. They must be read, not refused, and be counted
// as the screen counts them. From 123199 to 010100 the two digits of the year fall from 99 to 00.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TypedDates,
    ::testing::Values(TypedPair{"YearApart", "010190", "010191"}, TypedPair{"AcrossFebruary", "022892", "030192"},
                      TypedPair{"TheTwentyNinth", "022992", "030192"}, TypedPair{"YearEnd", "123190", "010191"},
                      TypedPair{"NoCenturyBetween", "123199", "010100"}, TypedPair{"MonthThirteen", "130190", "010191"},
                      TypedPair{"DayFortyFive", "014590", "020190"}),
    caseName);

// Six digits are read as digits; each pair is the number the calendar
// prompt's reading of that pair gives, in every position.
TEST(TypedDigits, ReadAsTheCalendarPromptReadsThem) {
    for (int pair = 0; pair < 100; ++pair) {
        // Below ten a zero goes before the digit, as the text must have six: 7 becomes "07".
        const std::string digits = (pair < 10 ? "0" : "") + std::to_string(pair);
        // The pair as month, day and year in turn, with 01, 01 and 90 in the other places: 45
        // gives "450190", "014590" and "010145".
        for (const std::string& text : {digits + "0190", "01" + digits + "90", "0101" + digits}) {
            const std::optional<CalcDate> date = readDate(text);
            const std::optional<TypedDate> prompt = readTypedDate(text);
            // Both must have read the text before their parts are compared, since an empty
            // optional has none.
            ASSERT_TRUE(date && prompt) << text;
            EXPECT_EQ(date->typed.month, prompt->month) << text;
            EXPECT_EQ(date->typed.day, prompt->day) << text;
            EXPECT_EQ(date->typed.year, prompt->year) << text;
        }
    }
}

// Across a 29 February the forms part: the screen's February has 28 days.
TEST(DateForms, CountALeapDayDifferently) {
    EXPECT_EQ(days("2024-02-28", "2024-03-01"), 2);
    EXPECT_EQ(days("022824", "030124"), 1);
    // Over a whole leap year the forms differ by the same one day.
    EXPECT_EQ(days("2024-01-01", "2025-01-01"), 366);
    EXPECT_EQ(days("010124", "010125"), 365);
}

// The refused texts are mostly near misses: a part with one digit, no dashes, slashes with the
// year in front, a sign or blank where a digit belongs, five digits, seven digits. Six characters
// alone do not make a typed date.
TEST(DateForms, AreToldApartAndBlanksAroundArePassedOver) {
    EXPECT_EQ(readDate("2024-02-29")->form, DateForm::Iso);
    EXPECT_EQ(readDate(" 022924\t")->form, DateForm::Typed);
    EXPECT_EQ(days(" 2024-01-01 ", "2024-01-02"), 1);
    for (const char* text : {"2023-02-29", "2024-02-30", "2024-13-01", "2024-00-10", "2024-1-01", "20240101",
                             "2024/01/01", "+024-01-01", "01019", "0101900", ".%0190", "", "   ",
                             // The calendar prompt reads any six characters; a date here is six digits.
                             "abcdef", "ab0190", "-10190", "01 290", "1/1/24", "0101+4", "01.190"})
        EXPECT_FALSE(readDate(text)) << text;
}

TEST(DateForms, TodayIsTheSystemsDateInEitherForm) {
    const CalendarDate date = todaysDate();
    const CalcDate typed = today(DateForm::Typed), iso = today(DateForm::Iso);
    EXPECT_EQ(typed.form, DateForm::Typed);
    EXPECT_EQ(typed.typed.month, static_cast<float>(date.month));
    EXPECT_EQ(typed.typed.day, static_cast<float>(date.day));
    // The typed form has two digits for the year: 2024 is held as 24.
    EXPECT_EQ(typed.typed.year, static_cast<float>(date.year % 100));
    EXPECT_EQ(iso.form, DateForm::Iso);
    EXPECT_EQ(year_month_day{iso.iso}, year{date.year} / date.month / date.day);
}

}  // namespace

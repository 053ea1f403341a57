#include "decay/calendar.h"

#include <gtest/gtest.h>

#include <string>

#include "system/stop.h"
#include "tests/support/testconsole.h"

namespace {

struct Interval {
    float decayDays = -1;
    std::string startDateText = "unset", endDateText = "unset";
};

// Types `keys` and runs the calendar prompts on the period screen's state.
Interval countDays(Console& console, const std::string& keys) {
    setColour(console, 1, 11);
    typeKeys(console, keys);
    Interval result;
    calendarInterval(console, result.decayDays, result.startDateText, result.endDateText);
    return result;
}

struct DatePair {
    const char* start;
    const char* end;
    float days;
};

void PrintTo(const DatePair& pair, std::ostream* out) { *out << pair.start << " to " << pair.end; }

class CalendarDays : public ::testing::TestWithParam<DatePair> {};

TEST_P(CalendarDays, CountsWithTheFixedMonthTable) {
    const DatePair pair = GetParam();
    Console console = makeGraphicsConsole();
    const Interval result = countDays(console, std::string(pair.start) + "\r" + pair.end + "\r");
    EXPECT_EQ(result.decayDays, pair.days) << pair.start << " to " << pair.end;
    EXPECT_EQ(result.startDateText, pair.start);
    EXPECT_EQ(result.endDateText, pair.end);
    EXPECT_TRUE(console.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Pairs, CalendarDays,
                         ::testing::Values(DatePair{"010190", "010191", 365}, DatePair{"022890", "030190", 1},
                                           DatePair{"123190", "010191", 1},
                                           DatePair{"022992", "030192", 0},       // 29 February in a 28-day month
                                           DatePair{"010191", "010190", -365},    // handed back negative
                                           DatePair{"123199", "010100", -36499},  // no century between 99 and 0
                                           DatePair{"010190", "140190", 396},     // months 1 to 13 before month 14
                                           DatePair{"140190", "010190", -396},
                                           DatePair{"130190", "010191", 0},    // month 13 counts like January next year
                                           DatePair{"014590", "020190", -13},  // day 45 taken at face value
                                           DatePair{"ab0190", "020190", 31},   // "ab" reads as month 0
                                           DatePair{"-10190", "010190", 0},    // a month below 1 counts no month days
                                           DatePair{"010190", "01 290", 1}));  // the day pair " 2" reads as 2

TEST(CalendarScreen, DrawsFromRow15InThePeriodColours) {
    Console console = makeGraphicsConsole();
    moveCursor(console, 15, 1);
    countDays(console, "010190\r010191\r");
    EXPECT_EQ(trimmedRow(console, 15), "         Year value cannot exceed 99");
    EXPECT_EQ(trimmedRow(console, 16), "");
    EXPECT_EQ(trimmedRow(console, 17), "         Start Date for Isotope Decay (XXXXXX)? 010190");
    EXPECT_EQ(trimmedRow(console, 19), "         End Date for Isotope Decay (XXXXXX)? 010191");
    EXPECT_EQ(console.cursorRow, 20);
    EXPECT_EQ(console.foreground, 1);
    EXPECT_EQ(console.palette[0], 11);
}

// Refused dates, each answered again with 010190 and 010191.
class CalendarRefusal : public ::testing::TestWithParam<const char*> {};

TEST_P(CalendarRefusal, BlanksTheLineAndAsksTheSameDateAgain) {
    Console console = makeGraphicsConsole();
    const Interval result = countDays(console, GetParam());
    EXPECT_EQ(result.decayDays, 365);
    EXPECT_EQ(result.startDateText, "010190");
    EXPECT_EQ(result.endDateText, "010191");
    EXPECT_EQ(trimmedRow(console, 17), "         Start Date for Isotope Decay (XXXXXX)? 010190");
    EXPECT_EQ(trimmedRow(console, 19), "         End Date for Isotope Decay (XXXXXX)? 010191");
    EXPECT_TRUE(console.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CalendarRefusal,
    ::testing::Values("1190\r0101990\r010190\r01019\r010191\r",    // 4, 7 and 5 characters
                      "0101199012\r010190\r0101199012\r010191\r",  // long answers wiped by the blanks
                      // ".%" is no whole number for "%": asked again, not the end of the run.
                      ".%0190\r010190\r0101.%\r010191\r"));

TEST(CalendarScreen, HasNoWayOutWithoutTwoDates) {
    Console console = makeGraphicsConsole();
    EXPECT_THROW(countDays(console, "010190\r\r"), BreakStop);  // still asking for the end date
}

}  // namespace

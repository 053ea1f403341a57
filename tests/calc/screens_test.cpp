// The same calculations through the screens (batch keys, the isotope table's
// keys) and through
// `nuclivo calc --law screens`: the texts agree exactly, and every number
// reads back to the single value the log holds.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "core/numbertext.h"
#include "tests/calc/runcalc.h"
#include "tests/support/casename.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

// Each case states one calculation twice, as keys for the screens and as arguments for nuclivo
// calc, and the two must mean the same numbers. Members left off the end of a case keep their
// defaults, so a typed period expects a blank start date and "manual entry ", each 13 characters
// wide. Cases without a result pass empty dates, which the test does not read because it returns
// before it builds a record.
struct AgreementCase {
    const char* name;
    std::string halfLifeKeys;  // on the isotope table: a key, or U and a typed half-life
    std::vector<std::string> halfLifeArguments;
    std::string activity;    // typed at the prompt and given to --activity
    std::string periodKeys;  // T and days, or C and two MMDDYY dates
    std::vector<std::string> periodArguments;
    std::string startDate = std::string(13, ' ');  // as the log shows the period's dates
    std::string endDate = "manual entry ";
    bool result = true;  // false: the screen shows none and logs none
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

// The keys of one calculation from the main menu to the end of the run.
std::string screenKeys(const AgreementCase& c) {
    std::string keys = "d" + c.halfLifeKeys;
    // A typed half-life of 0 ends the calculation before the activity is asked for, so no activity
    // or period keys follow it. The comparison is with the exact text: a case that spelled zero as
    // u0.0 would still send them.
    if (c.halfLifeKeys != "u0\r") keys += c.activity + "\rmCi\r" + c.periodKeys;
    // A result screen takes one more q to leave, so the keys end in "qq " with a result and in "q
    // " without.
    return keys + (c.result ? "q" : "") + "q ";
}

std::vector<std::string> calcArguments(const AgreementCase& c, const std::string& format) {
    std::vector<std::string> arguments = c.halfLifeArguments;
    arguments.insert(arguments.end(), {"--activity=" + c.activity, "--unit", "mCi"});
    arguments.insert(arguments.end(), c.periodArguments.begin(), c.periodArguments.end());
    arguments.insert(arguments.end(), {"--law", "screens", "--format", format});
    return arguments;
}

// The result screen's three lines from column 10, or none.
std::vector<std::string> resultShown(const RunResult& run) {
    // The newest snapshot is tried first, so the lines come from the last result screen of the
    // run. The words on row 14 tell that screen from the others.
    for (auto snapshot = run.snapshots.rbegin(); snapshot != run.snapshots.rend(); ++snapshot) {
        if (snapshotRow(*snapshot, 14).find("Activity remaining") == std::string::npos) continue;
        std::vector<std::string> lines;
        for (const int row : {10, 13, 14}) {
            std::string line = snapshotRow(*snapshot, row).substr(9);
            // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        return lines;
    }
    return {};
}

// A final line feed adds no empty entry: "a\nb\n" gives a and b, while "a\n\n" gives a and one
// empty line.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // With no line feed left, end is npos and the count is larger than the rest of the text;
        // substr then stops at its end.
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A CSV number as the log writes it: a blank where the sign of a positive number goes.
std::string logged(const std::string& number) { return number.front() == '-' ? number : " " + number; }

// Reading to the nearest single lets formatNumber start from the value the calculation held. Text
// that from_chars cannot read, such as one with a leading blank, gives 0.
float readBack(const std::string& exact) {
    float value = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), value);
    return value;
}

class ScreensAndCalc : public ::testing::TestWithParam<AgreementCase> {};

// The three runs share one directory and the log is read after the last of them, so finding
// exactly one record also shows that the calc runs added none.
TEST_P(ScreensAndCalc, AgreeOnEveryText) {
    const AgreementCase& c = GetParam();
    const TempDirectory dir;
    const RunResult screens = runNuclivo(dir.path, screenKeys(c));
    ASSERT_EQ(screens.status, 0);
    const CalcRun text = runCalcBinary(dir.path, calcArguments(c, "text"));
    const CalcRun csv = runCalcBinary(dir.path, calcArguments(c, "csv"));
    const std::string log = readFile(dir.path + "/nuctemp.dat");
    if (!c.result) {
        EXPECT_TRUE(resultShown(screens).empty());
        EXPECT_EQ(log, logHeader());
        EXPECT_EQ(text.status, 1);
        EXPECT_NE(text.errors.find("no result"), std::string::npos) << text.errors;
        EXPECT_EQ(text.output, "");
        return;
    }
    ASSERT_EQ(text.status, 0) << text.errors;
    std::vector<std::string> lines = textLines(text.output);
    ASSERT_FALSE(lines.empty());
    // The text output has one line more than the screen, the name of the law. It is taken off
    // before the result lines are compared.
    EXPECT_EQ(lines.back(), "Law screens");
    lines.pop_back();
    EXPECT_EQ(lines, resultShown(screens));

    ASSERT_EQ(csv.status, 0) << csv.errors;
    const auto records = csvRecords(csv.output);
    ASSERT_EQ(records.size(), 2u);
    // Record 0 is the heading. The fields used here are half-life, starting activity, unit, days,
    // exact remaining activity, its text, and the law.
    const std::vector<std::string>& row = records[1];
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[2], "mCi");
    // The exact number and the text must describe the same single: 100 mCi of P after 14.3 days
    // leaves 50.00345, which the log writes with a blank in front.
    EXPECT_EQ(logged(row[5]), formatNumber(readBack(row[4]))) << "remaining_text " << row[5];
    EXPECT_EQ(row[6], "screens");
    // The expected record is built from the CSV numbers, so a digit lost there would show up as a
    // difference from what the screens logged.
    EXPECT_EQ(log, logHeader() + logRecord({.halfLife = formatNumber(readBack(row[0])),
                                            .decayDays = formatNumber(readBack(row[3])),
                                            .startDate = c.startDate,
                                            .startingActivity = formatNumber(readBack(row[1])),
                                            .units = "mCi",
                                            .endDate = c.endDate,
                                            .remaining = logged(row[5])}));
}

using Args = std::vector<std::string>;
const Args P{"--isotope", "P"};

// Several cases sit at the edge of the single range. 10000 days of P underflow to 0, which still
// counts as a result, while -10000 days overflow and give none; 1E38 grown back over one half-life
// is about 2E38 and still fits. From 022892 to 030192 the fixed month table counts 1 day, where
// the ISO dates of a leap year count 2.
INSTANTIATE_TEST_SUITE_P(
    Calculations, ScreensAndCalc,
    ::testing::Values(
        AgreementCase{"Tritium", "h", {"--isotope", "h"}, "1", "t4526\r", {"--days", "4526"}},
        AgreementCase{"Phosphorus32", "p", {"--isotope", "p"}, "100", "t14.3\r", {"--days", "14.3"}},
        AgreementCase{"Sulphur35", "s", {"--isotope", "s"}, "37", "t30\r", {"--days", "30"}},
        AgreementCase{"Chromium51", "c", {"--isotope", "C"}, "2.5", "t7\r", {"--days", "7"}},
        AgreementCase{"Iodine125", "i", {"--isotope", "I"}, "250", "t365\r", {"--days", "365"}},
        AgreementCase{"TypedHalfLife", "u8.02\r", {"--half-life", "8.02"}, "10", "t3\r", {"--days", "3"}},
        AgreementCase{"HalfLifeInPromptForms", "u&H10\r", {"--half-life", "&H10"}, "1E3", "t5%\r", {"--days", "5%"}},
        AgreementCase{"NegativeHalfLife", "u-14.3\r", {"--half-life=-14.3"}, "5", "t30\r", {"--days", "30"}},
        AgreementCase{"NegativePeriod", "p", P, "100", "t-14.3\r", {"--days=-14.3"}},
        AgreementCase{"FractionalPeriod", "p", P, "100", "t.25\r", {"--days", ".25"}},
        AgreementCase{"DoubleExponent", "p", P, "100", "t2.5D-3\r", {"--days", "2.5D-3"}},
        AgreementCase{"BlanksInsideTheNumber", "p", P, "1 000", "t 7 \r", {"--days", " 7 "}},
        AgreementCase{"UnderflowsToZero", "p", P, "100", "t10000\r", {"--days", "10000"}},
        AgreementCase{"LargestActivity", "p", P, "3.4028235E+38", "t1\r", {"--days", "1"}},
        AgreementCase{"GrowsNearTheLimit", "u1\r", {"--half-life", "1"}, "1E38", "t-1\r", {"--days=-1"}},
        AgreementCase{"SmallestActivity", "p", P, "1.401298E-45", "t1\r", {"--days", "1"}},
        AgreementCase{"DatesAYearApart",
                      "p",
                      P,
                      "100",
                      "c010190\r010191\r",
                      {"--from", "010190", "--to", "010191"},
                      "010190",
                      "010191"},
        AgreementCase{"DatesAcrossTheTwentyNinth",
                      "p",
                      P,
                      "100",
                      "c022892\r030192\r",
                      {"--from", "022892", "--to", "030192"},
                      "022892",
                      "030192"},
        AgreementCase{"DatesWithoutACenturyBetween",
                      "h",
                      {"--isotope", "H"},
                      "5",
                      "c123199\r010100\r",
                      {"--from", "123199", "--to", "010100"},
                      "123199",
                      "010100"},
        // The Gregorian count of 2024-02-28 to 2024-03-01 is 2 days, typed on the screen.
        AgreementCase{"IsoDatesAsTheirDays", "p", P, "100", "t2\r", {"--from", "2024-02-28", "--to", "2024-03-01"}},
        AgreementCase{"ZeroActivity", "p", P, "0", "t5\r", {"--days", "5"}, {}, {}, false},
        AgreementCase{"ZeroHalfLife", "u0\r", {"--half-life", "0"}, "100", "", {"--days", "5"}, {}, {}, false},
        AgreementCase{"PeriodOverflows", "p", P, "100", "t-10000\r", {"--days=-10000"}, {}, {}, false}),
    caseName);

}  // namespace

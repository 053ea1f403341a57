// The command line of `nuclivo calc`: usage errors with the usage line,
// help, the output formats and tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/calc/runcalc.h"
#include "tests/support/casename.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

#include <nlohmann/json.hpp>

namespace {

using Args = std::vector<std::string>;
// The help test looks for this text inside the help output, so lines before and after it may
// change, but its own wording, its spacing and the line end are fixed. The usage errors do not
// repeat it: they end in TryHelp instead.
const std::string UsageLine = "Usage: nuclivo calc (--isotope NAME | --half-life T) --activity A [--unit TEXT]\n";
// Second line of each usage error. CalcUsage compares the whole error text, so a changed word here
// fails its cases together. The failures in CalcNoResult come without this line.
const std::string TryHelp = "Try 'nuclivo calc --help' for more information.\n";

// Runs the program once with these arguments and hands back its status, output and errors. The
// directory is static: the first call makes it, the later calls share it, and it goes when the
// test program ends. A test must therefore not count on finding it empty.
CalcRun calc(const Args& arguments) {
    static const TempDirectory dir;
    return runCalcBinary(dir.path, arguments);
}

// One command line that must be refused. The message leaves out the "nuclivo calc: " in front and
// the line end, which the test adds, so a case holds just the words that differ.
struct UsageCase {
    const char* name;
    Args arguments;
    std::string message;  // the line before the usage
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as the struct. Without it a failing case would be shown as raw bytes instead of
// by its name.
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class CalcUsage : public ::testing::TestWithParam<UsageCase> {};

// Status 2 marks a command line that was refused, as opposed to status 1 for one that was
// understood but has no result. Standard output must stay empty, so that a caller who pipes it
// gets no half answer, and the error text is compared whole.
TEST_P(CalcUsage, IsRefusedInALineAndPointsToTheHelp) {
    const UsageCase& c = GetParam();
    const CalcRun run = calc(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "nuclivo calc: " + c.message + "\n" + TryHelp);
}

// A valid isotope and activity with the period left out. A case adds the period and the option it
// is about; used bare, it is itself the case of the missing period.
const Args P{"--isotope", "p", "--activity", "100"};
// Takes the first list by value and appends to that copy, so shared lists such as P stay as they
// are. The added arguments come last, in the order given.
Args with(Args arguments, const Args& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Several cases sit just past a limit: 3.4028236E+38 is above the largest single-precision value,
// a unit of 256 characters is one over 255, and 1E4 days by 1E-3 would be ten million rows where a
// million are allowed. With "--days=" the value is empty, and the following "--unit" must not be
// taken for it. Ten thousand nines are quoted back as forty and "...", which keeps the message to
// a line. Negative values are joined to their option by an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Lines, CalcUsage,
    ::testing::Values(
        UsageCase{"Nothing", {}, "--isotope or --half-life is required"},
        UsageCase{"NoActivity", {"--isotope", "p", "--days", "1"}, "--activity is required"},
        UsageCase{"NoPeriod", P, "--days or --from and --to are required"},
        UsageCase{"BothHalfLives",
                  {"--isotope", "p", "--half-life", "3", "--activity", "1", "--days", "1"},
                  "--isotope excludes --half-life"},
        UsageCase{
            "UnknownIsotope",
            {"--isotope", "Q", "--activity", "1", "--days", "1"},
            "--isotope: 'Q' is no isotope: H, P, S, C, I or a nuclide of the table (nuclivo calc --list-nuclides)"},
        UsageCase{"NuclideNotInTheTable",
                  {"--isotope", "U-238", "--activity", "1", "--days", "1"},
                  "--isotope: 'U-238' is no isotope: H, P, S, C, I or a nuclide of the table (nuclivo calc "
                  "--list-nuclides)"},
        UsageCase{"HalfLifeUnknownUnit",
                  {"--half-life", "8.02w", "--activity", "1", "--days", "1"},
                  "--half-life: '8.02w': the unit is none of s, min, h, d, y"},
        UsageCase{"UnknownLaw", with(P, {"--days", "1", "--law", "fast"}), "--law: fast not in {exact,screens}"},
        UsageCase{"ToUnitOfAFreeTextUnit", with(P, {"--days", "1", "--unit", "vials", "--to-unit", "MBq"}),
                  "--to-unit: 'vials' is no activity unit calc knows"},
        UsageCase{"ToUnitUnknown", with(P, {"--days", "1", "--unit", "mCi", "--to-unit", "furlongs"}),
                  "--to-unit: 'furlongs' is no activity unit calc knows"},
        UsageCase{"EmptyValueTakesNoNextArgument", with(P, {"--days=", "--unit", "mCi"}), "--days: the value is empty"},
        UsageCase{"HalfLifeRedo",
                  {"--half-life", "14,3", "--activity", "1", "--days", "1"},
                  "--half-life: '14,3' is not a number"},
        UsageCase{"ActivityRedo",
                  {"--isotope", "p", "--activity", "abc", "--days", "1"},
                  "--activity: 'abc' is not a number"},
        UsageCase{"ActivityOverflow",
                  {"--isotope", "p", "--activity", "3.4028236E+38", "--days", "1"},
                  "--activity: '3.4028236E+38' cannot be read: Overflow"},
        UsageCase{"ActivityNegative",
                  {"--isotope", "p", "--activity=-5", "--days", "1"},
                  "--activity: '-5': an activity cannot be negative"},
        UsageCase{"DaysTypeMismatch", with(P, {"--days", "40000%"}), "--days: '40000%' cannot be read: Type mismatch"},
        UsageCase{"EveryRedo", with(P, {"--days", "10", "--every", "1 2 x"}), "--every: '1 2 x' is not a number"},
        UsageCase{"EveryZero", with(P, {"--days", "10", "--every", "0"}), "--every: the step must be above 0"},
        UsageCase{"EveryNegative", with(P, {"--days", "10", "--every=-1"}), "--every: the step must be above 0"},
        UsageCase{"TooManyRows", with(P, {"--days", "1E4", "--every", "1E-3"}),
                  "--every: more than 1000000 rows up to the period"},
        UsageCase{"UnitTooLong", with(P, {"--days", "1", "--unit", std::string(256, 'u')}),
                  "--unit: longer than 255 characters"},
        UsageCase{"DaysAndDates", with(P, {"--days", "1", "--from", "010190", "--to", "010191"}),
                  "--days excludes --from"},
        UsageCase{"ToAlone", with(P, {"--to", "010190"}), "--to requires --from"},
        UsageCase{"NotADate", with(P, {"--from", "2023-02-29", "--to", "2023-03-01"}),
                  "--from: '2023-02-29' is no date (MMDDYY, YYYY-MM-DD or MM/DD/YYYY)"},
        UsageCase{"MixedDateForms", with(P, {"--from", "022824", "--to", "2024-03-01"}),
                  "--from and --to are of two date forms, which count differently: use one"},
        UsageCase{"UnknownFormat", with(P, {"--days", "1", "--format", "xml"}), "--format: xml not in {text,csv,json}"},
        UsageCase{
            "InventoryAsText", {"--inventory", "stock.csv", "--format", "text"}, "--inventory writes csv or json"},
        UsageCase{"InventoryWithAnActivity",
                  {"--inventory", "stock.csv", "--activity", "1"},
                  "--activity excludes --inventory"},
        UsageCase{"OnAlone", with(P, {"--days", "1", "--on", "2024-01-01"}), "--on requires --inventory"},
        UsageCase{"NotSixDigits", with(P, {"--from", "abcdef", "--to", "010124"}),
                  "--from: 'abcdef' is no date (MMDDYY, YYYY-MM-DD or MM/DD/YYYY)"},
        UsageCase{"EmptyDays", with(P, {"--days", ""}), "--days: the value is empty"},
        UsageCase{"EmptyInventory", {"--inventory", ""}, "--inventory: the value is empty"},
        UsageCase{"EmptyPlot", with(P, {"--days", "1", "--plot", ""}), "--plot: the value is empty"},
        UsageCase{"LongInputCut", with(P, {"--days", std::string(10000, '9')}),
                  "--days: '" + std::string(40, '9') + "...' cannot be read: Overflow"},
        UsageCase{"UnknownOption", with(P, {"--days", "1", "--bogus"}),
                  "The following argument was not expected: --bogus"}),
    caseName);

// The calc help must go to standard output with status 0 and leave the errors empty. Its text is
// searched for the lines that matter, not compared whole, so other options can be added without
// touching this test. The second half asks the main program for its help, which has to name the
// subcommand.
TEST(CalcHelp, GivesItsOwnUsageAndTheProgramsHelpMentionsIt) {
    const CalcRun help = calc({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.errors, "");
    EXPECT_NE(help.output.find(UsageLine), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("nuclivo calc --inventory FILE.csv|- [--on DATE]"), std::string::npos);
    EXPECT_NE(help.output.find("nuclivo calc --list-nuclides"), std::string::npos);
    EXPECT_NE(help.output.find("--every STEP"), std::string::npos);
    // The main program is run by another helper, which is given a directory here; the one inside
    // calc() is out of reach from this test.
    const TempDirectory dir;
    const RunResult program = runNuclivo(dir.path, "", {"--help"});
    EXPECT_EQ(program.status, 0);
    EXPECT_NE(program.output.find("nuclivo calc"), std::string::npos) << program.output;
}

// The unit holds a comma and quotes on purpose: text prints it bare, CSV must quote it and double
// its quotes, and JSON must escape them. The decay time equals the half-life, yet 50.00345 remains
// and not 50, which is how the screens law shows itself against the exact one.
TEST(CalcOutput, TextCsvAndJsonOfOneCalculation) {
    const Args arguments{"--isotope", "P", "--activity", "100", "--unit", "mCi, \"dry\"", "--days", "14.3"};
    const CalcRun text = calc(arguments);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.output,
              "Half-life 14.3    Original 100 mCi, \"dry\"   Decay time 14.3 days\n"
              "Starting activity 100 mCi, \"dry\"\n"
              "Activity remaining 50.00345 mCi, \"dry\"\n"
              "Law screens\n");
    // The records end in a carriage return and a line feed, here as in the CSV writer's own tests.
    // The unit's field gets quotes around it, and each quote inside becomes two.
    EXPECT_EQ(calc(with(arguments, {"--format", "csv"})).output,
              "half_life_days,activity,unit,decay_days,remaining,remaining_text,law\r\n"
              "14.3,100,\"mCi, \"\"dry\"\"\",14.3,50.00345,50.00345,screens\r\n");
    // Compared as text, so the order of the members and the absence of blanks count too. The
    // object ends with a single line feed, not with the CSV's line end.
    EXPECT_EQ(calc(with(arguments, {"--format", "json"})).output,
              R"({"half_life_days":14.3,"activity":100,"unit":"mCi, \"dry\"","decay_days":14.3,"remaining":50.00345,)"
              R"("remaining_text":"50.00345","law":"screens"})"
              "\n");
}

TEST(CalcOutput, NumbersAreTheShortestTextOfTheValueAndTheScreensTextApart) {
    // 1E+23 shows seven digits; the single value needs eight to be told apart.
    const CalcRun run = calc({"--isotope", "p", "--activity", "100", "--days=-1000", "--format", "csv"});
    // Record 0 is the header, so record 1 is the calculation. A negative period goes back in time:
    // 1000 days are about 70 half-lives of 14.3 days, which takes 100 up to about 1.12E+23. The
    // number column needs eight digits to name the single value, while the screens text beside it
    // stops at seven. The empty third field is the unit, which was not given.
    EXPECT_EQ(csvRecords(run.output)[1],
              (std::vector<std::string>{"14.3", "100", "", "-1000", "1.1193108e+23", "1.119311E+23", "screens"}));
    // A single value widened to double has 17 digits, and one of 2^24 or more every integer digit.
    const auto json = calc({"--isotope", "c", "--activity", ".117694", "--days", "0", "--format", "json"}).output;
    // The number must come out as it was typed. Printing the single value through a double would
    // add digits that the user never gave.
    EXPECT_NE(json.find(R"("activity":0.117694,)"), std::string::npos) << json;
    const auto large = calc({"--isotope", "p", "--activity", "350487904256", "--days", "0", "--format", "json"}).output;
    // Near 3.5E+11 neighbouring single values lie 32768 apart, so seven digits are enough to name
    // this one. 350487900000 is 4256 away from the value typed and reads back as the same single.
    EXPECT_NE(large.find(R"("activity":3.504879e+11,)"), std::string::npos) << large;
    const auto exact = calc({"--isotope", "I-131", "--activity", "250", "--days", "0", "--format", "json"}).output;
    // Under the exact law the screens text has no meaning, so the member is still there but null.
    // A unit that was not given is an empty string, not null.
    EXPECT_NE(exact.find(R"("activity":250,"unit":"","decay_days":0,"remaining":250,"remaining_text":null)"),
              std::string::npos)
        << exact;
}

// A nuclide's name in the spellings labs write, and the law each calls for.
struct LawCase {
    const char* name;
    // Given without --format, which the test appends.
    Args arguments;
    std::string json;  // the output's object
};

void PrintTo(const LawCase& c, std::ostream* out) { *out << c.name; }

class CalcLaw : public ::testing::TestWithParam<LawCase> {};

// The object is compared byte for byte, so a case fixes the half-life found, the law chosen and
// the digits printed in one go. The errors are shown when the status is wrong, as the output alone
// would not say why.
TEST_P(CalcLaw, GivesTheLawsValueAndNamesTheLaw) {
    const CalcRun run = calc(with(GetParam().arguments, {"--format", "json"}));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, GetParam().json + "\n");
}

// What each spelling of the same nuclide must give: 14.268 days are one half-life, so 10 becomes
// exactly 5. Since the cases share this one text, a spelling that found another half-life or
// another law would fail.
const std::string HalfOf10 =
    R"({"half_life_days":14.268,"activity":10,"unit":"mCi","decay_days":14.268,"remaining":5,"remaining_text":null,)"
    R"("law":"exact"})";
// Has no isotope or half-life, so that a case can put its own in front. The period is the
// nuclide's half-life, which makes the result easy to check by eye.
const Args TenMci{"--activity", "10", "--unit", "mCi", "--days", "14.268"};

// The bare key P means 14.3 days and the screens law, while P-32 means 14.268 days and the exact
// law; --law overrides the choice either way but leaves the half-life alone. A typed half-life is
// turned into days: 342.432 h / 24 is 14.268, and 12.32 y x 365.2422 is about 4499.78. The
// conversions check out by hand: 250 uCi x 37 is 9250 kBq, 1 mCi is 37 MBq, and 600 DPM / 60 is 10
// Bq. The converted unit is printed as the user spelled it, so "bq" stays "bq".
INSTANTIATE_TEST_SUITE_P(
    Names, CalcLaw,
    ::testing::Values(
        LawCase{"TableName", with({"--isotope", "P-32"}, TenMci), HalfOf10},
        LawCase{"Glued", with({"--isotope", "P32"}, TenMci), HalfOf10},
        LawCase{"MassFirst", with({"--isotope", "32P"}, TenMci), HalfOf10},
        LawCase{"MassFirstHyphen", with({"--isotope", "32-P"}, TenMci), HalfOf10},
        LawCase{"LowerCase", with({"--isotope", "p-32"}, TenMci), HalfOf10},
        LawCase{"ElementName", with({"--isotope", "Phosphorus-32"}, TenMci), HalfOf10},
        LawCase{"ElementNameAndBlank", with({"--isotope", "phosphorus 32"}, TenMci), HalfOf10},
        LawCase{"TypedHalfLife", with({"--half-life", "14.268d"}, TenMci), HalfOf10},
        LawCase{"TypedHalfLifeInHours", with({"--half-life", "342.432h"}, TenMci), HalfOf10},
        LawCase{"ScreensKey",
                {"--isotope", "P", "--activity", "10", "--unit", "mCi", "--days", "14.3"},
                R"({"half_life_days":14.3,"activity":10,"unit":"mCi","decay_days":14.3,"remaining":5.000345,)"
                R"("remaining_text":"5.000345","law":"screens"})"},
        LawCase{"ScreensKeyByTheExactLaw",
                {"--isotope", "P", "--activity", "10", "--days", "14.3", "--law", "exact"},
                R"({"half_life_days":14.3,"activity":10,"unit":"","decay_days":14.3,"remaining":5,)"
                R"("remaining_text":null,"law":"exact"})"},
        LawCase{"NuclideByTheScreensLaw", with({"--isotope", "P-32", "--law=screens"}, TenMci),
                R"({"half_life_days":14.268,"activity":10,"unit":"mCi","decay_days":14.268,"remaining":5.000345,)"
                R"("remaining_text":"5.000345","law":"screens"})"},
        LawCase{"Metastable",
                {"--isotope", "99mTc", "--activity", "1", "--days", ".25028", "--law", "exact"},
                R"({"half_life_days":0.25027916666666666,"activity":1,"unit":"","decay_days":0.25028,)"
                R"("remaining":0.49999884604461564,"remaining_text":null,"law":"exact"})"},
        LawCase{"DayZeroIsTheActivity",
                {"--isotope", "I-125", "--activity", "250", "--unit", "uCi", "--days", "0", "--to-unit", "kBq"},
                R"({"half_life_days":59.407,"activity":250,"unit":"uCi","decay_days":0,"remaining":250,)"
                R"("remaining_text":null,"law":"exact","converted":9250,"converted_unit":"kBq"})"},
        LawCase{"MillicurieToMegabecquerel",
                {"--isotope", "Cr-51", "--activity", "1", "--unit", "mCi", "--days", "0", "--to-unit", "MBq"},
                R"({"half_life_days":27.704,"activity":1,"unit":"mCi","decay_days":0,"remaining":1,)"
                R"("remaining_text":null,"law":"exact","converted":37,"converted_unit":"MBq"})"},
        LawCase{"DisintegrationsToBecquerel",
                {"--half-life", "12.32y", "--activity", "600", "--unit", "DPM", "--days", "0", "--to-unit", "bq"},
                R"({"half_life_days":4499.783904000001,"activity":600,"unit":"DPM","decay_days":0,"remaining":600,)"
                R"("remaining_text":null,"law":"exact","converted":10,"converted_unit":"bq"})"}),
    caseName);

// A command line that is well formed but whose calculation has no answer.
struct NoResultCase {
    const char* name;
    Args arguments;
    std::string message;
};

void PrintTo(const NoResultCase& c, std::ostream* out) { *out << c.name; }

class CalcNoResult : public ::testing::TestWithParam<NoResultCase> {};

// Status 1 and no pointer to the help, because the command line itself was right and reading the
// help would not mend it. As with usage errors, nothing may reach standard output.
TEST_P(CalcNoResult, IsAFailureWithoutOutputThatSaysWhy) {
    const NoResultCase& c = GetParam();
    const CalcRun run = calc(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "nuclivo calc: " + c.message + "\n");
}

// In the overflow case 100 days back are about seven half-lives, a factor of about 127, which
// takes 1E38 past the single-precision limit of about 3.4E38. The message names the day, which in
// a table tells the row.
INSTANTIATE_TEST_SUITE_P(
    Reasons, CalcNoResult,
    ::testing::Values(
        NoResultCase{
            "NoActivity", {"--isotope", "p", "--activity", "0", "--days", "1"}, "no result: the activity is 0"},
        NoResultCase{
            "NoHalfLife", {"--half-life", "0", "--activity", "5", "--days", "1"}, "no result: the half-life is 0"},
        NoResultCase{"Overflow",
                     {"--isotope", "p", "--activity", "1E38", "--days=-100"},
                     "no result: the decay law leaves the single-precision range (overflow) at day -100"}),
    caseName);

// The days of each table row, and the remaining activity the row shows,
// which is the single calculation's for that day.
std::vector<std::string> rowDays(const Args& arguments) {
    // CSV is asked for because its columns can be picked by number.
    const CalcRun run = calc(with(arguments, {"--format", "csv"}));
    // An EXPECT and not an ASSERT: GoogleTest's fatal checks return without a value and so do not
    // compile in a function that returns one.
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> days;
    const auto records = csvRecords(run.output);
    // Starts at 1 to pass over the header record.
    for (std::size_t row = 1; row < records.size(); ++row) {
        days.push_back(records[row][3]);
        // The day's printed text is fed back as the period, so this also proves that the text
        // names the same single value the table used. The day is joined by an equals sign because
        // it can be negative. Isotope and activity are written out here, so the function suits
        // just those tables built on P without a unit or another law.
        const CalcRun single =
            calc({"--isotope", "p", "--activity", "100", "--days=" + records[row][3], "--format", "csv"});
        // Compares the whole record, half-life, unit and law included, and names the day when it
        // differs.
        EXPECT_EQ(csvRecords(single.output)[1], records[row]) << "day " << records[row][3];
    }
    return days;
}

// The first row is day 0 and the last is the period itself, whether or not the steps meet it. Each
// day is the row's number times the step, not a running sum, so rounding does not pile up.
TEST(CalcTable, RunsFromDayZeroByStepsAndEndsAtThePeriod) {
    using Days = std::vector<std::string>;
    // Four steps reach 28, and a shorter last one closes the table at 30.
    EXPECT_EQ(rowDays(with(P, {"--days", "30", "--every", "7"})), (Days{"0", "7", "14", "21", "28", "30"}));
    // The period is a whole number of steps here, so day 28 must appear once, not once as a step
    // and again as the end.
    EXPECT_EQ(rowDays(with(P, {"--days", "28", "--every", "7"})), (Days{"0", "7", "14", "21", "28"}));
    // The step is given without a sign and follows the period's: for -10 the days go down by 3,
    // and the end is again a row of its own.
    EXPECT_EQ(rowDays(with(P, {"--days=-10", "--every", "3"})), (Days{"0", "-3", "-6", "-9", "-10"}));
    // A step longer than the period leaves just the two ends.
    EXPECT_EQ(rowDays(with(P, {"--days", ".5", "--every", "7"})), (Days{"0", "0.5"}));
    // Each day the product rounded to single: 9 x .1 is not the single value of .9.
    EXPECT_EQ(rowDays(with(P, {"--days", "1", "--every", ".1"})),
              (Days{"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.90000004", "1"}));
    // The exact law's days are doubles.
    const CalcRun exact =
        calc({"--isotope", "P-32", "--activity", "1", "--days", "1", "--every", ".1", "--format", "csv"});
    // Record 10 is the ninth step, since the header is record 0 and day 0 is record 1. In double
    // precision 9 x .1 prints as 0.9, where the single-precision table above has 0.90000004.
    EXPECT_EQ(csvRecords(exact.output)[10][3], "0.9");
}

TEST(CalcTable, TextAndJsonHaveALineAndAnObjectARow) {
    const Args table = with(P, {"--unit", "mCi", "--days", "14.3", "--every", "7"});
    // The two heading lines and the law appear once, and between them stands one line for each
    // day. The last step is short, from 14 to 14.3, and its result equals that of the single
    // calculation.
    EXPECT_EQ(calc(table).output,
              "Half-life 14.3    Original 100 mCi   Decay time 14.3 days\n"
              "Starting activity 100 mCi\n"
              "Decay time 0 days   Activity remaining 100 mCi\n"
              "Decay time 7 days   Activity remaining 71.22907 mCi\n"
              "Decay time 14 days   Activity remaining 50.73582 mCi\n"
              "Decay time 14.3 days   Activity remaining 50.00345 mCi\n"
              "Law screens\n");
    const auto json = nlohmann::json::parse(calc(with(table, {"--format", "json"})).output);
    // Days 0, 7, 14 and 14.3 make four rows. This has to be an ASSERT: the lines below index up to
    // row 3, and reading past the end of a constant JSON array is undefined.
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(json[0]["remaining_text"], "100");
    // The screens law gives 100.00001 at day 0, which needs eight digits; the seven of the screens
    // text round it to "100". The two members therefore differ in this row, and neither may be
    // filled from the other.
    EXPECT_EQ(json[0]["remaining"].get<double>(), 100.00001) << "the law's value at day 0";
    EXPECT_EQ(json[3]["decay_days"].get<double>(), 14.3);
    EXPECT_EQ(json[3]["remaining"].get<double>(), 50.00345);
}

TEST(CalcTable, IsCheckedBeforeAnyCalculation) {
    // Two things are wrong at once: the activity of 0 alone would end with status 1, the step of 0
    // with status 2. Getting 2 shows that the step is checked first.
    const CalcRun run = calc({"--isotope", "p", "--activity", "0", "--days", "1", "--every", "0"});
    EXPECT_EQ(run.status, 2) << "a usage error, not the activity's missing result";
}

// Day 0 has a result, but 5000 days back are about 350 half-lives, far beyond single precision.
// The output must be empty even so: the good first row may not be printed before the later ones
// are known to work.
TEST(CalcTable, ARowWithoutAResultFailsTheTable) {
    const CalcRun run = calc({"--isotope", "p", "--activity", "100", "--days=-10000", "--every", "5000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("no result"), std::string::npos);
}

}  // namespace

namespace {

// When an activity may be released: the days to a level or after N
// half-lives, and from a start date the first whole day after them.
TEST(CalcRelease, GivesTheDaysAndTheDateOfTheLevelOrOfTheHalfLives) {
    // CSV is part of the shared arguments since the checks below pick columns. The nuclide brings
    // the exact law, hence the full double digits in the expected days.
    const Args p32{"--isotope", "P-32", "--activity", "10", "--unit", "mCi", "--format", "csv"};
    // Runs one request and returns the last two columns of its record, the days until release and
    // the date. They are counted from the end, so columns added before them do no harm; the header
    // check makes sure that the date is still the last.
    const auto release = [&](const Args& more) {
        const CalcRun run = calc(with(p32, more));
        EXPECT_EQ(run.status, 0) << run.errors;
        const auto records = csvRecords(run.output);
        EXPECT_EQ(records[0].back(), "release_date");
        return std::vector<std::string>(records[1].end() - 2, records[1].end());
    };
    // 14.268 log2(10 / 0.1) is 94.79 days: released on day 95.
    EXPECT_EQ(release({"--until", "0.1", "--from", "2026-01-01", "--to", "2026-01-02"}),
              (std::vector<std::string>{"94.79454011570577", "2026-04-06"}));
    // The level may carry a unit of its own: 3.7 MBq is 0.1 mCi, so the answer is the same as
    // above. The dates are typed in another form, but the release date is still written year
    // first.
    EXPECT_EQ(release({"--until=3.7 MBq", "--from", "01/01/2026", "--to", "01/02/2026"}),
              (std::vector<std::string>{"94.79454011570577", "2026-04-06"}));
    // Without a number --hold means ten half-lives: 10 x 14.268 is 142.68 days. That rounds up to
    // 143 whole days, and 143 days after January 1 is May 24.
    EXPECT_EQ(release({"--hold", "--from", "2026-01-01", "--to", "2026-01-02"}),
              (std::vector<std::string>{"142.68", "2026-05-24"}));
    // Seven half-lives are 99.876 days. With a period in days there is no start date to count
    // from, so the date column is there but empty.
    EXPECT_EQ(release({"--hold", "7", "--days", "1"}), (std::vector<std::string>{"99.876", ""}));
    // No period: the release day is the period, and the level what remains.
    const CalcRun alone = calc(with(p32, {"--until", "0.1"}));
    // Column 4 is the remaining activity. A small tolerance is allowed because the release time is
    // itself rounded to a double, and decaying by it need not land on 0.1 to the last bit.
    EXPECT_NEAR(std::stod(csvRecords(alone.output)[1][4]), 0.1, 1e-15) << alone.output;
    const CalcRun unknown = calc(with(p32, {"--until", "3 vials", "--days", "1"}));
    EXPECT_EQ(unknown.status, 1);
    // An unknown unit in the level ends with status 1 and without the pointer to the help, unlike
    // the unknown --to-unit among the usage errors.
    EXPECT_EQ(unknown.errors, "nuclivo calc: --until: 'vials' is no activity unit calc knows\n");
}

TEST(CalcConventions, VersionFromAloneAndAnInventoryOnStandardInput) {
    const CalcRun version = calc({"--version"});
    EXPECT_EQ(version.status, 0);
    // A search from the end that may start no later than position 0 is a test for the beginning of
    // the text. The version number after it is left open.
    EXPECT_EQ(version.output.rfind("nuclivo calc ", 0), 0u) << version.output;
    // --from alone runs to today, as --on does.
    const CalcRun fromAlone = calc({"--isotope", "P-32", "--activity", "1", "--from", "2020-01-01", "--format", "csv"});
    EXPECT_EQ(fromAlone.status, 0) << fromAlone.errors;
    // The number of days grows with the clock of the machine, so a lower bound is checked instead
    // of a value.
    EXPECT_GT(std::stod(csvRecords(fromAlone.output)[1][3]), 2000);
    const TempDirectory dir;
    // Two runs in one shell script, each fed its inventory through a pipe. The first sends its
    // errors to standard output, so the text caught holds the refusal first and the JSON of the
    // second run after it.
    const CalcRun piped = runCalcScript(dir.path,
                                        "printf 'isotope,activity,date\\nI-131,8,2024-01-01\\n' |"
                                        " \"$NUCLIVO\" calc --inventory - --on 2024-01-09.0 2>&1;"
                                        " printf 'isotope,activity,date\\nI-131,8,2024-01-01\\n' |"
                                        " \"$NUCLIVO\" calc --inventory - --on 2024-01-09 --format json");
    // Compares the first line alone; what follows it belongs to the rest of the refusal and to the
    // second run. The date is refused for its ".0": a day with a fraction is not taken.
    EXPECT_EQ(piped.output.substr(0, piped.output.find('\n')),
              "nuclivo calc: --on: '2024-01-09.0' is no date (MMDDYY, YYYY-MM-DD or MM/DD/YYYY)");
    // The JSON array begins at the first bracket, as the refusal before it has none.
    const auto json = nlohmann::json::parse(piped.output.substr(piped.output.find('[')));
    // Eight days lie between the two dates, just under one half-life of 8.0252 days, so a little
    // more than 4 of the 8 remains. The comparison is exact, so the program has to arrive at the
    // very same double.
    EXPECT_EQ(json[0]["remaining"].get<double>(), 8 * std::exp2(-8 / 8.0252));
}

}  // namespace

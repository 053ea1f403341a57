// Inventories: columns found by name, rows decayed in order, a row that
// cannot be read kept in its place with its problem, and rows written as
// they are read.
#include "calc/inventory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "calc/dates.h"
#include "core/calendar.h"
#include "core/numbertext.h"
#include "tests/calc/runcalc.h"
#include "tests/support/casename.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

#include <nlohmann/json.hpp>

namespace {

using Records = std::vector<std::vector<std::string>>;

// What one run of decayInventory gives, in the shape of a run of the binary. The status is -1
// until the run has set it.
struct InventoryOutput {
    int status = -1;
    std::string output, errors;
};

// Runs an inventory within the test: the text is the source and no file is read, and "stock.csv"
// is just the name that messages carry. Without a date (`on` is nullptr) the run has none, and the
// rows decay to today. A text that readDate refuses would give the same empty date, so `on` must
// be a valid one.
InventoryOutput decay(const std::string& csv, const char* on, OutputFormat format = OutputFormat::Csv) {
    std::ostringstream out, errors;
    const InventoryRun run{"stock.csv", on ? readDate(on) : std::nullopt, format};
    InventoryOutput result;
    result.status = decayInventory(textSource(csv), run, out, errors);
    result.output = out.str();
    result.errors = errors.str();
    return result;
}

// Columns in another order and case than the program names them, one it
// does not know, and rows good and bad.
const std::string Stock =
    "Tube,ISOTOPE,half_life_days, Activity ,Unit,Reference_Date,Note\n"
    "A1,P,,100,mCi,2024-01-01,\"fridge 2, shelf \"\"B\"\"\"\n"  // line 2
    "A2,,8.02,1E3,uCi,2023-12-25,\n"
    "A3,P,,,mCi,2024-01-01,no activity\n"
    "A4,P,,12abc,mCi,2024-01-01,\n"  // line 5
    "A5,Q,,5,mCi,2024-01-01,\n"
    "A6,P,,5,mCi,010124,\n"
    "A7,P,,100\n"
    "A8,s,,37,\"MBq, corrected\",2024-01-08,\"two\nlines\"\n"  // lines 9 and 10
    "\n"
    "A9,P,14.3,1,mCi,2024-01-01,\n"  // line 12
    "A10,p,,-2,mCi,2024-01-01,\n"
    "A11,,0,2,mCi,2024-01-01,\n";

// Each of these two texts is expected twice, in the error column of its row and, after the file
// and line, among the messages.
const std::string UnknownQ =
    "isotope: 'Q' is no isotope: H, P, S, C, I or a nuclide of the table (nuclivo calc --list-nuclides)";
const std::string TypedAgainstIso =
    "reference_date: '010124' is MMDDYY (the screens' calendar) and the date to decay to Gregorian: the one is not "
    "counted against the other";

TEST(Inventory, KeepsEveryRowInItsPlaceAndNamesWhatIsWrong) {
    const InventoryOutput result = decay(Stock, "2024-01-15");
    EXPECT_EQ(result.status, 1);
    // The seven columns come back as they were written, " Activity " with its blanks, and six are
    // added. A row with a problem has the added columns empty but for the error. A7 has four
    // fields and is filled up to seven, so that its error still stands under "error". The blank
    // line gives no row. A2 has a half-life of its own and so decays by the exact law, 1000 x
    // 2^(-21/8.02), which has no remaining_text.
    const Records expected{
        {"Tube", "ISOTOPE", "half_life_days", " Activity ", "Unit", "Reference_Date", "Note", "decayed_to",
         "decay_days", "remaining", "remaining_text", "law", "error"},
        {"A1", "P", "", "100", "mCi", "2024-01-01", "fridge 2, shelf \"B\"", "2024-01-15", "14", "50.73582", "50.73582",
         "screens", ""},
        {"A2", "", "8.02", "1E3", "uCi", "2023-12-25", "", "2024-01-15", "21", "162.84215620525228", "", "exact", ""},
        {"A3", "P", "", "", "mCi", "2024-01-01", "no activity", "", "", "", "", "", "activity is missing"},
        {"A4", "P", "", "12abc", "mCi", "2024-01-01", "", "", "", "", "", "", "activity: '12abc' is not a number"},
        {"A5", "Q", "", "5", "mCi", "2024-01-01", "", "", "", "", "", "", UnknownQ},
        {"A6", "P", "", "5", "mCi", "010124", "", "", "", "", "", "", TypedAgainstIso},
        {"A7", "P", "", "100", "", "", "", "", "", "", "", "", "4 fields where the header has 7"},
        {"A8", "s", "", "37", "MBq, corrected", "2024-01-08", "two\nlines", "2024-01-15", "7", "35.002106", "35.00211",
         "screens", ""},
        // Both: the half-life, by the exact law.
        {"A9", "P", "14.3", "1", "mCi", "2024-01-01", "", "2024-01-15", "14", "0.5073238959613864", "", "exact", ""},
        {"A10", "p", "", "-2", "mCi", "2024-01-01", "", "", "", "", "", "",
         "activity: '-2': an activity cannot be negative"},
        {"A11", "", "0", "2", "mCi", "2024-01-01", "", "", "", "", "", "", "no result: the half-life is 0"}};
    EXPECT_EQ(csvRecords(result.output), expected);
    EXPECT_EQ(result.errors,
              "nuclivo calc: stock.csv line 4: activity is missing\n"
              "nuclivo calc: stock.csv line 5: activity: '12abc' is not a number\n"
              "nuclivo calc: stock.csv line 6: " +
                  UnknownQ + "\n" + "nuclivo calc: stock.csv line 7: " + TypedAgainstIso + "\n" +
                  "nuclivo calc: stock.csv line 8: 4 fields where the header has 7\n"
                  "nuclivo calc: stock.csv line 13: activity: '-2': an activity cannot be negative\n"
                  "nuclivo calc: stock.csv line 14: no result: the half-life is 0\n");
}

TEST(Inventory, WritesRecordsEndedByCarriageReturnLineFeedQuotedWhereNeeded) {
    // The unit is read as a "b" and must be quoted with its quotes doubled again when it is
    // written. The input ends its lines with a line feed alone, the output does not take that
    // over.
    const InventoryOutput result =
        decay("activity,isotope,reference_date,unit\n5,I,2024-01-01,\"a \"\"b\"\"\"\n", "2024-03-01");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    // The 60 days are 31 of January and 29 of February. Here remaining has more digits than
    // remaining_text: 2.5001729 against 2.500173.
    EXPECT_EQ(result.output,
              "activity,isotope,reference_date,unit,decayed_to,decay_days,remaining,remaining_text,law,error\r\n"
              "5,I,2024-01-01,\"a \"\"b\"\"\",2024-03-01,60,2.5001729,2.500173,screens,\r\n");
}

// With no date given, a row in MMDDYY is decayed to today in MMDDYY and an ISO row to today in
// ISO, so neither is refused for the other's form as it would be with one fixed date.
TEST(Inventory, DecaysEachRowToTodayInItsOwnDateForm) {
    const InventoryOutput result = decay("isotope,activity,reference_date\nH,1,2024-01-01\nH,1,010124\n", nullptr);
    ASSERT_EQ(result.status, 0) << result.errors;
    const Records records = csvRecords(result.output);
    ASSERT_EQ(records.size(), 3u);
    const auto isoStart = readDate("2024-01-01"), typedStart = readDate("010124");
    EXPECT_EQ(records[1][3], dateText(today(DateForm::Iso)));
    EXPECT_EQ(records[2][3], dateText(today(DateForm::Typed)));
    // What is expected depends on the day the test runs, so it is worked out here, each row by the
    // count of its own form: the screens' count for the typed row can differ from the Gregorian
    // one.
    EXPECT_EQ(records[1][4], exactNumber(daysFromTo(*isoStart, today(DateForm::Iso))));
    EXPECT_EQ(records[2][4], exactNumber(daysBetween(typedStart->typed, today(DateForm::Typed).typed)));
}

TEST(Inventory, WritesJsonObjectsWithTheColumnsAsTextsAndTheNumbersReadAsNumbers) {
    const InventoryOutput result =
        decay("Tube,isotope,activity,reference_date\nA1,P,100,2024-01-01\nA2,P,x,2024-01-01\n", "2024-01-15",
              OutputFormat::Json);
    EXPECT_EQ(result.status, 1);
    const auto json = nlohmann::json::parse(result.output);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["Tube"], "A1");
    EXPECT_EQ(json[0]["activity"], 100);
    EXPECT_EQ(json[0]["decayed_to"], "2024-01-15");
    EXPECT_EQ(json[0]["decay_days"], 14);
    EXPECT_EQ(json[0]["remaining"].get<double>(), 50.73582);
    EXPECT_EQ(json[0]["remaining_text"], "50.73582");
    EXPECT_EQ(json[0]["law"], "screens");
    // No error is null in JSON, where the CSV has an empty field.
    EXPECT_TRUE(json[0]["error"].is_null());
    EXPECT_EQ(json[1]["activity"], "x") << "a field not read as a number stays a text";
    EXPECT_TRUE(json[1]["remaining"].is_null());
    EXPECT_EQ(json[1]["error"], "activity: 'x' is not a number");
    // A header without rows is a valid inventory and still gives a whole array.
    EXPECT_EQ(decay("isotope,activity,reference_date\n", "2024-01-15", OutputFormat::Json).output, "[]\n");
}

struct HeaderCase {
    const char* name;
    std::string csv;
    std::string message;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class InventoryHeader : public ::testing::TestWithParam<HeaderCase> {};

// The output must stay empty, without even a header: nothing is written before the header has been
// found usable.
TEST_P(InventoryHeader, ThatCannotBeUsedStopsTheFile) {
    const HeaderCase& c = GetParam();
    const InventoryOutput result = decay(c.csv, "2024-01-15");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "nuclivo calc: stock.csv" + c.message + "\n");
}

// An isotope or a half-life column is enough, so NoHalfLife lacks both. Activity and activity are
// one name, as case does not count, and a column named twice would leave open which is meant.
INSTANTIATE_TEST_SUITE_P(Headers, InventoryHeader,
                         ::testing::Values(HeaderCase{"Empty", "", ": no header line"},
                                           HeaderCase{"NoActivity", "isotope,reference_date\nP,2024-01-01\n",
                                                      " line 1: the header has no activity column"},
                                           HeaderCase{"NoHalfLife", "activity,reference_date\n",
                                                      " line 1: the header has no isotope or half_life_days column"},
                                           HeaderCase{"NoDate", "isotope,activity\n",
                                                      " line 1: the header has no reference_date column"},
                                           HeaderCase{"TwoActivities", "isotope,Activity,activity,reference_date\n",
                                                      " line 1: the header names activity twice"},
                                           HeaderCase{"Malformed", "\"isotope\"x,activity,reference_date\n",
                                                      " line 1: text after the closing quote of field 1"}),
                         caseName);

TEST(Inventory, ByteOrderMarkIsNotPartOfTheFirstName) {
    // The three bytes of the mark stand before the first name. Left in place they would make it a
    // name other than isotope, and the header would lack that column. In the literal the last
    // escape ends at the i, which is no hexadecimal digit.
    const InventoryOutput result =
        decay("\xEF\xBB\xBFisotope,activity,reference_date\nP,100,2024-01-01\n", "2024-01-15");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(csvRecords(result.output)[0][0], "isotope");
}

TEST(Inventory, ReadsAQuotedHeaderAfterAByteOrderMarkAndOldMacLineEnds) {
    // In the first text the quote comes right after the mark and must still open a quoted field.
    // In the second a carriage return alone ends each line. Both must give the same records,
    // without a trace of the mark, the quotes or the line ends.
    for (const std::string csv : {"\xEF\xBB\xBF\"isotope\",\"activity\",\"reference_date\"\r\nP,100,2024-01-01\r\n",
                                  "isotope,activity,reference_date\rP,100,2024-01-01\r"}) {
        const InventoryOutput result = decay(csv, "2024-01-15");
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(csvRecords(result.output),
                  (Records{{"isotope", "activity", "reference_date", "decayed_to", "decay_days", "remaining",
                            "remaining_text", "law", "error"},
                           {"P", "100", "2024-01-01", "2024-01-15", "14", "50.73582", "50.73582", "screens", ""}}));
    }
}

TEST(Inventory, KeepsEveryColumnUnderANameOfItsOwn) {
    const std::string csv =
        "Note,remaining,isotope,note,error,Note,Note_2,activity,reference_date,decay_days\n"
        "a,b,P,c,d,e,f,100,2024-01-01,g\n";
    // A name already taken gets _2. The six added columns keep theirs, so the file's remaining,
    // error and decay_days give way. The second Note becomes Note_2, and the file's own Note_2,
    // finding that taken, becomes Note_2_2. Case counts here: note is not Note.
    const std::vector<std::string> names{"Note",   "remaining_2", "isotope",  "note",           "error_2",
                                         "Note_2", "Note_2_2",    "activity", "reference_date", "decay_days_2"};
    const std::vector<std::string> values{"a", "b", "P", "c", "d", "e", "f", "100", "2024-01-01", "g"};
    const Records records = csvRecords(decay(csv, "2024-01-15").output);
    ASSERT_EQ(records.size(), 2u);
    std::vector<std::string> header = names, row = values;
    header.insert(header.end(), {"decayed_to", "decay_days", "remaining", "remaining_text", "law", "error"});
    row.insert(row.end(), {"2024-01-15", "14", "50.73582", "50.73582", "screens", ""});
    EXPECT_EQ(records[0], header);
    EXPECT_EQ(records[1], row);
    // An ordered_json keeps the keys as they come in the text; the plain json type sorts them, and
    // their order could not be compared.
    const auto json = nlohmann::ordered_json::parse(decay(csv, "2024-01-15", OutputFormat::Json).output);
    ASSERT_EQ(json.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, header);
    for (std::size_t column = 0; column < names.size(); ++column) {
        // The activity is the one column of the file that was read as a number here; the others
        // stay texts.
        if (names[column] == "activity") {
            EXPECT_EQ(json[0]["activity"], 100) << "read as a number";
        } else {
            EXPECT_EQ(json[0][names[column]], values[column]);
        }
    }
    // The plain name belongs to the days worked out; the file's own "g" stands under decay_days_2.
    EXPECT_EQ(json[0]["decay_days"], 14);
    EXPECT_TRUE(json[0]["error"].is_null());
}

TEST(Inventory, WritesAWideRowOfJsonWhole) {
    // Wide enough that a key looked up among those before it would take
    // seconds (200,000 columns took a minute); written key by key it takes
    // a few milliseconds.
    constexpr int Width = 20000;
    // At two bytes a column, the header and the row take about 40,000 bytes each, below the 65536
    // that a record may have. A much larger Width would test that limit instead.
    std::string header = "isotope,activity,reference_date", row = "P,100,2024-01-01";
    for (int column = 0; column < Width; ++column) {
        header += ",c";  // one name throughout: c, c_2, c_3, ...
        row += "," + std::to_string(column % 10);
    }
    const auto json = nlohmann::json::parse(decay(header + "\n" + row + "\n", "2024-01-15", OutputFormat::Json).output);
    ASSERT_EQ(json.size(), 1u);
    // The three named columns and the six added ones beside the Width repeated ones. A parsed
    // object holds a key once, so a name given twice would make the size too small.
    EXPECT_EQ(json[0].size(), static_cast<std::size_t>(Width + 3 + 6));
    EXPECT_EQ(json[0]["c"], "0");
    EXPECT_EQ(json[0]["c_2"], "1");
    // Column k, counted from 0, is named c_(k + 1) and holds the last digit of k: c_12 is column
    // 11 and holds 1, and the last one, column 19999, holds 9.
    EXPECT_EQ(json[0]["c_12"], "1");
    EXPECT_EQ(json[0]["c_" + std::to_string(Width)], "9");
    EXPECT_EQ(json[0]["remaining"].get<double>(), 50.73582);
}

// The run's date is MMDDYY, so the last row can be counted against it and is the only good one.
// The others fail as texts, before the forms are compared: a month of one digit is refused, and so
// is a year of two digits between slashes.
TEST(Inventory, RefusesDatesThatAreNotSixDigitsIsoOrUs) {
    const InventoryOutput result = decay(
        "isotope,activity,reference_date\nP,1,abcdef\nP,1,1/1/24\nP,1,2024-1-1\nP,1,01/01/24\nP,1,010124\n", "010224");
    EXPECT_EQ(result.status, 1);
    const std::string forms = " is no date (MMDDYY, YYYY-MM-DD or MM/DD/YYYY)\n";
    EXPECT_EQ(result.errors, "nuclivo calc: stock.csv line 2: reference_date: 'abcdef'" + forms +
                                 "nuclivo calc: stock.csv line 3: reference_date: '1/1/24'" + forms +
                                 "nuclivo calc: stock.csv line 4: reference_date: '2024-1-1'" + forms +
                                 "nuclivo calc: stock.csv line 5: reference_date: '01/01/24'" + forms);
    // The fifth row, 010124, decays over the one day to 010224; index 4 is decay_days, after the
    // three columns of the file and decayed_to.
    EXPECT_EQ(csvRecords(result.output)[5][4], "1");
}

TEST(Inventory, ReadsALabsInventory) {
    // Headers as people write them, US dates against an ISO one, names in any spelling.
    const std::string csv =
        "Radionuclide,Activity (mCi),Reference Date,half-life\n"
        "P-32,10,01/01/2024,\n"
        "32p,10,2024-01-01,\n"
        "phosphorus 32,10,12/18/2023,\n"
        "Tc-99m,10,01/15/2024,6.0067h\n"
        "H,10,2024-01-15,\n"
        "Sm-153,10,01/15/2024,\n";
    std::ostringstream out, errors;
    // The last value is the unit that each row is also to be given in.
    const InventoryRun run{"stock.csv", readDate("2024-01-15"), OutputFormat::Json, nullptr, std::nullopt, "MBq"};
    EXPECT_EQ(decayInventory(textSource(csv), run, out, errors), 1);
    EXPECT_EQ(errors.str(),
              "nuclivo calc: stock.csv line 7: isotope: 'Sm-153' is no isotope: H, P, S, C, I or a "
              "nuclide of the table (nuclivo calc --list-nuclides)\n");
    const auto json = nlohmann::json::parse(out.str());
    ASSERT_EQ(json.size(), 6u);
    // P-32 is a nuclide of the table and decays by its half-life of 14.268 days, so the 14 days
    // leave about 5.07 of 10. The expected value is worked out in doubles and compared exactly,
    // without a tolerance.
    EXPECT_EQ(json[0]["remaining"].get<double>(), 10 * std::exp2(-14 / 14.268));
    // 32p is the same nuclide and 2024-01-01 the same day as 01/01/2024, so both rows must agree
    // to the last digit.
    EXPECT_EQ(json[1]["remaining"], json[0]["remaining"]);
    // From 18 December to 15 January: 13 days to the end of the year and 15 after it.
    EXPECT_EQ(json[2]["decay_days"], 28);
    EXPECT_EQ(json[2]["remaining"].get<double>(), 10 * std::exp2(-28 / 14.268));
    // The reference date is the day decayed to, so nothing has decayed yet even with a half-life
    // of six hours.
    EXPECT_EQ(json[3]["remaining"], 10);
    EXPECT_EQ(json[3]["Radionuclide"], "Tc-99m");
    EXPECT_EQ(json[3]["half-life"], "6.0067h") << "a half-life with its unit stays a text";
    EXPECT_EQ(json[4]["law"], "screens");
    EXPECT_EQ(json[4]["remaining"], 10) << "day 0 of a key by the screens' law";
    // Stops before the sixth row, Sm-153, which was refused and has no result.
    for (std::size_t row = 0; row < 5; ++row) {
        EXPECT_EQ(json[row]["Activity (mCi)"], 10);
        EXPECT_EQ(json[row]["decayed_to"], "2024-01-15");
        // No unit column: the header's unit is the rows'.
        EXPECT_EQ(json[row]["converted"].get<double>(), json[row]["remaining"].get<double>() * 37) << row;
        EXPECT_EQ(json[row]["converted_unit"], "MBq");
    }
}

TEST(Inventory, GivesEachRowItsReleaseFromItsReferenceDate) {
    // The rule asks for ten half-lives, counted from each row's reference date and not from the
    // day it is decayed to.
    std::ostringstream out, errors;
    const InventoryRun run{"stock.csv", readDate("2024-01-15"), OutputFormat::Csv, nullptr, std::nullopt,
                           "",          ReleaseRule{true, 10}};
    EXPECT_EQ(decayInventory(textSource("isotope,activity,reference_date\nI-131,8,2024-01-01\nP,8,010124\n"), run, out,
                             errors),
              1)
        << "the MMDDYY row against an ISO date";
    const Records records = csvRecords(out.str());
    // The two release columns come before the error, which stays the last column whatever a run
    // adds.
    EXPECT_EQ(records[0], (std::vector<std::string>{"isotope", "activity", "reference_date", "decayed_to", "decay_days",
                                                    "remaining", "remaining_text", "law", "release_days",
                                                    "release_date", "error"}));
    // 10 x 8.0252 days is 80.252: the 81st day after 1 January.
    EXPECT_EQ(std::vector<std::string>(records[1].end() - 3, records[1].end()),
              (std::vector<std::string>{"80.252", "2024-03-22", ""}));
    // The refused row has no release but still fills every column.
    EXPECT_EQ(records[2].size(), records[0].size());
}

// Rows near the longest record, as they are and quoted anew, beside short
// ones and among a run's every column: each is written whole, and the block
// they are gathered in grows for them.
TEST(Inventory, WritesRowsLongerThanItsBlockWhole) {
    // The second text is 30002 quotes in a row. In the file it follows "a ", and a quote inside a
    // field that did not begin with one is plain text, so it is read as it stands. Written, the
    // field must be quoted and each quote doubled: 2 + 60004 and the outer two make 60008 bytes,
    // about twice what was read.
    const std::string plain(60000, 'n'), quoted = "\"" + std::string(30000, '"') + "\"";
    const std::string csv =
        "isotope,activity,unit,reference_date,note\n"
        "P,8,mCi,2024-01-01," +
        plain +
        "\n"
        "P,8,mCi,2024-01-01,a " +
        quoted +
        "\n"
        "P,8,mCi,2024-01-01,short\n"
        "Q,8,mCi,2024-01-01," +
        plain + "\n";
    std::ostringstream out, errors;
    // The exact law is asked for although P is an isotope of the screens, and the unit and the
    // release add their columns, so that the long notes stand among as many columns as a run can
    // give here.
    const InventoryRun run{"stock.csv", readDate("2024-01-15"), OutputFormat::Csv, nullptr, Law::Exact,
                           "MBq",       ReleaseRule{true, 10}};
    EXPECT_EQ(decayInventory(textSource(csv), run, out, errors), 1) << "the unknown isotope";
    const Records records = csvRecords(out.str());
    ASSERT_EQ(records.size(), 5U);
    EXPECT_EQ(records[1][4], plain);
    EXPECT_EQ(records[2][4], "a " + quoted);
    // A short row after two long ones shows that nothing of them is left behind in the block.
    EXPECT_EQ(records[3][4], "short");
    EXPECT_EQ(records[4][4], plain);
    for (std::size_t row = 1; row <= 3; ++row) {
        ASSERT_EQ(records[row].size(), records[0].size()) << row;
        // The file's five columns are at 0 to 4, so decayed_to and decay_days follow at 5 and 6,
        // right after the long note.
        EXPECT_EQ(std::vector<std::string>(records[row].begin() + 5, records[row].begin() + 7),
                  (std::vector<std::string>{"2024-01-15", "14"}))
            << row;
        // The end of the row: the unit converted to, the release and an empty error. Ten
        // half-lives of 14.3 days are 143 days, which lead from 1 January to 23 May 2024.
        EXPECT_EQ(std::vector<std::string>(records[row].end() - 4, records[row].end()),
                  (std::vector<std::string>{"MBq", "143", "2024-05-23", ""}))
            << row;
    }
    // The row of the unknown isotope is as long as the first and must still carry its error at the
    // end.
    EXPECT_NE(records[4].back(), "");
}

TEST(InventorySummary, TotalsByNuclideAndUnitAloneOrInAFileBesideTheRows) {
    const TempDirectory dir;
    writeFile(dir.path + "/stock.csv",
              "isotope,activity,unit,date\nP-32,10,mCi,2024-01-15\n32P,5,mCi,2024-01-15\np,1,mCi,2024-01-15\n"
              "I-131,2,MBq,2024-01-15\nI-131,x,MBq,2024-01-15\n");
    // With --summary alone the totals take the place of the rows. P-32 and 32P are one nuclide and
    // add up to 15, while p, the isotope of the screens, has a total of its own. The row whose
    // activity is x is in no total, so I-131 counts one row, but it still makes the status 1.
    const CalcRun alone = runCalcBinary(dir.path, {"--inventory", "stock.csv", "--on", "2024-01-15", "--summary"});
    EXPECT_EQ(alone.status, 1) << "the row without an activity";
    EXPECT_EQ(alone.output, "nuclide,unit,rows,remaining\r\nP-32,mCi,2,15\r\nP,mCi,1,1\r\nI-131,MBq,1,2\r\n");
    // With a file named, the rows go to the output as usual and the totals to the file. They are
    // added in the unit converted to: 15 mCi are 555 MBq and 1 mCi is 37, and I-131, in MBq
    // already, stays 2.
    const CalcRun beside = runCalcBinary(dir.path, {"--inventory", "stock.csv", "--on", "2024-01-15", "--to-unit",
                                                    "MBq", "--format", "json", "--summary=totals.json"});
    // All five rows, the one with the problem among them.
    EXPECT_EQ(nlohmann::json::parse(beside.output).size(), 5u);
    EXPECT_EQ(readFile(dir.path + "/totals.json"),
              "[\n{\"nuclide\":\"P-32\",\"unit\":\"MBq\",\"rows\":2,\"remaining\":555},\n"
              "{\"nuclide\":\"P\",\"unit\":\"MBq\",\"rows\":1,\"remaining\":37},\n"
              "{\"nuclide\":\"I-131\",\"unit\":\"MBq\",\"rows\":1,\"remaining\":2}\n]\n");
}

// Of the 10001 characters the message shows the first 40, the x and 39 sevens, and then three
// dots, so that one bad field cannot flood the errors.
TEST(Inventory, EchoesALongValueCut) {
    const InventoryOutput result =
        decay("isotope,activity,reference_date\nP,x" + std::string(10000, '7') + ",2024-01-01\n", "2024-01-15");
    EXPECT_EQ(result.errors,
              "nuclivo calc: stock.csv line 2: activity: 'x" + std::string(39, '7') + "...' is not a number\n");
}

TEST(Inventory, AReadFailureEndsTheRowsWithTheLineAndTheReason) {
    std::ostringstream out, errors;
    // Must outlive the source, which holds only a view of it.
    const std::string rows = "isotope,activity,reference_date\nP,100,2024-01-01\nP,200,2024-01-01\n";
    CsvSource source = [text = std::string_view(rows)](char* buffer, std::size_t) mutable -> long {
        // The text is used up: instead of the 0 that would mean its end, the source gives -1 with
        // errno set, as a failed read does. The reason in the message comes from that errno.
        if (text.empty()) {
            errno = EIO;
            return -1;
        }
        const std::size_t line = text.find('\n') + 1;  // a line a read, then the failure
        std::copy_n(text.begin(), line, buffer);
        text.remove_prefix(line);
        return static_cast<long>(line);
    };
    EXPECT_EQ(decayInventory(source, {"stock.csv", readDate("2024-01-15"), OutputFormat::Json}, out, errors), 1);
    // Three lines were read whole, so the failure belongs to the fourth, which never came.
    EXPECT_EQ(errors.str(), "nuclivo calc: stock.csv line 4: Input/output error\n");
    EXPECT_EQ(out.str().find(']'), std::string::npos) << "no array closed as if every row were there";
    // The second row was read before the failure and must not be lost with it.
    EXPECT_NE(out.str().find("\"activity\":200"), std::string::npos) << out.str();
}

// Input that hands out one line a read and notes, before each next line,
// how much output there was.
struct LineByLine {
    std::vector<std::string> lines;
    // The same stream that the run writes to, so its size at a read tells what had been written by
    // then.
    const std::ostringstream& out;
    // Has one entry for each line handed out, taken just before it; the read that finds the end
    // adds none.
    std::vector<std::size_t> outputSizes{};
    std::size_t next = 0;

    CsvSource source() {
        // The function keeps a pointer to this object, which must therefore stay in place for as
        // long as the run reads.
        return [this](char* buffer, std::size_t size) -> long {
            // A read of 0 bytes is the end of the input.
            if (next == lines.size()) return 0;
            outputSizes.push_back(out.str().size());
            const std::string& line = lines[next++];
            EXPECT_LE(line.size(), size);
            std::copy(line.begin(), line.end(), buffer);
            return static_cast<long>(line.size());
        };
    }
};

TEST(Inventory, WritesEachRowBeforeReadingTheNext) {
    std::ostringstream out, errors;
    LineByLine lines{{"isotope,activity,reference_date\n", "P,100,2024-01-01\n", "P,200,2024-01-01\n"}, out};
    EXPECT_EQ(decayInventory(lines.source(), {"stock.csv", readDate("2024-01-15"), OutputFormat::Csv}, out, errors), 0);
    const Records records = csvRecords(out.str());
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(lines.outputSizes.size(), 3u);
    EXPECT_EQ(lines.outputSizes[0], 0u);
    // Entry 1 was noted when only the header had been read, and entry 2 when the second row was
    // asked for. The output can have grown between them only by what the first row gave.
    EXPECT_GT(lines.outputSizes[2], lines.outputSizes[1]) << "the first row was written before the second was read";
}

// The output must equal that of the same text run within the test, whose records another test
// holds in full. The two files that cannot be read are told apart by the system's reason, and
// their messages name no line, since none was read.
TEST(InventoryFile, ThroughTheBinaryGivesStatusMessagesAndRows) {
    const TempDirectory dir;
    writeFile(dir.path + "/stock.csv", Stock);
    const CalcRun run = runCalcBinary(dir.path, {"--inventory", "stock.csv", "--on", "2024-01-15"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, decay(Stock, "2024-01-15").output);
    EXPECT_NE(run.errors.find("nuclivo calc: stock.csv line 8: 4 fields where the header has 7\n"), std::string::npos);
    const CalcRun missing = runCalcBinary(dir.path, {"--inventory", "none.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "nuclivo calc: cannot read none.csv: No such file or directory\n");
    const CalcRun directory = runCalcBinary(dir.path, {"--inventory", "."});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.errors, "nuclivo calc: cannot read .: Is a directory\n");
}

}  // namespace

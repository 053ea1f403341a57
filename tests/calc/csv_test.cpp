// The CSV reader and writer: RFC 4180's quoting rules both ways, line ends
// of either kind, and what a malformed record is said to be.
#include "calc/csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/casename.h"

namespace {

using Fields = std::vector<std::string>;

struct ReadCase {
    const char* name;
    std::string text;
    std::vector<Fields> records;
    std::vector<int> lines;    // where each record begins
    std::string problem = "";  // of the last record
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class CsvReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReading, GivesTheRecordsAndWhereTheyBegin) {
    const ReadCase& c = GetParam();
    std::istringstream in(c.text);
    CsvReader reader{in};
    CsvRecord record;
    std::vector<Fields> records;
    std::vector<int> lines;
    while (readCsvRecord(reader, record)) {
        records.push_back(record.fields);
        lines.push_back(record.line);
        if (records.size() < c.records.size()) {
            EXPECT_EQ(record.problem, "") << "record " << records.size();
        }
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(record.problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvReading,
    ::testing::Values(ReadCase{"LineFeeds", "a,b,c\nd,e,f\n", {{"a", "b", "c"}, {"d", "e", "f"}}, {1, 2}},
                      ReadCase{"CarriageReturnLineFeeds", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
                      ReadCase{"NoLastLineEnd", "a,b\nc", {{"a", "b"}, {"c"}}, {1, 2}},
                      ReadCase{"EmptyFields", "a,,c\n,\n", {{"a", "", "c"}, {"", ""}}, {1, 2}},
                      ReadCase{"BlankLine", "a\n\nb\n", {{"a"}, {""}, {"b"}}, {1, 2, 3}},
                      ReadCase{"QuotedComma", "\"a,b\",c\n", {{"a,b", "c"}}, {1}},
                      ReadCase{"DoubledQuotes", "\"say \"\"hi\"\"\",\"\"\n", {{"say \"hi\"", ""}}, {1}},
                      ReadCase{"QuotedLineFeed", "\"two\nlines\",x\ny\n", {{"two\nlines", "x"}, {"y"}}, {1, 3}},
                      ReadCase{
                          "QuotedLineEndKeptWhole", "\"two\r\nlines\"\r\nz\r\n", {{"two\r\nlines"}, {"z"}}, {1, 3}},
                      ReadCase{"CarriageReturnInsideAField", "a\rb,c\n", {{"a\rb", "c"}}, {1}},
                      ReadCase{"QuoteInsideAnUnquotedField", "5\" vial,x\n", {{"5\" vial", "x"}}, {1}},
                      ReadCase{"TextAfterTheClosingQuote",
                               "ok\n\"ab\"c,d\n",
                               {{"ok"}, {"abc", "d"}},
                               {1, 2},
                               "text after the closing quote of field 1"},
                      ReadCase{"QuoteNeverClosed",
                               "ok\n\"open,\nmore\n",
                               {{"ok"}, {"open,\nmore"}},
                               {1, 2},
                               "a quoted field is not closed"}),
    caseName);

struct WriteCase {
    const char* name;
    std::string field;
    std::string written;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class CsvWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CsvWriting, QuotesOnlyWhatMustBeQuoted) {
    const WriteCase& c = GetParam();
    std::string out;
    appendCsvField(out, c.field);
    EXPECT_EQ(out, c.written);
    // And the reader gives the field back.
    std::istringstream in(out + "\r\n");
    CsvReader reader{in};
    CsvRecord record;
    ASSERT_TRUE(readCsvRecord(reader, record));
    EXPECT_EQ(record.fields, Fields{c.field});
    EXPECT_EQ(record.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvWriting,
                         ::testing::Values(WriteCase{"Plain", "mCi", "mCi"}, WriteCase{"Empty", "", ""},
                                           WriteCase{"Blanks", " 14.3 ", " 14.3 "},
                                           WriteCase{"Comma", "mCi, corrected", "\"mCi, corrected\""},
                                           WriteCase{"Quote", "5\" vial", "\"5\"\" vial\""},
                                           WriteCase{"LineFeed", "a\nb", "\"a\nb\""},
                                           WriteCase{"CarriageReturn", "a\r", "\"a\r\""}),
                         caseName);

TEST(CsvRecords, EndWithCarriageReturnLineFeed) {
    std::string out;
    appendCsvRecord(out, {"a", "b,c", ""});
    appendCsvRecord(out, {"d"});
    EXPECT_EQ(out, "a,\"b,c\",\r\nd\r\n");
}

}  // namespace

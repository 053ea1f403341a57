// The CSV reader and writer: RFC 4180's quoting rules both ways, line ends
// of either kind, and what a malformed record is said to be.
#include "calc/csv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/calc/csvread.h"
#include "tests/support/casename.h"

namespace {

using Fields = std::vector<std::string>;

// One input text and what the reader must make of it. At most one record of a case has a problem,
// by default the last one; the others must come back without any. Several tests run over the same
// cases, so a text added here is also read byte by byte and checked for being written back.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<Fields> records;
    std::vector<int> lines;    // where each record begins
    std::string problem = "";  // of the record at problemAt
    int problemAt = -1;        // -1: the last
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

using Read = CsvRead;

class CsvReading : public ::testing::TestWithParam<ReadCase> {};

// Drives the reader directly, one record at a time, where the tests further down go through
// helpers that gather everything first.
TEST_P(CsvReading, GivesTheRecordsAndWhereTheyBegin) {
    const ReadCase& c = GetParam();
    CsvReader reader{textSource(c.text)};
    CsvRecord record;
    std::vector<Fields> records;
    std::vector<int> lines;
    // The default takes the last index from the size, so a case must expect at least one record:
    // with none, the unsigned subtraction would wrap round.
    const std::size_t problemAt = c.problemAt < 0 ? c.records.size() - 1 : static_cast<std::size_t>(c.problemAt);
    while (readCsvRecord(reader, record)) {
        EXPECT_EQ(record.problem, records.size() == problemAt ? c.problem : "") << "record " << records.size();
        // The same record object is filled again by the next call, so the fields are copied into
        // strings of their own first.
        records.emplace_back(record.fields.begin(), record.fields.end());
        lines.push_back(record.line);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
    // The loop ends the same way at the end of the text and on a failed read; a zero here says
    // that it was the end.
    EXPECT_EQ(reader.readError, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvReading,
    ::testing::Values(
        ReadCase{"LineFeeds", "a,b,c\nd,e,f\n", {{"a", "b", "c"}, {"d", "e", "f"}}, {1, 2}},
        ReadCase{"CarriageReturnLineFeeds", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        ReadCase{"NoLastLineEnd", "a,b\nc", {{"a", "b"}, {"c"}}, {1, 2}},
        ReadCase{"EmptyFields", "a,,c\n,\n", {{"a", "", "c"}, {"", ""}}, {1, 2}},
        ReadCase{"BlankLine", "a\n\nb\n", {{"a"}, {""}, {"b"}}, {1, 2, 3}},
        ReadCase{"QuotedComma", "\"a,b\",c\n", {{"a,b", "c"}}, {1}},
        ReadCase{"DoubledQuotes", "\"say \"\"hi\"\"\",\"\"\n", {{"say \"hi\"", ""}}, {1}},
        ReadCase{"QuotedLineFeed", "\"two\nlines\",x\ny\n", {{"two\nlines", "x"}, {"y"}}, {1, 3}},
        ReadCase{"QuotedLineEndKeptWhole", "\"two\r\nlines\"\r\nz\r\n", {{"two\r\nlines"}, {"z"}}, {1, 3}},
        ReadCase{"CarriageReturnInsideAField", "a\rb,c\n", {{"a\rb", "c"}}, {1}},
        ReadCase{"QuoteInsideAnUnquotedField", "5\" vial,x\n", {{"5\" vial", "x"}}, {1}},
        ReadCase{"TextAfterTheClosingQuote",
                 "ok\n\"ab\"c,d\n",
                 {{"ok"}, {"abc", "d"}},
                 {1, 2},
                 "text after the closing quote of field 1"},
        ReadCase{"QuoteNeverClosed",
                 "ok\n\"open,\r\nmore,x\n",
                 {{"ok"}, {"open,"}, {"more", "x"}},
                 {1, 2, 3},
                 "a quoted field is not closed",
                 1},
        ReadCase{
            "QuoteNeverClosedOnTheLastLine", "ok\n\"open", {{"ok"}, {"open"}}, {1, 2}, "a quoted field is not closed"},
        ReadCase{"ByteOrderMarkBeforeAQuote", "\xEF\xBB\xBF\"a\",b\n", {{"a", "b"}}, {1}},
        ReadCase{"OldMacLineEnds", "a,b\r\"c\rd\",e\r\rf", {{"a", "b"}, {"c\rd", "e"}, {""}, {"f"}}, {1, 2, 4, 5}},
        ReadCase{"LoneCarriageReturnBesideLineFeeds", "a\rb\nc\r\n", {{"a\rb"}, {"c"}}, {1, 2}}),
    caseName);

// Offers as much as a record may hold in each read, so these short texts arrive in one go.
Read readAll(const std::string& text) { return readInBlocks(text, MaxRecordBytes, MaxRecordBytes); }

// The text's first line, which tells its line ends, then a byte a read.
Read readOneByteAtATime(const std::string& text) { return readInBlocks(text, firstLineLength(text), 1); }

// A source that gives a byte a read never holds a whole line ahead, so the
// records after the first are read byte by byte; read whole, most go by the
// line.
TEST_P(CsvReading, GivesTheSameRecordsReadOneByteAtATime) {
    // The two ways take different paths through the reader and must agree on fields, line numbers
    // and problems. The verbatim marks are left out of the comparison.
    const Read whole = readAll(GetParam().text), bytes = readOneByteAtATime(GetParam().text);
    EXPECT_EQ(whole.records, bytes.records);
    EXPECT_EQ(whole.lines, bytes.lines);
    EXPECT_EQ(whole.problems, bytes.problems);
}

// A record said to be verbatim is written again as the bytes it was read
// from, so that they may be copied instead.
TEST_P(CsvReading, WritesAVerbatimRecordAsItsBytes) {
    const Read read = readAll(GetParam().text);
    for (std::size_t index = 0; index < read.records.size(); ++index) {
        // Records without the mark promise nothing about their bytes, so there is nothing to
        // compare.
        if (!read.verbatim[index]) continue;
        std::string written;
        appendCsvRecord(written, read.records[index]);
        // The verbatim text comes without its line end, whatever that was, while the writer always
        // adds a carriage return and a line feed.
        EXPECT_EQ(written, *read.verbatim[index] + "\r\n");
    }
}

// Quotes around "ab" are not needed and the writer would drop them, so that record is not
// verbatim; neither is one with a bare quote or carriage return, which the writer would put in
// quotes. The mark is a promise in one direction: a record with doubled quotes goes without it,
// although the writer would give those same bytes again.
TEST(CsvVerbatim, IsEveryRecordWrittenAsItWasRead) {
    for (const auto& [text, verbatim] : std::vector<std::pair<std::string, bool>>{{"a,b,c\n", true},
                                                                                  {"\"a,b\",c\r\n", true},
                                                                                  {"\n", true},
                                                                                  {"\"ab\",c\n", false},
                                                                                  {"\"say \"\"hi\"\"\"\n", false},
                                                                                  {"5\" vial,x\n", false},
                                                                                  {"\"a,b\",5\" vial\n", false},
                                                                                  {"a\rb,c\n", false}}) {
        const Read read = readAll(text);
        // Has to stop the test on failure, since the next line reads element 0.
        ASSERT_EQ(read.verbatim.size(), 1U) << text;
        EXPECT_EQ(read.verbatim[0].has_value(), verbatim) << text;
    }
}

// The whole-line road reads the bytes eight at a time: the same records
// with a row at every place in a word, and with the input ending anywhere
// in its last word.
TEST(CsvWholeLines, ReadWhereverTheyFallInAWord) {
    for (const auto& [row, verbatim] : std::vector<std::pair<std::string, bool>>{{"a,\"b,c\",d\r\n", true},
                                                                                 {"\"x, y\"\n", true},
                                                                                 {"12345678,,9\n", true},
                                                                                 {"\"ab\",c\n", false},
                                                                                 {"\"a,\"\"b\",c\n", false},
                                                                                 {"\"a,b\" ,c\n", false},
                                                                                 {"\"a,b\"\r,c\n", false},
                                                                                 {"ab\"c,d\n", false},
                                                                                 {"a\rb,c\r\n", false},
                                                                                 {"\"a,\nb\",c\n", false}}) {
        // Sixteen shifts put the row at each of the eight places in a word, twice over.
        for (std::size_t shift = 0; shift < 16; ++shift) {
            // The first line is filler that moves the rows along: with a shift of 3 it is "hhh"
            // and its line end, so the row starts at byte 4. The row is there twice, so that the
            // first copy has more text behind it and the second meets the end of the input.
            const std::string text = std::string(shift, 'h') + "\n" + row + row;
            const Read whole = readAll(text);
            ASSERT_GE(whole.records.size(), 3U) << row << shift;
            // The row without its line end, which is what a verbatim record holds.
            const std::string line = row.substr(0, row.find_last_not_of("\r\n") + 1);
            // Record 1 is the first copy of the row. A record without the mark has no value and
            // counts as empty here, which no row's own text is.
            EXPECT_EQ(whole.verbatim[1].value_or(""), verbatim ? line : "") << row << shift;
            // Takes bytes off the end one by one, from none up to the whole second copy, so the
            // input also ends inside quotes, between two quotes and between the two bytes of a
            // line end.
            for (std::size_t cut = 0; cut <= row.size(); ++cut) {
                const std::string_view ended(text.data(), text.size() - cut);
                const Read read = readAll(std::string(ended)), bytes = readOneByteAtATime(std::string(ended));
                EXPECT_TRUE(sameRecords(read, bytes)) << row << " shifted " << shift << " cut " << cut;
            }
        }
    }
}

// Rows "rN,N" from line `first` on, to more than a record's limit.
std::string manyRows(int first, int& last) {
    std::string rows;
    // Each row ends in a comma and so reads back as two fields, the second one empty. The loop
    // stops once the text is longer than the limit.
    for (last = first; rows.size() <= MaxRecordBytes; ++last) rows += "r" + std::to_string(last) + "," + "\n";
    // The loop has already counted one further, so this steps back to the line of the last row
    // written.
    --last;
    return rows;
}

TEST(CsvLimits, AStrayQuoteCostsItsOwnRecordAndTheRestAreRead) {
    int last = 0;
    const Read read = readAll("h\n\"stray,1\r\n" + manyRows(3, last));
    // One record for each line, so the number of the last line is also the number of records.
    ASSERT_EQ(read.records.size(), static_cast<std::size_t>(last));
    // The opening quote is dropped, but the comma after it still counts as quoted text, so the
    // line gives one field and not two.
    EXPECT_EQ(read.records[1], (Fields{"stray,1"}));
    EXPECT_EQ(read.problems[1], "a quoted field is not closed within 65536 bytes");
    for (int line = 3; line <= last; ++line) {
        const auto at = static_cast<std::size_t>(line - 1);
        EXPECT_EQ(read.records[at], (Fields{"r" + std::to_string(line), ""})) << line;
        EXPECT_EQ(read.lines[at], line);
        EXPECT_EQ(read.problems[at], "") << line;
    }
}

TEST(CsvLimits, ARecordPastTheLimitIsCutAndReadingGoesOnAtTheNextLine) {
    const std::string huge(3 * MaxRecordBytes, 'x');
    const Read read = readAll("h\n" + huge + ",y\nnext\n\"" + huge + "\nlast\n");
    ASSERT_EQ(read.records.size(), 5u);
    // The field is cut at the limit, and what follows on that line, ",y" included, is lost instead
    // of turning up as a record of its own.
    EXPECT_EQ(read.records[1], Fields{huge.substr(0, MaxRecordBytes)});
    EXPECT_EQ(read.problems[1], "longer than 65536 bytes");
    EXPECT_EQ(read.records[2], Fields{"next"});
    EXPECT_EQ(read.problems[2], "");
    // A quote that opens a line longer than the limit is passed over with it.
    EXPECT_EQ(read.problems[3], "longer than 65536 bytes");
    EXPECT_EQ(read.records[4], Fields{"last"});
    // A line that was cut still counts as one, so the numbers after it stay true to the text.
    EXPECT_EQ(read.lines, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(CsvLimits, ARecordUpToTheLimitIsReadWhole) {
    // Two quotes and a line feed make up the three bytes taken off.
    const std::string field(MaxRecordBytes - 3, 'x');  // in quotes, with its line end: the limit
    Read read = readAll("\"" + field + "\"\nnext\n");
    EXPECT_EQ(read.records, (std::vector<Fields>{{field}, {"next"}}));
    EXPECT_EQ(read.problems, (std::vector<std::string>{"", ""}));
    // One more character brings the record to a byte over the limit. It is reported as too long,
    // and the next line is still read.
    read = readAll("\"" + field + "x\"\nnext\n");
    EXPECT_EQ(read.problems, (std::vector<std::string>{"longer than 65536 bytes", ""}));
    EXPECT_EQ(read.records[1], Fields{"next"});
}

// Chunks, then a read that fails with EIO.
CsvSource failingAfter(std::vector<std::string> chunks) {
    // The chunks and the position are the lambda's own copies, and it is mutable so that the
    // position can move on between calls. Once the chunks are used up, each further call fails
    // again.
    return [chunks, next = std::size_t{0}](char* buffer, std::size_t) mutable -> long {
        if (next == chunks.size()) {
            // Has to be set before returning -1, since the test expects the reader to report this
            // very number.
            errno = EIO;
            return -1;
        }
        const std::string& chunk = chunks[next++];
        // The size of the buffer is not looked at, so a chunk must be shorter than the reader's
        // buffer; those below are a few bytes each.
        std::copy(chunk.begin(), chunk.end(), buffer);
        return static_cast<long>(chunk.size());
    };
}

TEST(CsvReadFailure, EndsTheRecordsWithTheReasonAndTheLineReached) {
    for (const auto& [chunks, records, line] :
         {std::tuple{std::vector<std::string>{"a\n", "b\n"}, std::vector<Fields>{{"a"}, {"b"}}, 3},
          std::tuple{std::vector<std::string>{"a\n", "\"b\n", "c"}, std::vector<Fields>{{"a"}}, 2},
          std::tuple{std::vector<std::string>{}, std::vector<Fields>{}, 1}}) {
        CsvReader reader{failingAfter(chunks)};
        const Read read = readAllRecords(reader);
        EXPECT_EQ(read.records, records);
        EXPECT_EQ(reader.readError, EIO);
        CsvRecord record;
        // Asks once more after the failure: the answer must again be false, and the fresh record
        // must still be given the line.
        EXPECT_FALSE(readCsvRecord(reader, record));
        EXPECT_EQ(record.line, line);
    }
}

// A field's value and the bytes it must become, without separator or line end.
struct WriteCase {
    const char* name;
    std::string field;
    std::string written;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class CsvWriting : public ::testing::TestWithParam<WriteCase> {};

// Checks both directions: the exact bytes written, and that reading them gives the field back as
// one record with one field and no problem.
TEST_P(CsvWriting, QuotesOnlyWhatMustBeQuoted) {
    const WriteCase& c = GetParam();
    std::string out;
    appendCsvField(out, c.field);
    EXPECT_EQ(out, c.written);
    // And the reader gives the field back.
    const std::string text = out + "\r\n";
    // Reads from the named string above, which lives as long as the reader does.
    CsvReader reader{textSource(text)};
    CsvRecord record;
    ASSERT_TRUE(readCsvRecord(reader, record));
    EXPECT_EQ(Fields(record.fields.begin(), record.fields.end()), Fields{c.field});
    EXPECT_EQ(record.problem, "");
}

// A comma, a quote, a line feed or a carriage return calls for quotes, the last even when it
// stands alone at the end of the field. Blanks at either end do not and must survive the round
// trip, and an empty field is written as nothing at all.
INSTANTIATE_TEST_SUITE_P(Fields, CsvWriting,
                         ::testing::Values(WriteCase{"Plain", "mCi", "mCi"}, WriteCase{"Empty", "", ""},
                                           WriteCase{"Blanks", " 14.3 ", " 14.3 "},
                                           WriteCase{"Comma", "mCi, corrected", "\"mCi, corrected\""},
                                           WriteCase{"Quote", "5\" vial", "\"5\"\" vial\""},
                                           WriteCase{"LineFeed", "a\nb", "\"a\nb\""},
                                           WriteCase{"CarriageReturn", "a\r", "\"a\r\""}),
                         caseName);

// The empty last field shows as a comma right before the line end. The second call appends behind
// the first record and leaves it untouched.
TEST(CsvRecords, EndWithCarriageReturnLineFeed) {
    std::string out;
    appendCsvRecord(out, {"a", "b,c", ""});
    appendCsvRecord(out, {"d"});
    EXPECT_EQ(out, "a,\"b,c\",\r\nd\r\n");
}

}  // namespace

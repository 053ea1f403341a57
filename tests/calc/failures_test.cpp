// nuclivo calc as a process that the system fails: a standard output that
// takes nothing, a read error inside an inventory, a full disk or a FIFO
// where the plot goes, and the memory a huge field takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "calc/csv.h"
#include "tests/calc/runcalc.h"
#include "tests/support/casename.h"
#include "tests/support/filebytes.h"
#include "tests/support/sanitizer.h"
#include "tests/support/tempdir.h"

namespace {

// The note is the fourth column, so the tests find it at index 3 of a record. The length of this
// line is also used to cut the header off a stock.
const std::string Header = "isotope,activity,reference_date,note\n";

// The header and `rows` rows that each decay without a problem.
std::string stock(int rows) {
    std::string text = Header;
    // Each row carries its own number as its note, so the output shows which rows came through.
    // Row n stands in line n + 1, after the header.
    for (int row = 1; row <= rows; ++row) text += "P,100,2024-01-01,row " + std::to_string(row) + "\n";
    return text;
}

// What PlotCommand prints, the whole of it: the plot tests compare it exactly, to show that a plot
// that cannot be written does not take the result with it.
const std::string Result =
    "Half-life 14.3    Original 100    Decay time 52 days\n"
    "Starting activity 100 \n"
    "Activity remaining 8.043675 \n"  // the blank of the unit
    "Law screens\n";

struct OutputCase {
    const char* name;
    std::string command;  // after "$NUCLIVO"
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class LostOutput : public ::testing::TestWithParam<OutputCase> {};

// A write to /dev/full fails with "No space left on device"; `>&-` starts the program with its
// standard output closed, so a write there fails with "Bad file descriptor". The messages go to
// standard error, which neither redirection touches.
TEST_P(LostOutput, IsAFailureThatNamesStandardOutput) {
    const TempDirectory dir;
    writeFile(dir.path + "/stock.csv", stock(3));
    for (const auto& [redirection, reason] :
         {std::pair{"> /dev/full", "No space left on device"}, std::pair{">&-", "Bad file descriptor"}}) {
        // The redirection stands last and so applies to the program. $NUCLIVO is in double quotes
        // for the shell to fill in, whatever blanks the path has.
        const CalcRun run = runCalcScript(dir.path, "\"$NUCLIVO\" " + GetParam().command + " " + redirection);
        EXPECT_EQ(run.status, 1) << redirection;
        EXPECT_EQ(run.errors, std::string("nuclivo calc: standard output: ") + reason + "\n") << redirection;
    }
}

// One case for each kind of output: a single result, a table, an inventory and the help, some also
// as JSON. Most are short, so that a failure may show only when buffered output is written out at
// the end.
INSTANTIATE_TEST_SUITE_P(
    Runs, LostOutput,
    ::testing::Values(OutputCase{"Single", "calc --isotope p --activity 100 --days 14.3"},
                      OutputCase{"Json", "calc --isotope p --activity 100 --days 14.3 --format json"},
                      OutputCase{"Table", "calc --isotope p --activity 100 --days 1000 --every 1 --format csv"},
                      OutputCase{"Inventory", "calc --inventory stock.csv --on 2024-01-15"},
                      OutputCase{"InventoryJson", "calc --inventory stock.csv --on 2024-01-15 --format json"},
                      OutputCase{"Help", "calc --help"}),
    caseName);

// The shell gives the status of the last command of the pipe, timeout, which passes on the
// program's own status or gives 124 when the 20 seconds are over.
TEST(LostOutput, StopsAnInventoryWithoutReadingOn) {
    const TempDirectory dir;
    // An endless inventory: read to its end, it would never end.
    const CalcRun run =
        runCalcScript(dir.path,
                      "{ echo isotope,activity,reference_date; yes P,100,2024-01-01; } |"
                      " timeout 20 \"$NUCLIVO\" calc --inventory /dev/stdin --on 2024-01-15 > /dev/full");
    EXPECT_EQ(run.status, 1) << "124: still reading when the timeout came";
    EXPECT_EQ(run.errors, "nuclivo calc: standard output: No space left on device\n");
}

// strace makes one read fail as a bad disk would. With -P only calls on stock.csv count, so the
// reads of the program's start do not shift the third one.
TEST(InventoryReadError, EndsTheRunWithTheFileTheLineAndTheReason) {
    if (!commandWorks("strace -V")) GTEST_SKIP() << "no strace";
    const TempDirectory dir;
    // Must be longer than two blocks of MaxRecordBytes, or the third read would not fall inside
    // the file.
    const std::string text = stock(20000);  // about 500 KB
    writeFile(dir.path + "/stock.csv", text);
    // The third read of the file fails: two blocks were read.
    const CalcRun run =
        runCalcScript(dir.path,
                      "export ASAN_OPTIONS=detect_leaks=0;"  // no leak check under a tracer
                      " strace -f -o /dev/null -P \"$PWD/stock.csv\" -e trace=read"
                      " -e inject=read:error=EIO:when=3 \"$NUCLIVO\" calc --inventory stock.csv --on 2024-01-15");
    const auto before = text.begin() + static_cast<std::ptrdiff_t>(2 * MaxRecordBytes);
    const int line = 1 + static_cast<int>(std::count(text.begin(), before, '\n'));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "nuclivo calc: stock.csv line " + std::to_string(line) + ": Input/output error\n");
    const auto records = csvRecords(run.output);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(line - 1)) << "the header and every row before the line";
    EXPECT_EQ(records.back()[3], "row " + std::to_string(line - 2));
}

// The peak memory in KB that /usr/bin/time wrote, after any line on the
// exit status.
long peakKilobytes(const std::string& path) {
    const std::string text = readFile(path);
    // The search starts before the final line end and so finds the one that opens the last line.
    // "Command exited with non-zero status 1\n5000\n" gives 5000. When there is one line only,
    // npos + 1 is 0 and the whole text is taken. An empty file makes stol throw, which fails the
    // test.
    return std::stol(text.substr(text.rfind('\n', text.size() - 2) + 1));
}

TEST(InventoryMemory, StaysSmallForAHugeFieldAndAStrayQuote) {
    const TempDirectory dir;
    const std::string hugeField(30'000'000, 'x');  // NOLINT(bugprone-string-constructor): 30 MB on purpose
    std::string text = Header + "P,100,2024-01-01," + hugeField + "\n";
    text += "P,100,2024-01-01,\"stray\n" + stock(1000).substr(Header.size());
    writeFile(dir.path + "/big.csv", text);
    writeFile(dir.path + "/small.csv", stock(1));
    const CalcRun run = runCalcScript(dir.path,
                                      "/usr/bin/time -f %M -o small.txt \"$NUCLIVO\" calc --inventory small.csv"
                                      " --on 2024-01-15 > /dev/null; /usr/bin/time -f %M -o big.txt \"$NUCLIVO\" calc"
                                      " --inventory big.csv --on 2024-01-15 > out.csv");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "nuclivo calc: big.csv line 2: longer than 65536 bytes\n"
              "nuclivo calc: big.csv line 3: a quoted field is not closed\n");
    // Against a run of one row, so that a sanitizer's own memory does not count.
    EXPECT_LT(peakKilobytes(dir.path + "/big.txt") - peakKilobytes(dir.path + "/small.txt"), 10'000);
    const auto records = csvRecords(readFile(dir.path + "/out.csv"));
    ASSERT_EQ(records.size(), 1003u) << "the header, the two errors and every row after them";
    EXPECT_EQ(records[2][3], "stray");
    EXPECT_EQ(records.back()[3], "row 1000");
    EXPECT_EQ(records.back().back(), "") << "no error";
}

TEST(TableMemory, StaysFlatAtAMillionRowsWrittenAsTheyAreCalculated) {
    if (AddressSanitized) GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory";
    const TempDirectory dir;
    const CalcRun run = runCalcScript(
        dir.path,
        "/usr/bin/time -f %M -o small.txt \"$NUCLIVO\" calc --isotope P-32 --activity 1 --days 9 --every 1"
        " --format json > /dev/null; /usr/bin/time -f %M -o big.txt \"$NUCLIVO\" calc --isotope P-32 --activity 1"
        " --from 2024-01-01 --to 4761-11-26 --every 1 --format csv | tail -n 1");
    // The activity left in the last row is 0: after 999998 / 14.268, about 70087 half-lives, it is
    // far below the smallest double.
    EXPECT_EQ(run.status, 0) << run.errors;
    // 999,998 days from 1 January 2024: every row has its date.
    EXPECT_EQ(run.output, "14.268,1,,999998,0,,exact,4761-11-26\r\n");
    // A row of this length is 38 bytes, so a million of them, if kept, would take about 38 MB,
    // well over the 10,000 KB allowed beyond the run of a few rows.
    EXPECT_LT(peakKilobytes(dir.path + "/big.txt") - peakKilobytes(dir.path + "/small.txt"), 10'000);
}

// Ends in a blank, as the name of the plot file is put straight after it. It has no single quote,
// since one test puts it inside a script in single quotes.
const std::string PlotCommand = "\"$NUCLIVO\" calc --isotope p --activity 100 --days 52 --plot ";

TEST(PlotFile, OnAFullDiskLeavesTheOldPictureAndTheResult) {
    if (!commandWorks("unshare -rm true")) GTEST_SKIP() << "no user and mount namespaces";
    const TempDirectory dir;
    // unshare gives the shell its own user and mount namespaces, where it may mount a disk of 64
    // KB without being root. The old picture takes 40000 bytes and the filler the rest; its head
    // is meant to fail, hence the `true`. The program's status is kept in $status before cmp and
    // ls run, and is what the script ends with.
    const CalcRun run = runCalcScript(dir.path,
                                      "mkdir disk && unshare -rm sh -c 'mount -t tmpfs -o size=64k none disk &&"
                                      " head -c 40000 /dev/urandom > disk/old.png && cp disk/old.png kept.png &&"
                                      " { head -c 100000 /dev/zero > disk/filler 2>/dev/null; true; } &&"
                                      " { " +
                                          PlotCommand +
                                          "disk/old.png; status=$?; cmp -s disk/old.png kept.png || echo changed;"
                                          " ls disk; exit $status; }'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, Result + "filler\nold.png\n") << "the result, the old picture as it was, no temporary file";
    EXPECT_EQ(run.errors, "nuclivo calc: cannot write the plot disk/old.png: No space left on device\n");
}

TEST(PlotFile, ThatIsAFifoIsRefusedAtOnce) {
    const TempDirectory dir;
    // Opening a FIFO to write waits until somebody reads it, and here nobody does: a program that
    // simply opened it would hang until timeout ends it with 124.
    const CalcRun run = runCalcScript(dir.path, "mkfifo fifo.png && timeout 20 " + PlotCommand + "fifo.png");
    EXPECT_EQ(run.status, 1) << "124: waiting for a reader";
    EXPECT_EQ(run.output, Result);
    // Only the start of the message is held; the reason after it is left open.
    EXPECT_EQ(run.errors.rfind("nuclivo calc: cannot write the plot fifo.png: ", 0), 0u) << run.errors;
}

}  // namespace

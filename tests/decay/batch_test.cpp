// The whole binary driven from batch input through D on the main menu.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/runbinary.h"

namespace {

bool anyScreenShows(const RunResult& run, int row, const std::string& text) {
    return std::any_of(run.snapshots.begin(), run.snapshots.end(), [&](const std::string& snapshot) {
        return snapshotRow(snapshot, row).find(text) != std::string::npos;
    });
}

// The log after its five header lines.
std::string logRecords(const std::string& directory) {
    const std::string log = readFile(directory + "/nuctemp.dat");
    std::size_t start = 0;
    for (int line = 0; line < 5 && start != std::string::npos; ++line) start = log.find("\r\n", start) + 2;
    return log.substr(start);
}

TEST(DecayBatch, OneCalculationIsShownAndLoggedThenQuits) {
    const std::string dir = makeTempDirectory();
    const RunResult run = runNuclivo(dir, "dp100\rmCi\rt14.3\rqq ");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(anyScreenShows(run, 14, "         Activity remaining 50.00345 mCi"));
    EXPECT_EQ(logRecords(dir),
              std::string(68, '-') + "\r\n"
              "Half-life:     14.3         length of Decay:             14.3 \r\n"
              "Startdate:                  Starting Activity:           100          mCi\r\n"
              "End Date:     manual entry  Remaining activity:          50.00345     mCi\r\n");
}

// No typed value ends the run: a negative activity and a bad date pair are
// asked again, an overflowing period returns to the menu without a record.
TEST(DecayBatch, MendedInputsKeepTheSessionGoing) {
    const std::string dir = makeTempDirectory();
    const RunResult run = runNuclivo(dir,
                                     "dp-5\r100\rmCi\rt-10000\r"               // overflow: back to the menu
                                     "dp100\rmCi\rc.%0190\r010190\r010191\rq"  // a refused date pair
                                     "q ");
    ASSERT_EQ(run.status, 0);
    for (const char* failure : {"Illegal function call", "Overflow", "Type mismatch", "*Break*"})
        EXPECT_EQ(run.output.find(failure), std::string::npos) << failure;
    const std::string records = logRecords(dir);
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 4) << records;
    EXPECT_NE(records.find("Startdate:    010190"), std::string::npos);
    EXPECT_NE(records.find("End Date:     010191"), std::string::npos);
    EXPECT_NE(records.find("length of Decay:             365 "), std::string::npos);
    EXPECT_TRUE(anyScreenShows(run, 10, "Thank You for Using Nuclivo Version 1.0"));
}

}  // namespace

// The whole binary driven from batch input through D on the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

bool anyScreenShows(const RunResult& run, int row, const std::string& text) {
    return std::any_of(run.snapshots.begin(), run.snapshots.end(), [&](const std::string& snapshot) {
        return snapshotRow(snapshot, row).find(text) != std::string::npos;
    });
}

// The remaining activity the last result screen showed, as a number text.
std::string remainingShown(const RunResult& run) {
    const std::string label = "Activity remaining", units = " mCi";
    for (auto snapshot = run.snapshots.rbegin(); snapshot != run.snapshots.rend(); ++snapshot) {
        const std::string row = snapshotRow(*snapshot, 14);
        const std::size_t start = row.find(label), end = row.rfind(units);
        if (start != std::string::npos && end != std::string::npos)
            return row.substr(start + label.size(), end - start - label.size());
    }
    return {};
}

TEST(DecayBatch, OneCalculationIsShownAndLoggedThenQuits) {
    const TempDirectory dir;
    const RunResult run = runNuclivo(dir.path, "dp100\rmCi\rt14.3\rqq ");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(anyScreenShows(run, 14, "         Activity remaining 50.00345 mCi"));
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), logHeader() + logRecord({}));
}

// No typed value ends the run: a negative activity and a bad date pair are
// asked again, an overflowing period shows "Overflow" and logs no record.
TEST(DecayBatch, MendedInputsKeepTheSessionGoing) {
    const TempDirectory dir;
    const RunResult run = runNuclivo(dir.path,
                                     "dp-5\r100\rmCi\rt-10000\rq"              // overflow, then back to the menu
                                     "dp100\rmCi\rc.%0190\r010190\r010191\rq"  // a refused date pair
                                     "q ");
    ASSERT_EQ(run.status, 0);
    for (const char* failure : {"Illegal function call", "Overflow", "Type mismatch", "*Break*"})
        EXPECT_EQ(run.output.find(failure), std::string::npos) << failure;
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), logHeader() + logRecord({.decayDays = " 365",
                                                                            .startDate = "010190",
                                                                            .endDate = "010191",
                                                                            .remaining = remainingShown(run)}));
    EXPECT_TRUE(anyScreenShows(run, 14, "         Overflow"));
    EXPECT_TRUE(anyScreenShows(run, 10, "Thank You for Using Nuclivo Version 1.0"));
}

}  // namespace

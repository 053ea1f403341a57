// Two runs in one directory: the first holds its log for as long as it
// runs, so a second one stops with "Permission denied" before anything,
// and the first run's log stays byte for byte as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/faultrun.h"
#include "tests/support/casename.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

struct SecondRunCase {
    const char* name;
    std::string firstKeys;  // what the first run has been given when the second starts
    const char* firstScreen;
    std::string firstRestKeys;
    std::string firstLog;  // at its end
};

void PrintTo(const SecondRunCase& c, std::ostream* out) { *out << c.name; }

class SecondRun : public testing::TestWithParam<SecondRunCase> {};

TEST_P(SecondRun, IsRefusedAndLeavesTheFirstRunsLogAsItWas) {
    const SecondRunCase& c = GetParam();
    const TempDirectory dir;
    Launch launch;
    launch.directory = dir.path;
    launch.snapshotDirectory = dir.path + "/first";
    RunningNuclivo first(launch);
    first.type(c.firstKeys);
    ASSERT_TRUE(first.waitForScreen(c.firstScreen));
    const std::string before = readFile(dir.path + "/nuctemp.dat");
    ASSERT_EQ(before, logHeader() + logRecord({.units = "abc"}));

    launch.snapshotDirectory = dir.path + "/second";
    const Finished second = runWithKeys(launch, "dp" + calculationKeys("xyz") + "qq ");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("\r\nPermission denied" + ReportTail), std::string::npos) << second.output;
    // Standard error names the run that holds the log.
    EXPECT_NE(second.output.find("nuclivo: nuctemp.dat: in use by another NUCLIVO (process " +
                                 std::to_string(first.pid()) + ") in this directory\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(snapshotTexts(launch.snapshotDirectory).size(), 1u);  // the report, before the title
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), before);

    first.type(c.firstRestKeys);
    const Finished firstEnd = first.finish();
    EXPECT_EQ(firstEnd.status, 0) << firstEnd.output;
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), c.firstLog);
}

INSTANTIATE_TEST_SUITE_P(
    FirstRunStates, SecondRun,
    testing::Values(SecondRunCase{"AtAResult", "dp" + calculationKeys("abc"), "Activity remaining",
                                  "n" + calculationKeys("def") + "qq ",
                                  logHeader() + logRecord({.units = "abc"}) + logRecord({.units = "def"})},
                    // The log is closed by then; the claim on it is not.
                    SecondRunCase{"AtTheThankYou", "dp" + calculationKeys("abc") + "qq", "Thank You for Using Nuclivo",
                                  " ", logHeader() + logRecord({.units = "abc"})}),
    caseName);

}  // namespace

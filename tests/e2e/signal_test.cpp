// A run ended from outside while it waits for keys (the input is a pipe
// kept open): every calculation already shown is in "nuctemp.dat", whole.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/faultrun.h"
#include "tests/support/casename.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

struct SignalCase {
    const char* name;
    int signalNumber;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EndedBySignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, KeepsEveryRecordShown) {
    const TempDirectory dir;
    Launch launch;
    launch.directory = dir.path;
    launch.snapshotDirectory = dir.path + "/snap";
    RunningNuclivo run(launch);
    // Two results, then a third calculation half typed.
    run.type("dp" + calculationKeys("abc") + "n" + calculationKeys("def") + "n100\rgh");
    ASSERT_TRUE(run.waitForScreen("Units (XXX)? gh"));
    run.signal(GetParam().signalNumber);
    const Finished finished = run.finish(20000);
    ASSERT_FALSE(finished.timedOut);
    EXPECT_EQ(finished.status, 128 + GetParam().signalNumber) << finished.output;
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"),
              logHeader() + logRecord({.units = "abc"}) + logRecord({.units = "def"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         testing::Values(SignalCase{"Sigkill", SIGKILL}, SignalCase{"Sigterm", SIGTERM},
                                         SignalCase{"Sighup", SIGHUP}),
                         caseName);

}  // namespace

// Long batch runs: the log holds every calculation byte for byte, and the
// program's memory does not grow with the number of calculations.
#include <gtest/gtest.h>

#include "tests/e2e/faultrun.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

// `count` calculations with the same half-life, each in units of its own,
// then quit.
Finished runCalculations(const std::string& directory, int count) {
    Launch launch;
    launch.directory = directory;
    return runWithKeys(launch, calculationsKeys(count) + "q ");
}

TEST(Load, TenThousandCalculationsAreLoggedByteForByte) {
    const TempDirectory dir;
    const std::string headerBefore = logHeader();
    const Finished run = runCalculations(dir.path, 10000);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.output;

    const std::string log = readFile(dir.path + "/nuctemp.dat");
    std::string expected = log.rfind(headerBefore, 0) == 0 ? headerBefore : logHeader();  // midnight
    for (int i = 0; i < 10000; ++i) expected += logRecord({.units = unitsFor(i)});
    EXPECT_EQ(log.size(), expected.size());
    if (log != expected) {  // not EXPECT_EQ, which would print megabytes
        std::size_t at = 0;
        while (at < log.size() && at < expected.size() && log[at] == expected[at]) ++at;
        ADD_FAILURE() << "the log differs from byte " << at << ": " << log.substr(at > 40 ? at - 40 : 0, 80);
    }
}

TEST(Load, MemoryStaysFlatFromOneThousandToTenThousandCalculations) {
    if (AddressSanitized) GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory";
    const TempDirectory first, second;
    const Finished small = runCalculations(first.path, 1000);
    const Finished large = runCalculations(second.path, 10000);
    ASSERT_EQ(small.status, 0);
    ASSERT_EQ(large.status, 0);
    // Anything kept per calculation beyond ~60 bytes would pass the bound.
    EXPECT_LT(large.maxRssKb - small.maxRssKb, 768) << small.maxRssKb << " KB, then " << large.maxRssKb << " KB";
}

}  // namespace

// Input that never ends or never pauses: the batch front end reads keys as
// the program asks for them, so its memory stays flat however long the
// input is, and a signal ends the run from the busiest state, through the
// run's own ending.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/faultrun.h"
#include "tests/support/casename.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::chrono_literals;

const std::string MainMenu = "D...  Calculation of Remaining Isotope after Decay";

// What a short run peaks at: the title, the main menu and out, with
// snapshots as the run measured has them.
long shortRunPeakKb() {
    const TempDirectory dir;
    Launch launch;
    launch.directory = dir.path;
    launch.snapshotDirectory = dir.path + "/snap";
    const Finished run = runWithKeys(launch, "q ");
    EXPECT_EQ(run.status, 0) << run.output;
    return run.maxRssKb;
}

struct EndCase {
    const char* name;
    int signalNumber;
    int status;
    const char* echo;  // what the run leaves on its standard output
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class EndlessInput : public testing::TestWithParam<EndCase> {};

TEST_P(EndlessInput, EndsAtASignalAndStaysTheSizeOfAShortRun) {
    const EndCase& c = GetParam();
    const TempDirectory dir;
    Launch launch;
    launch.directory = dir.path;
    launch.snapshotDirectory = dir.path + "/snap";
    launch.inputPath = "/dev/zero";                             // a zero byte is a key the main menu passes over
    if (!AddressSanitized) launch.memoryLimitBytes = 1L << 30;  // a program that grows dies of it, not the machine
    RunningNuclivo run(launch);
    ASSERT_TRUE(run.waitForScreen(MainMenu));
    std::this_thread::sleep_for(300ms);  // millions of keys taken and passed over meanwhile
    run.signal(c.signalNumber);
    const Finished finished = run.finish(10000);
    ASSERT_FALSE(finished.timedOut) << "still running 10 s after the signal";
    EXPECT_EQ(finished.status, c.status) << finished.output;
    EXPECT_EQ(finished.output, c.echo);
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), logHeader());
    if (!AddressSanitized) {
        const long shortPeakKb = shortRunPeakKb();
        EXPECT_LT(finished.maxRssKb - shortPeakKb, 1024) << shortPeakKb << " KB, then " << finished.maxRssKb << " KB";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndlessInput,
                         testing::Values(EndCase{"Sigterm", SIGTERM, 128 + SIGTERM, ""},
                                         EndCase{"Sighup", SIGHUP, 128 + SIGHUP, ""},
                                         EndCase{"Sigint", SIGINT, 0, "*Break*\n"}),
                         caseName);

// A calculation, then `size` bytes in all: zero bytes at the main menu, and
// the quit. The zeros are a hole in the file, so it takes no disk.
void writeLongInput(const std::string& path, std::uintmax_t size) {
    const std::string start = "dp" + calculationKeys("mCi") + "q", end = "q ";
    writeFile(path, start);
    std::filesystem::resize_file(path, size - end.size());
    std::ofstream(path, std::ios::app | std::ios::binary) << end;
}

TEST(LongInput, PeaksWithinAMegabyteOfAShortOne) {
    if (AddressSanitized) GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory";
    long peakKb[2] = {};
    const std::uintmax_t sizes[2] = {1024, 100u << 20};
    for (int i = 0; i < 2; ++i) {
        const TempDirectory dir;
        writeLongInput(dir.path + "/keys", sizes[i]);
        Launch launch;
        launch.directory = dir.path;
        launch.inputPath = dir.path + "/keys";
        const Finished run = runWithKeys(launch, "");
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), logHeader() + logRecord({}));
        peakKb[i] = run.maxRssKb;
    }
    EXPECT_LT(peakKb[1] - peakKb[0], 1024) << "1 KB of input: " << peakKb[0] << " KB, 100 MB: " << peakKb[1] << " KB";
}

}  // namespace

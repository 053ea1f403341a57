#include "frontends/batch/batch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "system/stop.h"
#include "tests/support/casename.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

// Standard input replaced by a pipe the test writes into.
class BatchInput : public testing::Test {
protected:
    void SetUp() override {
        savedInput_ = dup(STDIN_FILENO);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        writeEnd_ = ends[1];
        clearBreakRequest();
    }
    void TearDown() override {
        endInput();
        dup2(savedInput_, STDIN_FILENO);
        close(savedInput_);
        clearBreakRequest();
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void endInput() {
        if (writeEnd_ >= 0) close(writeEnd_);
        writeEnd_ = -1;
    }

private:
    int savedInput_ = -1;
    int writeEnd_ = -1;
};

std::string queued(Console& console) {
    std::string text;
    for (Key key : console.keys)
        text += isExtended(key) ? "<" + std::to_string(key.scanCode) + ">"
                                : std::string(1, static_cast<char>(key.character));
    console.keys.clear();
    return text;
}

TEST_F(BatchInput, DecodesWhatIsTypedAndStopsAtTheEnd) {
    const std::unique_ptr<Display> display = makeBatchDisplay();
    Console console = makeTestConsole();
    display->collectKeys(console, 0);  // nothing typed yet: returns at once
    EXPECT_EQ(queued(console), "");
    type("d\r\n\x1b[A");
    display->collectKeys(console, -1);
    EXPECT_EQ(queued(console), "d\r<72>");
    type("\x1b");
    endInput();
    display->collectKeys(console, 0);  // the end of input completes the lone ESC
    EXPECT_EQ(queued(console), "\x1b");
    EXPECT_FALSE(breakRequested());  // no key was needed
    display->collectKeys(console, -1);
    EXPECT_TRUE(breakRequested());  // a key was needed and none can come
}

TEST_F(BatchInput, ReadsAheadOfTheProgramOnlySoFarAndLosesNoKey) {
    std::string typed;
    for (int i = 0; i < 40000; ++i) typed += static_cast<char>('a' + i % 26);
    type(typed);
    endInput();
    const std::unique_ptr<Display> display = makeBatchDisplay();
    Console console = makeTestConsole();
    std::string taken;
    // The program takes a few keys at a time, gathering more between them.
    while (!breakRequested()) {
        display->collectKeys(console, console.keys.empty() ? -1 : 0);
        ASSERT_LE(console.keys.size(), 8192u) << "read ahead with " << taken.size() << " keys taken";
        for (int i = 0; i < 1000 && !console.keys.empty(); ++i) {
            taken += static_cast<char>(console.keys.front().character);
            console.keys.pop_front();
        }
    }
    EXPECT_EQ(taken.size(), typed.size());
    EXPECT_EQ(taken, typed);
}

// A script's Ctrl+C stops the program once it has taken the keys before it,
// and the keys after it wait until the stop is dealt with.
TEST_F(BatchInput, CtrlCIsBreakInItsTurn) {
    const std::unique_ptr<Display> display = makeBatchDisplay();
    Console console = makeTestConsole();
    type(
        "ab\x03"
        "c");
    display->collectKeys(console, -1);
    EXPECT_EQ(queued(console), "ab");
    EXPECT_FALSE(breakRequested()) << "ahead of the keys before it";
    display->collectKeys(console, -1);
    EXPECT_TRUE(breakRequested());
    EXPECT_EQ(queued(console), "");
    clearBreakRequest();
    display->collectKeys(console, -1);
    EXPECT_EQ(queued(console), "c");
}

void breakOnSignal(int) { requestBreak(); }

TEST_F(BatchInput, CtrlBreakEndsAWaitForInput) {
    struct sigaction action {
    }, previous{};
    action.sa_handler = breakOnSignal;  // as for SIGINT, with restarting system calls
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &previous);
    itimerval in50ms{};
    in50ms.it_value.tv_usec = 50000;
    setitimer(ITIMER_REAL, &in50ms, nullptr);
    const std::unique_ptr<Display> display = makeBatchDisplay();
    Console console = makeTestConsole();
    display->collectKeys(console, -1);  // no byte comes, input stays open
    EXPECT_TRUE(breakRequested());
    EXPECT_TRUE(console.keys.empty());
    sigaction(SIGALRM, &previous, nullptr);
}

TEST_F(BatchInput, ShowsNothingAndTakesNoTime) {
    const std::unique_ptr<Display> display = makeBatchDisplay();
    EXPECT_FALSE(display->interactive());
    EXPECT_EQ(display->pauseIterationMs(), 0);
    Console console = makeTestConsole();
    console.reportText = "\r\n*Break*\r\n";
    display->present(console);
    display->sleepFor(console, 1e9);
    display->beep();
    testing::internal::CaptureStdout();
    display->restore(console);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the report is echoed once, by the program
}

struct CtrlCCase {
    const char* name;
    std::string keys;
    int row;  // of the last screen, from 1, which shows "*Break*" after `shown`
    const char* shown;
};

void PrintTo(const CtrlCCase& c, std::ostream* out) { *out << c.name; }

class CtrlCInBatch : public testing::TestWithParam<CtrlCCase> {};

// Byte 3 is Ctrl+C wherever it comes, as in the terminal: the run stops
// with "*Break*" and ends at the next key.
TEST_P(CtrlCInBatch, StopsTheRunWithBreak) {
    const TempDirectory dir;
    const RunResult run = runNuclivo(dir.path, GetParam().keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "*Break*\n");
    ASSERT_FALSE(run.snapshots.empty());
    EXPECT_EQ(snapshotRow(run.snapshots.back(), GetParam().row).substr(0, std::string(GetParam().shown).size() + 7),
              std::string(GetParam().shown) + "*Break*");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CtrlCInBatch,
    testing::Values(CtrlCCase{"OnTheTitle", "\x03q ", 27, ""}, CtrlCCase{"AtTheMainMenu", " \x03q ", 27, ""},
                    CtrlCCase{"AtAPromptAfterTheKeysBeforeIt", "dp100\r\x03q ", 19, "         Units (XXX)? "}),
    caseName);

}  // namespace

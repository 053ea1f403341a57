// The terminal reads only so far ahead of the program: keys poured into a
// terminal too small to show the program take no more memory than a few,
// and a Ctrl+C typed behind them still ends the run (the real binary on a
// pseudo-terminal the test holds the master side of); keys typed faster
// than the program takes them queue only so far, and none is lost (the
// front end in this process).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "frontends/terminal/terminal.h"
#include "system/stop.h"
#include "tests/support/keystrokes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A pseudo-terminal of `columns` x `rows`: its master side, -1 for none.
int openPseudoTerminal(unsigned short columns, unsigned short rows) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    const winsize size{rows, columns, 0, 0};
    if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0 || ioctl(master, TIOCSWINSZ, &size) != 0)) {
        close(master);
        return -1;
    }
    return master;
}

// The program started on a terminal of `columns` x `rows` whose keys the
// test types and whose screen it drains (a full output would stall the
// program).
class PtyRun {
public:
    PtyRun(const std::string& directory, unsigned short columns, unsigned short rows) {
        master_ = openPseudoTerminal(columns, rows);
        if (master_ < 0) return;
        const std::string slave = ptsname(master_);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int terminal = open(slave.c_str(), O_RDWR);  // the controlling terminal
            for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(terminal, fd);
            if (chdir(directory.c_str()) != 0) _exit(127);
            setenv("TERM", "xterm-256color", 1);
            execl(NUCLIVO_BINARY, NUCLIVO_BINARY, "--terminal", static_cast<char*>(nullptr));
            _exit(127);
        }
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~PtyRun() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }

    // Drains the screen until it has shown `text` (true) or `timeout` passed.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10s) {
        for (const auto until = Clock::now() + timeout; Clock::now() < until;) {
            if (shown_.find(text) != std::string::npos) return true;
            drain(50);
        }
        return shown_.find(text) != std::string::npos;
    }
    // Types `bytes` as far as the terminal takes them, until `stall` passes
    // with none taken: how many it took.
    std::size_t pour(const std::string& bytes, std::chrono::milliseconds stall) {
        std::size_t written = 0;
        for (auto lastTaken = Clock::now(); written < bytes.size() && Clock::now() - lastTaken < stall;) {
            const ssize_t n =
                write(master_, bytes.data() + written, std::min<std::size_t>(bytes.size() - written, 65536));
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                lastTaken = Clock::now();
            } else {
                drain(10);
            }
        }
        return written;
    }
    // The exit status, or 128 + the signal it died of; -1 if it has not
    // ended within `timeout`.
    int waitForExit(std::chrono::milliseconds timeout = 10s) {
        for (const auto until = Clock::now() + timeout; status_ < 0 && Clock::now() < until;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                drain(20);
        }
        return status_;
    }
    // The most memory the program has held so far, in kB.
    long peakMemoryKb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string field; status >> field;) {
            if (field == "VmHWM:") {
                long kb = 0;
                status >> kb;
                return kb;
            }
        }
        return -1;
    }
    pid_t pid() const { return pid_; }

private:
    void drain(int timeoutMs) {
        pollfd screen{master_, POLLIN, 0};
        if (poll(&screen, 1, timeoutMs) <= 0) return;
        char buffer[65536];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;)
            shown_.append(buffer, static_cast<std::size_t>(n));
    }

    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string shown_;
};

class TooSmallTerminal : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("Please make it larger"));
    }
    const TempDirectory temporary;
    PtyRun run{temporary.path, 80, 24};
};

TEST_F(TooSmallTerminal, KeysPouredBehindTheNoticeTakeNoMoreMemoryThanAFew) {
    run.pour("x", 100ms);
    std::this_thread::sleep_for(300ms);
    const long few = run.peakMemoryKb();
    ASSERT_GT(few, 0);
    const std::size_t taken = run.pour(std::string(50 << 20, 'x'), 1s);
    // What the program has not read waits in the kernel: a few buffers' worth.
    EXPECT_LT(taken, 1u << 20);
    EXPECT_LT(run.peakMemoryKb() - few, 2048) << "kB more after " << taken << " bytes";
    kill(run.pid(), SIGTERM);  // and it still ends at once
    EXPECT_EQ(run.waitForExit(), 128 + SIGTERM);
}

// Keys past the program's read-ahead, and a Ctrl+C after them: the terminal
// is read on far enough to see it.
TEST_F(TooSmallTerminal, CtrlCBehindHeldKeysEndsTheProgram) {
    ASSERT_EQ(run.pour(std::string(6000, 'x'), 1s), 6000u);
    std::this_thread::sleep_for(300ms);
    run.pour("\x03", 1s);
    EXPECT_EQ(run.waitForExit(), 128 + SIGINT);
}

// The front end in this process, its keys from a terminal of 80 x 43 that
// a thread types into as fast as the terminal takes them, while the program
// takes a few keys at a time: the queue stays short, and every key comes in
// order, sequences split between reads too.
TEST(TerminalReadAhead, ReadsAheadOfTheProgramOnlySoFarAndLosesNoKey) {
    const int master = openPseudoTerminal(80, 43);
    ASSERT_GE(master, 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const int savedInput = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
    std::string typed;
    for (int i = 0; i < 5000; ++i) typed += std::string(1, static_cast<char>('a' + i % 26)) + "bc\x1b[1;5D";
    std::vector<Key> taken;
    std::size_t mostQueued = 0;
    {
        // Raw mode first: the line discipline would hold a line of its own.
        const std::unique_ptr<Display> display = makeTerminalDisplay(slave);
        std::atomic<bool> done = false;
        fcntl(master, F_SETFL, O_NONBLOCK);
        std::thread typist([&] {
            for (std::size_t at = 0; at < typed.size() && !done;) {
                pollfd room{master, POLLOUT, 0};
                if (poll(&room, 1, 50) <= 0) continue;
                const ssize_t n = write(master, typed.data() + at, typed.size() - at);
                if (n > 0) at += static_cast<std::size_t>(n);
            }
        });
        Console console = makeTestConsole();
        const std::size_t expected = terminalKeys(typed).size();
        while (taken.size() < expected && !breakRequested()) {
            display->collectKeys(console, console.keys.empty() ? 5000 : 0);
            if (console.keys.empty()) break;  // nothing came in 5 s
            mostQueued = std::max(mostQueued, console.keys.size());
            for (int i = 0; i < 100 && !console.keys.empty(); ++i) {
                taken.push_back(console.keys.front());
                console.keys.pop_front();
            }
        }
        done = true;
        typist.join();
    }
    dup2(savedInput, STDIN_FILENO);
    for (const int fd : {savedInput, slave, master}) close(fd);
    EXPECT_LE(mostQueued, 8192u) << "keys queued at the most";
    EXPECT_EQ(describeKeys(taken), describeKeys(terminalKeys(typed)));
}

}  // namespace

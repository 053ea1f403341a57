/*
 * Runs the program under imposed faults in two ways. RunningNuclivo forks and execs the binary
 * behind two pipes: the constructor starts it, type feeds keys while collecting output,
 * waitForScreen and signal act on it midway, and finish closes the input, reaps the child and
 * reports status, output and peak memory. runProgramInChild skips the exec and runs the linked-in
 * program in a forked copy, so that a write observer can sit inside it. The other functions build
 * key sequences with distinct units and read the log and snapshots back to tell which calculations
 * got through.
 */
#include "tests/e2e/faultrun.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/program.h"
#include "console/console.h"
#include "frontends/batch/batch.h"
#include "frontends/snapshots/snapshots.h"
#include "system/stop.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/testconsole.h"

namespace {

using namespace std::chrono_literals;

// In the child, before exec: never returns.
[[noreturn]] void startChild(const Launch& launch, int keys, int output) {
    // Opened before chdir and setuid, so a relative path counts from the test's directory and the
    // file is opened with the test's rights.
    if (!launch.inputPath.empty()) keys = open(launch.inputPath.c_str(), O_RDONLY);
    // The copies on 0, 1 and 2 stay open across exec, while the O_CLOEXEC originals close there.
    // Status 125 marks a failed setup step, 127 a failed exec.
    if (keys < 0 || dup2(keys, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(output, STDERR_FILENO) < 0 || chdir(launch.directory.c_str()) != 0)
        _exit(125);
    if (launch.userId >= 0) {
        const auto id = static_cast<uid_t>(launch.userId);
        // Groups go first: once setuid has given up root, the group calls would be refused.
        if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(125);
    }
    if (launch.fileSizeLimitBytes > 0) {
        const rlimit limit{static_cast<rlim_t>(launch.fileSizeLimitBytes),
                           static_cast<rlim_t>(launch.fileSizeLimitBytes)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (launch.memoryLimitBytes > 0) {
        const rlimit limit{static_cast<rlim_t>(launch.memoryLimitBytes), static_cast<rlim_t>(launch.memoryLimitBytes)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    for (const auto& setting : launch.environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<std::string> arguments = {NUCLIVO_BINARY, "--batch"};
    if (!launch.snapshotDirectory.empty()) {
        // Named from the program's directory, entered before the user
        // changes: that user may not search the directories above it.
        arguments.push_back("--snapshots");
        // With both paths absolute, /tmp/a/snap seen from /tmp/a becomes snap.
        arguments.push_back(
            std::filesystem::path(launch.snapshotDirectory).lexically_relative(launch.directory).string());
    }
    if (!launch.namespaceSetup.empty()) {
        // sh -c SCRIPT DIR nuclivo ARGS...: $0 is the directory, "$@" the program.
        const std::string run = launch.namespaceTeardown.empty()
                                    ? "exec \"$@\""
                                    : "set +e; \"$@\"; status=$?; " + launch.namespaceTeardown + "; exit $status";
        // The cd enters the directory anew, so a file system the setup mounted over it is the one
        // seen. Without a teardown, exec keeps the process id and signal reaches the program
        // itself; with one, the shell stays as its parent, and set +e lets the teardown follow a
        // failing program too.
        const std::string script = "set -e; " + launch.namespaceSetup + "; cd \"$0\"; " + run;
        arguments.insert(arguments.begin(), {"unshare", "-rm", "sh", "-c", script, launch.directory});
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

RunningNuclivo::RunningNuclivo(const Launch& launch) : launch_(launch) {
    std::signal(SIGPIPE, SIG_IGN);  // writing keys to a program that has ended
    // Pipes both ways: the output is no file, so a file size limit leaves it whole.
    int keys[2], output[2];
    // Without O_CLOEXEC the program would inherit the write end of its own input and never see
    // that input end.
    if (pipe2(keys, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("no pipes");
    pid_ = fork();
    if (pid_ == 0) startChild(launch_, keys[0], output[1]);
    // With no reader left in this process, a write after the child's death fails instead of
    // blocking on a full pipe.
    close(keys[0]);
    close(output[1]);
    keys_ = keys[1];
    output_ = output[0];
    // Lets drainOutput return when the pipe is empty instead of waiting for more.
    fcntl(output_, F_SETFL, O_NONBLOCK);
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

// Kills and reaps a child that finish has not; finish sets pid_ and keys_ to -1 once it has dealt
// with them.
RunningNuclivo::~RunningNuclivo() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (keys_ >= 0) close(keys_);
    close(output_);
}

void RunningNuclivo::drainOutput() {
    char buffer[4096];
    ssize_t count;
    while ((count = read(output_, buffer, sizeof buffer)) > 0)
        outputText_.append(buffer, static_cast<std::size_t>(count));
}

// An interrupted write is retried; after another failure the remaining keys are dropped without an
// error, and the test learns the outcome from finish.
void RunningNuclivo::type(const std::string& keys) {
    std::size_t written = 0;
    while (written < keys.size()) {
        drainOutput();
        const ssize_t count = write(keys_, keys.data() + written, keys.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;  // the program has stopped reading
        written += static_cast<std::size_t>(count);
    }
}

// Rereads the snapshots every 5 ms and counts those holding the text, so two occurrences in one
// snapshot count once.
bool RunningNuclivo::waitForScreen(const std::string& text, int count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int seen = 0;
        for (const auto& snapshot : snapshotTexts(launch_.snapshotDirectory))
            if (snapshot.find(text) != std::string::npos) ++seen;
        if (seen >= count) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Valid only before finish has reaped the child: pid_ is then -1, which kill takes as every
// process it may signal.
void RunningNuclivo::signal(int signalNumber) const { kill(pid_, signalNumber); }

Finished RunningNuclivo::finish(int timeoutMs) {
    Finished finished;
    close(keys_);
    keys_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    rusage usage{};
    for (;;) {
        // Drained on each turn, since a program blocked on a full output pipe would never end.
        drainOutput();
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) return finished;
        if (std::chrono::steady_clock::now() >= deadline) {
            finished.timedOut = true;
            kill(pid_, SIGKILL);
            wait4(pid_, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    pid_ = -1;
    // An exit with 2 gives 2; an end by SIGTERM (15) gives 143, and the SIGKILL of a timeout 137.
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.maxRssKb = usage.ru_maxrss;
    // Picks up what was written between the last drain and the end.
    drainOutput();
    finished.output = outputText_;
    return finished;
}

bool prepareDirectory(const std::string& directory, const std::string& commands) {
    return commands.empty() || std::system(("cd '" + directory + "' && " + commands).c_str()) == 0;
}

Finished runWithKeys(const Launch& launch, const std::string& keys) {
    RunningNuclivo run(launch);
    run.type(keys);
    return run.finish();
}

// The -1 for a test not run as root is the default of Launch::userId, so the result can be stored
// there as it is.
int unprivilegedUser(const std::vector<std::string>& directories) {
    if (geteuid() != 0) return -1;
    constexpr int Nobody = 65534;
    for (const auto& directory : directories) {
        if (::chown(directory.c_str(), Nobody, Nobody) != 0) throw std::runtime_error("chown failed");
        // lchown changes a symbolic link itself and leaves its target's owner alone.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
            if (::lchown(entry.path().c_str(), Nobody, Nobody) != 0) throw std::runtime_error("chown failed");
    }
    return Nobody;
}

bool mountNamespacesWork() {
    static const bool works = std::system("unshare -rm true >/dev/null 2>&1") == 0;
    return works;
}

std::string calculationKeys(const std::string& units) { return "100\r" + units + "\rt14.3\r"; }

std::string calculationsKeys(int count) {
    std::string keys = "dp";
    // A count of 2 gives dp, the keys for 000, n, the keys for 001, q.
    for (int i = 0; i < count; ++i) keys += calculationKeys(unitsFor(i)) + (i + 1 < count ? "n" : "q");
    return keys;
}

std::vector<std::string> calculationsUnits(int count) {
    std::vector<std::string> units;
    for (int i = 0; i < count; ++i) units.push_back(unitsFor(i));
    return units;
}

// Grows the expected log by one record per turn until it equals the real one: a header and two
// records match on the third turn and return 2.
int wholeRecords(const std::string& log, const std::vector<std::string>& units) {
    if (log.empty()) return 0;
    std::string expected = logHeader();
    for (std::size_t count = 0;; expected += logRecord({.units = units[count++]})) {
        if (log == expected) return static_cast<int>(count);
        // Checked before the loop's step, so units[count++] stays in range; a log no longer than
        // the expected text cannot match a longer one.
        if (count == units.size() || log.size() <= expected.size()) return -1;
    }
}

// Takes the fourth word of a result line, mCi in "Activity remaining 99.78123 mCi", and keeps
// units in order of first appearance, without repeats.
std::vector<std::string> shownResultUnits(const std::string& snapshotDirectory) {
    std::vector<std::string> units;
    for (const auto& snapshot : snapshotTexts(snapshotDirectory)) {
        std::istringstream lines(snapshot);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string first, second, value, unit;
            if (words >> first >> second >> value >> unit && first == "Activity" && second == "remaining" &&
                std::find(units.begin(), units.end(), unit) == units.end())
                units.push_back(unit);
        }
    }
    return units;
}

int runProgramInChild(const std::string& directory, const std::string& keys, WriteObserver observer) {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    // Nobody reads until the fork, so keys beyond the pipe's capacity would block this write for
    // good.
    if (keys.size() > PIPE_BUF * 8 || write(input[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("the keys do not fit the pipe");
    close(input[1]);
    // Text still buffered here would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int status = 125;
        if (dup2(input[0], STDIN_FILENO) >= 0 && chdir(directory.c_str()) == 0) {
            try {
                // Set after the fork, so the observer and any counters it changes act in the
                // child's memory only.
                setWriteObserver(observer);
                Console console;
                const std::unique_ptr<Display> display = withSnapshots(makeBatchDisplay(), "snap");
                initConsole(console, &testFont(), display.get());
                status = runProgram(console);
                if (endSignal()) status = 128 + endSignal();
            } catch (...) {}
        }
        // Leaves without the exit handlers and static destructors the child copied from the test
        // process.
        _exit(status);
    }
    close(input[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string unitsFor(int index) {
    static const std::string symbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int base = static_cast<int>(symbols.size());
    // The index in base 62, lowest digit last: 61 gives 00z, 62 gives 010, and 238328 wraps round
    // to 000.
    const auto symbol = [&](int value) { return symbols[static_cast<std::size_t>(value % base)]; };
    return {symbol(index / (base * base)), symbol(index / base), symbol(index)};
}

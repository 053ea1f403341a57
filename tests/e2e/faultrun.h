#pragma once
// The real binary under faults: keys through a pipe (so it waits for more)
// or from a file, signals, a file size limit, a private mount namespace
// with read-only or full file systems, and the memory it used. And the
// program itself in a child process, watched at each write.
#include <sys/types.h>

#include <string>
#include <vector>

#include "system/files.h"
#include "tests/support/sanitizer.h"

struct Launch {
    std::string directory;          // the current directory of the program
    std::string snapshotDirectory;  // --snapshots DIR (an absolute path), none when empty
    long fileSizeLimitBytes = 0;    // RLIMIT_FSIZE, none when 0
    // Shell commands run first in a private mount namespace, in `directory`;
    // the program is then started in `directory` as the namespace sees it.
    std::string namespaceSetup;
    // Run in the namespace after the program, in `directory`, the program's
    // status kept: to copy out what a namespace's own file system holds.
    std::string namespaceTeardown;
    int userId = -1;                       // run as this user (and group of the same number); -1: as the test
    std::string inputPath;                 // standard input from this file instead of the keys' pipe
    long memoryLimitBytes = 0;             // RLIMIT_AS, none when 0: a program that grows ends instead
    std::vector<std::string> environment;  // NAME=value, set for the program
};

struct Finished {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    long maxRssKb = 0;
    std::string output;  // standard output and standard error
    bool timedOut = false;
};

class RunningNuclivo {
public:
    explicit RunningNuclivo(const Launch& launch);
    ~RunningNuclivo();
    RunningNuclivo(const RunningNuclivo&) = delete;
    RunningNuclivo& operator=(const RunningNuclivo&) = delete;

    void type(const std::string& keys);
    // True once `count` snapshots contain `text` (within `timeoutMs`).
    bool waitForScreen(const std::string& text, int count = 1, int timeoutMs = 20000) const;
    void signal(int signalNumber) const;
    pid_t pid() const { return pid_; }
    // Ends the input and waits for the program to end.
    Finished finish(int timeoutMs = 120000);

private:
    Launch launch_;
    pid_t pid_ = -1;
    int keys_ = -1;
    int output_ = -1;
    std::string outputText_;
    void drainOutput();
};

// The failure report's text after its message.
inline const std::string ReportTail = " in line No line number in module NUCLIVOS at address ";

// Runs to the end with `keys` as the whole input.
Finished runWithKeys(const Launch& launch, const std::string& keys);

// Runs shell `commands` in `directory` (nothing when empty); false when they fail.
bool prepareDirectory(const std::string& directory, const std::string& commands);

// Whether a private mount namespace can be made here.
bool mountNamespacesWork();
// For a fault that file permissions make: as root, the user to run as
// (nobody, given `directories`); otherwise the test's own user.
int unprivilegedUser(const std::vector<std::string>& directories);

// The keys of the calculation LoggedCalculation stands for by default
// (tests/support/logrecord.h), in `units`, from the activity prompt to the result.
std::string calculationKeys(const std::string& units);
// Three-character units, different for every `index` below 238328.
std::string unitsFor(int index);
// `count` calculations in units of their own from the main menu (D P, each
// then N, the last Q back to the menu), and the units.
std::string calculationsKeys(int count);
std::vector<std::string> calculationsUnits(int count);

// How many of the records in `units` (from the first, in order) `log`
// holds after its header; 0 for an empty log; -1 when it holds anything
// else, such as part of a record or of the header.
int wholeRecords(const std::string& log, const std::vector<std::string>& units);
// The units of every result ("Activity remaining ...") the text snapshots
// in `snapshotDirectory` show.
std::vector<std::string> shownResultUnits(const std::string& snapshotDirectory);

// The program itself, as the binary runs it in batch, in a child process
// in `directory`: `keys` on standard input, snapshots in snap/, and
// `observer` watching every write (setWriteObserver). Returns the status,
// or 128 + the signal that ended the child.
int runProgramInChild(const std::string& directory, const std::string& keys, WriteObserver observer);

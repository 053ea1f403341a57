#pragma once
// The real binary under faults: keys through a pipe (so it waits for more),
// signals, a file size limit, a private mount namespace with read-only or
// full file systems, and the memory it used.
#include <sys/types.h>

#include <string>
#include <vector>

struct Launch {
    std::string directory;          // the current directory of the program
    std::string snapshotDirectory;  // --snapshots DIR (an absolute path), none when empty
    long fileSizeLimitBytes = 0;    // RLIMIT_FSIZE, none when 0
    // Shell commands run first in a private mount namespace, in `directory`;
    // the program is then started in `directory` as the namespace sees it.
    std::string namespaceSetup;
    int userId = -1;  // run as this user (and group of the same number); -1: as the test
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

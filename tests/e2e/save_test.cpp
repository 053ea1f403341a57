// Saving: nothing is left beside the target when the run dies during a
// save, and the target is whole, old or new; a symbolic link is saved
// through, to the file it names; a target that may be written in a
// directory that takes no new file, or that has other names, is rewritten
// in place with its old content kept until the new one is on the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "sessionlog/savesession.h"
#include "sessionlog/sessionlog.h"
#include "tests/e2e/faultrun.h"
#include "tests/support/casename.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"
#include "tests/support/tempdirtest.h"
#include "tests/support/testconsole.h"

namespace {

namespace fs = std::filesystem;

// The paths under `directory` named as a save's temporary files are
// (.NAME.txt.nuclivo-XXXXXX), or its copies of a target's old content.
std::vector<std::string> temporaryCopies(const std::string& directory) {
    static const std::regex pattern("\\.?.*\\.txt\\.nuclivo-(old-)?[A-Za-z0-9]{6}");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (std::regex_match(entry.path().filename().string(), pattern))
            found.push_back(entry.path().lexically_relative(directory).string());
    std::sort(found.begin(), found.end());
    return found;
}

// Whether files without a name can be made in `directory` (O_TMPFILE).
bool unnamedFilesWork(const std::string& directory) {
    const int descriptor = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor >= 0) close(descriptor);
    return descriptor >= 0;
}

void killAtTheCopysFirstWrite(const TextFile& file) {
    if (file.name == "a.txt") std::raise(SIGKILL);
}

TEST(SaveKilled, LeavesNoTemporaryCopyBehind) {
    const TempDirectory dir;
    const int status = runProgramInChild(dir.path, "dp" + calculationKeys("abc") + "qsa\r", killAtTheCopysFirstWrite);
    ASSERT_EQ(status, 128 + SIGKILL);
    EXPECT_FALSE(fs::exists(dir.path + "/a.txt"));
    if (unnamedFilesWork(dir.path))
        EXPECT_EQ(temporaryCopies(dir.path), std::vector<std::string>{});
    else
        std::cout << "no unnamed files here: the next save removes the copy\n";

    // The next save of that name leaves nothing but the file, in any case.
    Launch launch;
    launch.directory = dir.path;
    const Finished run = runWithKeys(launch, "dp" + calculationKeys("def") + "qsa\rqq ");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(dir.path + "/a.txt"), logHeader() + logRecord({.units = "def"}));
    EXPECT_EQ(temporaryCopies(dir.path), std::vector<std::string>{});
}

// Where a kill during an in-place save leaves the old content: the target
// itself before any of the copy reaches it, its kept copy after.
int killAtWrite = 0;

void killAtTheCountedWrite(const TextFile& file) {
    static int writes = 0;
    if (file.name == "a.txt" && ++writes == killAtWrite) std::raise(SIGKILL);
}

TEST(SaveKilled, InPlaceKeepsTheOldContentWhole) {
    for (const int write : {1, 60}) {
        const TempDirectory dir;
        const std::string old = "old content\r\n" + std::string(5000, 'o');
        writeFile(dir.path + "/a.txt", old);
        ASSERT_EQ(link((dir.path + "/a.txt").c_str(), (dir.path + "/b.txt").c_str()), 0);
        killAtWrite = write;
        ASSERT_EQ(runProgramInChild(dir.path, calculationsKeys(20) + "sa\r", killAtTheCountedWrite), 128 + SIGKILL);
        const auto kept = temporaryCopies(dir.path);
        if (write == 1) {
            EXPECT_EQ(readFile(dir.path + "/a.txt"), old) << "killed at write " << write;
        } else {
            EXPECT_NE(readFile(dir.path + "/a.txt"), old) << "the kill came too late to test anything";
        }
        ASSERT_EQ(kept.size(), 1u) << "killed at write " << write;
        EXPECT_EQ(readFile(dir.path + "/" + kept[0]), old) << "killed at write " << write;
    }
}

// Random kills during saves of a large log, each in a process of its own
// forked from a run with the log open; the target is always whole, and
// what a kill leaves the next save removes.
class SaveKilledAtRandom : public TempDirTest, public testing::WithParamInterface<bool> {
protected:
    static inline int notify = -1;  // written at the copy's first write
    static void notifyAtTheFirstWrite(const TextFile& file) {
        if (file.name == "big.txt" && notify >= 0) {
            const char byte = 1;
            (void)!write(notify, &byte, 1);
            notify = -1;
        }
    }
    void TearDown() override {
        closeSessionLog(log);
        closeAllFiles();
        TempDirTest::TearDown();
    }
    void addRecord(int i) {
        appendRecord(console, log,
                     DecayRecord{.halfLifeDays = 14.3f,
                                 .decayDays = static_cast<float>(i + 1),
                                 .startDateText = "010194",
                                 .startingActivity = 100.0f,
                                 .unitsText = "mCi",
                                 .endDateText = "123194",
                                 .remainingActivity = 1.0f});
    }
    // Saves in a child, killed `delay` after the copy's first write (never
    // when negative); how long the save took from that write.
    std::chrono::microseconds saveInChild(std::chrono::microseconds delay) {
        int pipe[2];
        EXPECT_EQ(pipe2(pipe, O_CLOEXEC), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(pipe[0]);
            notify = pipe[1];
            setWriteObserver(notifyAtTheFirstWrite);
            typeKeys(console, "big\r");
            try {
                saveSession(console, log);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        close(pipe[1]);
        char byte;
        EXPECT_EQ(read(pipe[0], &byte, 1), 1);
        close(pipe[0]);
        const auto started = std::chrono::steady_clock::now();
        if (delay.count() >= 0) {
            std::this_thread::sleep_for(delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (delay.count() < 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }
    Console console = makeGraphicsConsole();
    SessionLog log;
};

// Over an existing target a kill may leave a temporary file, in the moment
// between its naming and the rename; the next save removes it. A new
// target is linked under its own name: no kill leaves anything else.
TEST_P(SaveKilledAtRandom, LeavesAWholeTargetAndNothingTheNextSaveKeeps) {
    const bool targetExists = GetParam();
    constexpr int Kills = 200;
    openSessionLog(console, log);
    for (int i = 0; i < 500; ++i) addRecord(i);
    const auto duration = saveInChild(std::chrono::microseconds(-1));
    std::string saved = readFile("big.txt");
    ASSERT_EQ(saved, readFile("nuctemp.dat"));
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<long> delays(0, duration.count() * 6 / 5);
    int leftBehind = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        if (!targetExists) {
            std::filesystem::remove("big.txt");
            saved.clear();
        }
        addRecord(kill);  // each save's content differs from the one before
        const std::string current = readFile("nuctemp.dat");
        saveInChild(std::chrono::microseconds(delays(random)));
        const std::string target = readFile("big.txt");
        ASSERT_TRUE(target == saved || target == current)
            << "a target of " << target.size() << " bytes after kill " << kill;
        saved = target;
        auto names = directoryEntries();
        std::erase(names, "big.txt");
        leftBehind += names.size() > 1;
        for (const auto& name : names)
            ASSERT_TRUE(name == "nuctemp.dat" || (targetExists && name.starts_with(".big.txt.nuclivo-"))) << name;
    }
    std::cout << leftBehind << " of " << Kills << " kills left a temporary file (a save of " << duration.count()
              << " us)\n";
    typeKeys(console, "big\r");
    saveSession(console, log);
    EXPECT_EQ(readFile("big.txt"), readFile("nuctemp.dat"));
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"big.txt", "nuctemp.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveKilledAtRandom, testing::Values(true, false),
                         [](const auto& testCase) { return testCase.param ? "OverAFile" : "ANewFile"; });

struct SavedCase {
    const char* name;
    std::string prepare;
    const char* fileBase;
    const char* savedPath;  // where the copy must be
    const char* linkPath;   // still a symbolic link afterwards; none when empty
    std::string kept;       // files that must be there still, separated by blanks
    bool byPermissions;
};

void PrintTo(const SavedCase& c, std::ostream* out) { *out << c.name; }

class SaveGoesThrough : public testing::TestWithParam<SavedCase> {};

TEST_P(SaveGoesThrough, ToTheFileMeantAndLeavesNoCopy) {
    const SavedCase& c = GetParam();
    const TempDirectory dir;
    ASSERT_TRUE(prepareDirectory(dir.path, c.prepare));
    Launch launch;
    launch.directory = dir.path;
    launch.environment = {"XDG_STATE_HOME=" + dir.path + "/state"};
    if (c.byPermissions) launch.userId = unprivilegedUser({dir.path});

    const Finished run = runWithKeys(launch, "dp" + calculationKeys("abc") + "qs" + c.fileBase + "\rqq ");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(dir.path + "/" + c.savedPath), logHeader() + logRecord({.units = "abc"}));
    if (*c.linkPath) {
        EXPECT_TRUE(fs::is_symlink(dir.path + "/" + c.linkPath));
    }
    // No temporary copy is left but those of other names kept.
    std::istringstream names(c.kept);
    std::vector<std::string> kept;
    for (std::string name; names >> name;) {
        EXPECT_TRUE(fs::exists(dir.path + "/" + name)) << name;
        kept.push_back(name);
    }
    for (const auto& copy : temporaryCopies(dir.path))
        EXPECT_NE(std::find(kept.begin(), kept.end(), copy), kept.end()) << copy << " is left";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveGoesThrough,
    testing::Values(SavedCase{"ThroughALink", "mkdir real && printf old >real/t.txt && ln -s real/t.txt link.txt",
                              "link", "real/t.txt", "link.txt", "", false},
                    SavedCase{"ThroughALinkToNoFileYet", "mkdir real && ln -s real/new.txt link.txt", "link",
                              "real/new.txt", "link.txt", "", false},
                    // A relative link names a file from the link's own directory.
                    SavedCase{"ThroughALinkInADirectory",
                              "mkdir sub other && printf old >other/t.txt && ln -s ../other/t.txt sub/l.txt", "sub/l",
                              "other/t.txt", "sub/l.txt", "", false},
                    // Only the temporary files that no live run holds go, of a.txt and of
                    // any other file; the user's files of any name stay, even those that
                    // look like one.
                    SavedCase{"OverTheCopiesOfARunThatDied",
                              "printf x >.a.txt.nuclivo-Ab12Cd && printf y >.a.txt.nuclivo-Zz9 && "
                              "printf z >.b.txt.nuclivo-Ab12Cd && echo keep >a.txt-backup && echo d >a.txt-241220 && "
                              "echo w >a.txt-Ab12Cd && mkdir .a.txt.nuclivo-Dir123 && "
                              "ln -s a.txt-backup .a.txt.nuclivo-Lnk123",
                              "a", "a.txt", "",
                              ".a.txt.nuclivo-Zz9 a.txt-backup a.txt-241220 a.txt-Ab12Cd "
                              ".a.txt.nuclivo-Dir123 .a.txt.nuclivo-Lnk123",
                              false},
                    // The old content's copy is kept in the state directory meanwhile.
                    SavedCase{"InPlaceWhereTheDirectoryTakesNoNewFile",
                              "mkdir locked state && printf old >locked/a.txt && chmod 555 locked", "locked/a",
                              "locked/a.txt", "", "", true},
                    // Every name of the file sees the new content.
                    SavedCase{"InPlaceForAFileOfTwoNames",
                              "printf 'old content, longer than the new one will be%01000d' 0 >a.txt && ln a.txt b.txt",
                              "a", "b.txt", "", "a.txt", false}),
    caseName);

}  // namespace

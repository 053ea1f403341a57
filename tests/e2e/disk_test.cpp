// File-system faults: a log that cannot be written ends the run through the
// failure report with everything written before intact; a saved copy that
// cannot be made is reported on the save screen and the session goes on.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "tests/e2e/faultrun.h"
#include "tests/support/casename.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

// Every entry under `path` with its bytes (a link as what it names, any
// other entry but a regular file as its type), read without opening
// anything that could block.
std::map<std::string, std::string> contents(const std::string& path) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        const fs::file_status status = entry.symlink_status();
        entries[entry.path().string()] = fs::is_symlink(status) ? "<link " + fs::read_symlink(entry).string() + ">"
                                         : fs::is_regular_file(status)
                                             ? readFile(entry.path().string())
                                             : "<type " + std::to_string(static_cast<int>(status.type())) + ">";
    }
    return entries;
}

// A socket's name in `directory`, left behind by a server gone.
void makeSocket(const std::string& directory, const std::string& name) {
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = directory + "/" + name;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(server);
}

struct LogLimitCase {
    const char* name;
    long extraBytes;  // the size limit, beyond the header and `recordsKept` records
    int recordsKept;
};

void PrintTo(const LogLimitCase& c, std::ostream* out) { *out << c.name; }

class LogOnFullDisk : public testing::TestWithParam<LogLimitCase> {};

TEST_P(LogOnFullDisk, EndsWithDiskFullAndKeepsWhatWasWritten) {
    const TempDirectory dir;
    const std::string header = logHeader();
    std::string keys = "dp", allRecords;
    for (int i = 0; i < 5; ++i) {
        keys += calculationKeys(unitsFor(i)) + "n";
        allRecords += logRecord({.units = unitsFor(i)});
    }
    const std::size_t recordSize = logRecord({}).size();
    const std::size_t kept =
        GetParam().recordsKept > 0 ? header.size() + static_cast<std::size_t>(GetParam().recordsKept) * recordSize : 0;
    Launch launch;
    launch.directory = dir.path;
    launch.fileSizeLimitBytes = static_cast<long>(kept) + GetParam().extraBytes;

    const Finished run = runWithKeys(launch, keys);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("\r\nDisk full" + ReportTail), std::string::npos) << run.output;
    const std::string log = readFile(dir.path + "/nuctemp.dat");
    EXPECT_GE(log.size(), kept);
    EXPECT_LT(log.size(), kept + recordSize);
    EXPECT_EQ(log, (header + allRecords).substr(0, log.size()));  // nothing but what was meant, in order
    // Only whole records: the one that did not fit is taken back.
    EXPECT_EQ(wholeRecords(log, calculationsUnits(5)), GetParam().recordsKept);
}

INSTANTIATE_TEST_SUITE_P(Limits, LogOnFullDisk,
                         testing::Values(LogLimitCase{"InTheHeader", 60, 0}, LogLimitCase{"InTheFourthRecord", 150, 3}),
                         caseName);

TEST(LogOnFullFileSystem, KeepsWholeRecordsAndEveryResultShown) {
    if (!mountNamespacesWork()) GTEST_SKIP() << "no mount namespaces here";
    const TempDirectory scratch;
    const std::string dir = scratch.path + "/work";
    std::filesystem::create_directory(dir);
    Launch launch;
    launch.directory = dir;
    launch.snapshotDirectory = scratch.path + "/snap";
    // Four pages of 4 KB: the log runs out of room part way through a record.
    launch.namespaceSetup = "mount -t tmpfs -o size=16k none .";
    launch.namespaceTeardown = "cp nuctemp.dat ../kept.dat";  // the file system goes with the namespace

    const int count = 80;
    const Finished run = runWithKeys(launch, calculationsKeys(count) + "q ");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("\r\nDisk full" + ReportTail), std::string::npos) << run.output;
    const std::string log = readFile(scratch.path + "/kept.dat");
    const int kept = wholeRecords(log, calculationsUnits(count));
    EXPECT_GT(kept, 40) << log.size() << " bytes";
    EXPECT_LT(kept, count);
    const auto shown = shownResultUnits(launch.snapshotDirectory);
    EXPECT_EQ(shown, calculationsUnits(kept));
}

struct StartCase {
    const char* name;
    std::string prepare;         // shell commands in the directory, before the run
    std::string namespaceSetup;  // in a private mount namespace
    const char* message;
    bool byPermissions;           // made by file modes, which root ignores
    const char* socketName = "";  // a socket made in the directory, none when empty
    const char* detail = "";      // the line on standard error after "nuclivo: ", unchecked when empty
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class CannotStartTheLog : public testing::TestWithParam<StartCase> {};

TEST_P(CannotStartTheLog, ReportsAndTouchesNothing) {
    const StartCase& c = GetParam();
    if (!c.namespaceSetup.empty() && !mountNamespacesWork()) GTEST_SKIP() << "no mount namespaces here";
    // The program's directory, and the snapshots beside it.
    const TempDirectory scratch;
    const std::string dir = scratch.path + "/work", snapshots = scratch.path + "/snap";
    std::filesystem::create_directory(dir);
    writeFile(dir + "/keep.txt", "kept\r\n");
    ASSERT_TRUE(prepareDirectory(dir, c.prepare));
    if (*c.socketName) makeSocket(dir, c.socketName);
    const auto before = contents(dir);
    Launch launch;
    launch.directory = dir;
    launch.snapshotDirectory = snapshots;
    launch.namespaceSetup = c.namespaceSetup;
    if (c.byPermissions) launch.userId = unprivilegedUser({scratch.path});

    const Finished run = runWithKeys(launch, "dp" + calculationKeys("mCi") + "qq ");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(std::string("\r\n") + c.message + ReportTail), std::string::npos) << run.output;
    if (*c.detail) {
        EXPECT_NE(run.output.find(std::string("nuclivo: ") + c.detail + "\n"), std::string::npos) << run.output;
    }
    EXPECT_EQ(contents(dir), before);
    // The report comes before the title screen.
    EXPECT_EQ(contents(snapshots).size(), 2u);  // one picture and its text
}

INSTANTIATE_TEST_SUITE_P(
    Directories, CannotStartTheLog,
    testing::Values(StartCase{"NuctempIsADirectory", "mkdir nuctemp.dat", "", "Path/File access error", false},
                    StartCase{"ReadOnlyFileSystem", "printf 'old log\\r\\n' >nuctemp.dat",
                              "mount --bind . . && mount -o remount,bind,ro .", "Permission denied", false},
                    StartCase{"DirectoryNotWritable", "chmod 555 .", "", "Path/File access error", true},
                    StartCase{"ReadOnlyLog", "printf 'old log\\r\\n' >nuctemp.dat && chmod 444 nuctemp.dat", "",
                              "Path/File access error", true},
                    // Special files: none may hold the start up (a FIFO without a reader blocked its open).
                    StartCase{"NuctempIsAFifo", "mkfifo nuctemp.dat", "", "Path/File access error", false, "",
                              "nuctemp.dat: not a regular file (a FIFO)"},
                    StartCase{"NuctempIsADevice", "ln -s /dev/null nuctemp.dat", "", "Path/File access error", false,
                              "", "/dev/null: not a regular file (a character device)"},
                    StartCase{"NuctempIsASocket", "", "", "Path/File access error", false, "nuctemp.dat",
                              "nuctemp.dat: not a regular file (a socket)"}),
    caseName);

struct SaveCase {
    const char* name;
    std::string namespaceSetup;
    std::string prepare;
    const char* fileBase;
    const char* message;
    bool byPermissions;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveFails : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveFails, ShowsTheMessageAsksAgainAndTheLogGoesOn) {
    const SaveCase& c = GetParam();
    if (!c.namespaceSetup.empty() && !mountNamespacesWork()) GTEST_SKIP() << "no mount namespaces here";
    const TempDirectory dir;
    ASSERT_TRUE(prepareDirectory(dir.path, c.prepare));
    Launch launch;
    launch.directory = dir.path;
    launch.snapshotDirectory = dir.path + "/snap";
    launch.namespaceSetup = c.namespaceSetup;
    if (c.byPermissions) launch.userId = unprivilegedUser({dir.path});

    const Finished run = runWithKeys(
        launch, "dp" + calculationKeys("abc") + "qs" + c.fileBase + "\rgood\r" + "dp" + calculationKeys("def") + "qq ");
    EXPECT_EQ(run.status, 0) << run.output;
    bool reported = false;
    for (const auto& snapshot : snapshotTexts(launch.snapshotDirectory))
        reported =
            reported || (snapshotRow(snapshot, 22) ==
                             std::string(9, ' ') + c.message + std::string(71 - std::string(c.message).size(), ' ') &&
                         snapshotRow(snapshot, 20).rfind("         Name of File ( extension will be .txt )? ", 0) == 0);
    EXPECT_TRUE(reported) << "no save screen with \"" << c.message << "\" at row 22 and the name asked again";
    EXPECT_EQ(readFile(dir.path + "/good.txt"), logHeader() + logRecord({.units = "abc"}));
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"),
              logHeader() + logRecord({.units = "abc"}) + logRecord({.units = "def"}));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveFails,
    testing::Values(SaveCase{"MissingDirectory", "", "", "nodir/a", "Path not found", false},
                    SaveCase{"ReadOnlyDirectory", "mkdir ro && mount -t tmpfs -o ro,size=16k none ro", "", "ro/a",
                             "Permission denied", false},
                    SaveCase{"FullDisk",
                             "mkdir full && mount -t tmpfs -o size=16k none full && "
                             "(dd if=/dev/zero of=full/fill bs=4096 2>/dev/null || true)",
                             "", "full/a", "Disk full", false},
                    SaveCase{"DirectoryNotWritable", "", "mkdir locked && chmod 555 locked", "locked/a",
                             "Path/File access error", true},
                    SaveCase{"ReadOnlyFileInADirectoryNotWritable", "",
                             "mkdir locked && printf old >locked/a.txt && chmod 444 locked/a.txt "
                             "&& chmod 555 locked",
                             "locked/a", "Path/File access error", true},
                    // Special files are not replaced, and a FIFO does not hold the save up.
                    SaveCase{"Fifo", "", "mkfifo fifo.txt", "fifo", "Path/File access error", false},
                    SaveCase{"LinkToADevice", "", "ln -s /dev/null null.txt", "null", "Path/File access error", false},
                    // The log itself, by any name: a copy over it would free it for another run.
                    SaveCase{"LinkToTheLog", "", "ln -s nuctemp.dat log.txt", "log", "Path/File access error", false},
                    SaveCase{"SecondNameOfTheLog", "", "printf x >nuctemp.dat && ln nuctemp.dat log.txt", "log",
                             "Path/File access error", false}),
    caseName);

}  // namespace

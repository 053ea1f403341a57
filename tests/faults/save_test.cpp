// Saving: nothing is left beside the target when the run dies during a
// save; a symbolic link is saved through, to the file it names; a target
// that may be written in a directory that takes no new file is rewritten
// in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/faults/faultrun.h"
#include "tests/support/casename.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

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
                    // Only the temporary files of a.txt that no live run holds go; the
                    // user's files of any name stay, even those that look like one.
                    SavedCase{"OverTheCopiesOfARunThatDied",
                              "printf x >.a.txt.nuclivo-Ab12Cd && printf y >.a.txt.nuclivo-Zz9 && "
                              "printf z >.b.txt.nuclivo-Ab12Cd && echo keep >a.txt-backup && echo d >a.txt-241220 && "
                              "echo w >a.txt-Ab12Cd && mkdir .a.txt.nuclivo-Dir123 && "
                              "ln -s a.txt-backup .a.txt.nuclivo-Lnk123",
                              "a", "a.txt", "",
                              ".a.txt.nuclivo-Zz9 .b.txt.nuclivo-Ab12Cd a.txt-backup a.txt-241220 a.txt-Ab12Cd "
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

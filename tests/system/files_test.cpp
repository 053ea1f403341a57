// The file layer: name rules, the failures of the system as RunErrors,
// reading lines, replacements and closing everything on the way out.
#include "system/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "system/runerror.h"
#include "tests/support/casename.h"
#include "tests/support/filebytes.h"
#include "tests/support/resourcelimit.h"
#include "tests/support/tempdirtest.h"

namespace {

struct NameCase {
    const char* name;
    bool accepted;
};

// GoogleTest finds this by the argument's type and shows the name quoted, with control characters
// escaped, instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.name)); }

class FileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, FollowsTheNameRules) {
    const NameCase& c = GetParam();
    if (c.accepted) {
        EXPECT_NO_THROW(checkFileName(c.name));
    } else {
        try {
            checkFileName(c.name);
            ADD_FAILURE() << "accepted";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number, 64);
            EXPECT_EQ(error.message, "Bad file name");
        }
    }
}

// The accepted names mark the limits of the rules: one letter and a colon in front, either slash,
// dots in a directory's name and bytes from 0x80. A second dot in the last part, a colon after two
// letters or a digit, and control bytes are refused.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    ::testing::Values(NameCase{"results.txt", true}, NameCase{"a:x.txt", true}, NameCase{"sub/x.txt", true},
                      NameCase{"sub\\x.txt", true}, NameCase{"../x.txt", true}, NameCase{"a.b/x.txt", true},
                      NameCase{"\x80\xff~!@#$%^&().txt", true}, NameCase{"", false}, NameCase{"a.txt.txt", false},
                      NameCase{"sub/a.b.txt", false}, NameCase{"x*.txt", false}, NameCase{"x?.txt", false},
                      NameCase{"x\".txt", false}, NameCase{"x+.txt", false}, NameCase{"x,.txt", false},
                      NameCase{"x;.txt", false}, NameCase{"x<.txt", false}, NameCase{"x=.txt", false},
                      NameCase{"x>.txt", false}, NameCase{"x[.txt", false}, NameCase{"x].txt", false},
                      NameCase{"x|.txt", false}, NameCase{"ab:c.txt", false}, NameCase{"1:x.txt", false},
                      NameCase{"x\x01.txt", false}, NameCase{"x\x1f.txt", false}));

class FileLayerTest : public TempDirTest {
protected:
    // Files a test left open are closed while its directory is still the current one, so relative
    // names mean what they meant in the test.
    void TearDown() override {
        closeAllFiles();
        TempDirTest::TearDown();
    }
};

// Gives 0 for a step that returns. An exception of another type passes through and fails the test.
int errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const RunError& error) {
        return error.number;
    }
    return 0;
}

struct OpenCase {
    const char* what;
    std::function<TextFile*()> open;
    int number;
};

// A plain file where a directory should be counts as a missing directory (76), not as a missing
// file (53). The look at the directory at the end shows that no failed open left an entry behind,
// temporary ones included.
TEST_F(FileLayerTest, FailuresOfTheSystemBecomeRunErrors) {
    std::filesystem::create_directory("d");
    writeFile("f.txt", "x");
    const OpenCase cases[] = {
        {"create in a missing directory", [] { return openForOutput("zz/q.txt"); }, 76},
        {"create below a plain file", [] { return openForOutput("f.txt/q.txt"); }, 76},
        {"create a directory's name", [] { return openForOutput("d"); }, 75},
        {"create with a bad name", [] { return openForOutput("a.b.txt"); }, 64},
        {"create a name too long", [] { return openForOutput(std::string(300, 'x')); }, 64},
        {"read a missing file", [] { return openForInput("missing.txt"); }, 53},
        {"read in a missing directory", [] { return openForInput("zz/x.txt"); }, 76},
        {"read a directory", [] { return openForInput("d"); }, 75},
        {"append to a missing file", [] { return openForAppend("missing.txt"); }, 53},
        {"replace in a missing directory", [] { return openReplacement("zz\\q.txt"); }, 76},
        {"replace a directory", [] { return openReplacement("d"); }, 75},
    };
    for (const OpenCase& c : cases) {
        TextFile* file = nullptr;
        EXPECT_EQ(errorOf([&] { file = c.open(); }), c.number) << c.what;
        EXPECT_EQ(file, nullptr) << c.what;
    }
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"d", "f.txt"}));
}

TEST_F(FileLayerTest, NoFreeHandleIsTooManyFiles) {
    // A new descriptor is the lowest free number, and RLIMIT_NOFILE is one above the highest
    // allowed. With 0 to 5 in use this gives 6, and a limit of 6 leaves no number for the next
    // open.
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    int number = 0;
    withResourceLimit(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree),
                      [&] { number = errorOf([] { openForOutput("x.txt"); }); });
    EXPECT_EQ(number, 67);
}

TEST_F(FileLayerTest, AShortWriteIsDiskFullAndClosesTheFile) {
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, it
    // lets the write fail with an error that the file layer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    TextFile* file = openForOutput("big.txt");
    writeBytes(*file, std::string(20, 'x'));  // held in the buffer
    int number = 0;
    withResourceLimit(RLIMIT_FSIZE, 10, [&] { number = errorOf([&] { flushFile(*file); }); });
    EXPECT_EQ(number, 61);
    EXPECT_EQ(file->descriptor, -1);
    // The failed flush has closed the descriptor already, but the caller still holds the TextFile
    // and must be able to close it without a second error.
    EXPECT_NO_THROW(closeFile(file));
    EXPECT_EQ(readFile("big.txt"), "");  // the 10 bytes that went are taken back
}

struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

// Only a CR ends a line, and an LF right behind it goes with it; elsewhere an LF is part of the
// text. Bytes after the last CR make a line of their own, but a file that ends in CR LF has no
// empty line after it.
TEST_F(FileLayerTest, ReadsLinesEndedByCarriageReturns) {
    const std::string longLine(5000, 'q');
    // 4095 letters and the CR make 4096 bytes. If the reader forgot the CR at the block's edge,
    // the next line would read as "\nn" instead of "n".
    const std::string blockLine(4095, 'b');  // its CR ends the first block, the LF starts the next
    const LinesCase cases[] = {
        {"empty file", "", {}},
        {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"CR alone ends a line", "a\rb\r\n", {"a", "b"}},
        {"LF alone is text", "a\nb\r\n", {"a\nb"}},
        {"byte 26 is text", "x\x1ay\r\nz\r\n", {"x\x1ay", "z"}},
        {"last line without its end", "a\r\nend", {"a", "end"}},
        {"a line longer than a block", longLine + "\r\ne", {longLine, "e"}},
        {"CR LF split between blocks", blockLine + "\r\nn\r\n", {blockLine, "n"}},
    };
    for (const LinesCase& c : cases) {
        writeFile("in.txt", c.bytes);
        TextFile* file = openForInput("in.txt");
        std::vector<std::string> lines;
        for (std::string line; readLine(*file, line);) lines.push_back(line);
        closeFile(file);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(FileLayerTest, WritesAreBufferedUntilFlushed) {
    TextFile* file = openForOutput("out.txt");
    writeBytes(*file, "abc");
    EXPECT_EQ(readFile("out.txt"), "");
    flushFile(*file);
    EXPECT_EQ(readFile("out.txt"), "abc");
    writeBytes(*file, std::string(600, 'z'));  // more than the buffer holds goes out at once
    EXPECT_EQ(readFile("out.txt").size(), 603u);
    closeFile(file);
    EXPECT_EQ(file, nullptr);
    TextFile* appended = openForAppend("out.txt");
    // Written in two parts because a hexadecimal escape takes in every hexadecimal digit that
    // follows, and the e of "end" is one.
    writeBytes(*appended,
               "\x1a"
               "end");
    closeFile(appended);
    EXPECT_EQ(readFile("out.txt"), "abc" + std::string(600, 'z') +
                                       "\x1a"
                                       "end");
}

// Even flushed bytes stay out of t.txt until commitReplacement; closeFile without a commit throws
// them away. Either way no temporary name may remain in the directory.
TEST_F(FileLayerTest, AReplacementTakesThePlaceOfTheFileOnlyWhenCommitted) {
    writeFile("t.txt", "old");
    TextFile* file = openReplacement("t.txt");
    writeBytes(*file, "new");
    flushFile(*file);
    EXPECT_EQ(readFile("t.txt"), "old");
    commitReplacement(file);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(readFile("t.txt"), "new");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"t.txt"});

    TextFile* dropped = openReplacement("t.txt");
    writeBytes(*dropped, "lost");
    flushFile(*dropped);
    closeFile(dropped);
    EXPECT_EQ(readFile("t.txt"), "new");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"t.txt"});
}

TEST_F(FileLayerTest, ANewReplacementGetsTheUsualPermissions) {
    // Under a mask of 022 an ordinary new file gets 0666 less 022, that is 0644, so a private mode
    // kept from a temporary file would show. The mask belongs to the whole process and is put back
    // before an assertion can leave the test.
    const mode_t mask = ::umask(022);
    TextFile* file = openReplacement("fresh.txt");
    commitReplacement(file);
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat("fresh.txt", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// One call treats the two kinds differently: a plain file has its buffer written out, while a
// replacement, even a flushed one, counts as uncommitted and is dropped.
TEST_F(FileLayerTest, ClosingEverythingWritesBuffersAndDropsReplacements) {
    writeFile("t.txt", "old");
    TextFile* plain = openForOutput("plain.txt");
    writeBytes(*plain, "kept");
    TextFile* replacement = openReplacement("t.txt");
    writeBytes(*replacement, "half");
    flushFile(*replacement);
    closeAllFiles();
    EXPECT_EQ(readFile("plain.txt"), "kept");
    EXPECT_EQ(readFile("t.txt"), "old");
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"plain.txt", "t.txt"}));
    EXPECT_NO_THROW(closeFile(plain));  // already closed: ignored
    EXPECT_EQ(plain, nullptr);
}

}  // namespace

namespace {

// Like errorOf, but for tests that need the detail too. A step that returns gives a default
// RunError, whose number the tests expect to be 0.
RunError failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const RunError& error) {
        return error;
    }
    return {};
}

void replaceWith(const std::string& name, const std::string& bytes) {
    TextFile* file = openReplacement(name);
    writeBytes(*file, bytes);
    commitReplacement(file);
}

constexpr uid_t Nobody = 65534;

// The sweep comes with the saving of t.txt. It must remove both unlocked leftovers, also the one
// made for u.txt, and spare the locked one, the kept old content and the user's own file.
TEST_F(FileLayerTest, TheSweepRemovesOnlyTemporaryFilesNoLiveRunHolds) {
    writeFile(".t.txt.nuclivo-Held12", "a live run's");
    writeFile(".t.txt.nuclivo-Dead12", "a dead run's");
    writeFile(".u.txt.nuclivo-Dead34", "a dead run's, for another file");
    writeFile(".t.txt.nuclivo-old-Kept56", "an old content kept");
    writeFile("t.txt-backup", "the user's");
    // A lock of another open file, as another run would hold it.
    const int held = ::open(".t.txt.nuclivo-Held12", O_RDONLY | O_CLOEXEC);
    // A flock belongs to the open file, not to the process, so a try through another descriptor
    // conflicts with it even inside this one process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    replaceWith("t.txt", "new");
    ::close(held);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{".t.txt.nuclivo-Held12", ".t.txt.nuclivo-old-Kept56",
                                                            "t.txt", "t.txt-backup"}));
    EXPECT_EQ(readFile(".t.txt.nuclivo-Held12"), "a live run's");
}

// A file newly made by root would belong to root; user, group and mode must all be carried over
// from the file it replaces.
TEST_F(FileLayerTest, AReplacementKeepsTheOwnerAndPermissionsOfTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    writeFile("t.txt", "old");
    ASSERT_EQ(::chown("t.txt", Nobody, Nobody), 0);
    ASSERT_EQ(::chmod("t.txt", 0640), 0);
    replaceWith("t.txt", "new");
    struct stat status {};
    ASSERT_EQ(::stat("t.txt", &status), 0);
    EXPECT_EQ(status.st_uid, Nobody);
    EXPECT_EQ(status.st_gid, Nobody);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile("t.txt"), "new");
}

// Renaming a new file over t.txt would leave u.txt with the old content and a link count of 1. The
// count of 2 shows that the shared file itself was rewritten, and reading just "new" that the
// other 1997 old bytes were cut off.
TEST_F(FileLayerTest, AFileOfTwoNamesIsReplacedInPlaceForBoth) {
    writeFile("t.txt", std::string(2000, 'o'));
    ASSERT_EQ(::link("t.txt", "u.txt"), 0);
    replaceWith("t.txt", "new");
    EXPECT_EQ(readFile("u.txt"), "new");
    struct stat status {};
    ASSERT_EQ(::stat("t.txt", &status), 0);
    EXPECT_EQ(status.st_nlink, 2u);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"t.txt", "u.txt"}));
}

// A directory nobody may not write, with a file nobody may, and a state
// directory of nobody's: a replacement by nobody is written in place.
class InPlaceTest : public FileLayerTest {
protected:
    // The modes are set as root, so the change of user comes last. 0755 lets the other user into
    // the directory but not make a file there, which rules out a temporary file beside t.txt; 0666
    // lets t.txt itself be written, and 0777 leaves room for the kept copy under the state
    // directory.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
        FileLayerTest::SetUp();
        ASSERT_EQ(::chmod(directory.path.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(state.path.c_str(), 0777), 0);
        ::setenv("XDG_STATE_HOME", state.path.c_str(), 1);
        writeFile("t.txt", std::string(100, 'o'));
        ASSERT_EQ(::chmod("t.txt", 0666), 0);
        // Only the effective user changes. The real one stays root, which is what allows TearDown
        // to change back.
        ASSERT_EQ(::seteuid(Nobody), 0);
    }
    // Runs after a skipped SetUp as well, so it asks for the real user first. Root must be back
    // before the temporary directories are removed.
    void TearDown() override {
        if (::getuid() == 0) {
            EXPECT_EQ(::seteuid(0), 0);
        }
        ::unsetenv("XDG_STATE_HOME");
        FileLayerTest::TearDown();
    }
    std::vector<std::string> keptCopies() const { return directoryEntries(state.path + "/nuclivo"); }
    const TempDirectory state;
};

TEST_F(InPlaceTest, ACommittedOneHoldsTheNewContentAndDropsTheCopy) {
    TextFile* file = openReplacement("t.txt");
    writeBytes(*file, "new");
    flushFile(*file);
    // Written over the old content, not yet cut to the new length; the old content kept whole.
    EXPECT_EQ(readFile("t.txt"), "new" + std::string(97, 'o'));
    // The copy must exist before the first byte is overwritten: if the run ended here, t.txt would
    // be part new, part old, and only the copy would be whole.
    ASSERT_EQ(keptCopies().size(), 1u);
    EXPECT_EQ(readFile(state.path + "/nuclivo/" + keptCopies()[0]), std::string(100, 'o'));
    commitReplacement(file);
    EXPECT_EQ(readFile("t.txt"), "new");
    EXPECT_EQ(keptCopies(), std::vector<std::string>{});
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"t.txt"});
}

TEST_F(InPlaceTest, AFailedOneLeavesTheOldContent) {
    std::signal(SIGXFSZ, SIG_IGN);
    TextFile* file = openReplacement("t.txt");
    writeBytes(*file, std::string(300, 'n'));  // longer than the file may grow
    RunError failure;
    // The limit covers the commit alone, not the opening before it. 300 new bytes do not fit into
    // 200, but the 100 old ones do, so they can be put back while the limit still holds.
    withResourceLimit(RLIMIT_FSIZE, 200, [&] { failure = failureOf([&] { commitReplacement(file); }); });
    EXPECT_EQ(failure.number, 61);
    EXPECT_NE(failure.detail.find("t.txt keeps its old content"), std::string::npos) << failure.detail;
    EXPECT_EQ(readFile("t.txt"), std::string(100, 'o'));
    EXPECT_EQ(keptCopies(), std::vector<std::string>{});

    TextFile* dropped = openReplacement("t.txt");
    writeBytes(*dropped, std::string(300, 'n'));
    flushFile(*dropped);
    closeFile(dropped);  // uncommitted
    EXPECT_EQ(readFile("t.txt"), std::string(100, 'o'));
    EXPECT_EQ(keptCopies(), std::vector<std::string>{});
}

// An ordinary open of a FIFO for reading waits for a writer, so a file layer that opened it that
// way would hang here instead of raising 75.
TEST_F(FileLayerTest, ASpecialFileIsRefusedSayingWhatItIs) {
    ASSERT_EQ(::mkfifo("fifo.txt", 0644), 0);
    std::filesystem::create_directory("d");
    // The expected detail names /dev/null and not null.txt, because the kind is that of the link's
    // target.
    ASSERT_EQ(::symlink("/dev/null", "null.txt"), 0);
    const struct {
        std::function<void()> open;
        const char* detail;
    } cases[] = {
        {[] { openReplacement("fifo.txt"); }, "fifo.txt: not a regular file (a FIFO)"},
        {[] { openForInput("fifo.txt"); }, "fifo.txt: not a regular file (a FIFO)"},
        {[] { openForInput("d"); }, "d: not a regular file (a directory)"},
        {[] { claimFile("null.txt"); }, "/dev/null: not a regular file (a character device)"},
    };
    for (const auto& c : cases) {
        const RunError failure = failureOf(c.open);
        EXPECT_EQ(failure.number, 75) << c.detail;
        EXPECT_EQ(failure.detail, c.detail);
    }
}

// The claim outlasts closeFile: the log is closed before the other uses are tried, and each must
// still be refused. Those are a second claim, a save over the log, and opening the name once it
// leads to another file.
TEST_F(FileLayerTest, AClaimedFileIsHeldAgainstEveryOtherUse) {
    claimFile("log.dat");
    TextFile* log = openForOutput("log.dat");
    writeBytes(*log, "records");
    closeFile(log);

    // Another claim, as another run would try it.
    const RunError locked = failureOf([] { claimFile("log.dat"); });
    EXPECT_EQ(locked.number, 70);
    EXPECT_EQ(locked.detail,
              "log.dat: in use by another NUCLIVO (process " + std::to_string(getpid()) + ") in this directory");

    // No save over it, by any name.
    ASSERT_EQ(::symlink("log.dat", "soft.txt"), 0);
    ASSERT_EQ(::link("log.dat", "hard.txt"), 0);
    // All three names lead to one file, so comparing names would miss two of them. The detail
    // still gives the name that was asked for.
    for (const char* name : {"log.dat", "soft.txt", "hard.txt"}) {
        const RunError refused = failureOf([&] { openReplacement(name); });
        EXPECT_EQ(refused.number, 75) << name;
        EXPECT_EQ(refused.detail, std::string(name) + ": this run's own log, which a copy cannot replace");
    }
    EXPECT_EQ(readFile("log.dat"), "records");

    // Another program puts a file in its place: the name is no longer the claimed file.
    writeFile("other.dat", "another program's");
    // The claimed file lives on as hard.txt, while the name log.dat now leads to a different one.
    ASSERT_EQ(::rename("other.dat", "log.dat"), 0);
    for (const auto& open : std::vector<std::function<void()>>{
             [] { openForAppend("log.dat"); }, [] { openForOutput("log.dat"); }, [] { openForInput("log.dat"); }}) {
        const RunError replaced = failureOf(open);
        EXPECT_EQ(replaced.number, 75);
        EXPECT_EQ(replaced.detail.rfind("log.dat: replaced by another program", 0), 0u) << replaced.detail;
    }
    // The refusal must come before openForOutput empties the file, or these bytes would be gone.
    EXPECT_EQ(readFile("log.dat"), "another program's");
}

// Links in a sticky directory anyone may write, followed or not as the
// kernel's protected_symlinks would.
struct SharedLinkCase {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
};

void PrintTo(const SharedLinkCase& c, std::ostream* out) { *out << c.name; }

// The fixture is already a Test, so only the parameter's interface is added; TestWithParam would
// bring in a second Test base.
class SharedLinkTest : public FileLayerTest, public ::testing::WithParamInterface<SharedLinkCase> {};

TEST_P(SharedLinkTest, IsFollowedOnlyWhenItsOwnerMayBeTrusted) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give links to another user";
    const SharedLinkCase& c = GetParam();
    std::filesystem::create_directory("shared");
    ASSERT_EQ(::chown("shared", c.directoryOwner, c.directoryOwner), 0);
    ASSERT_EQ(::chmod("shared", c.directoryMode), 0);
    writeFile("victim.txt", "victim");
    writeFile("victim.dat", "victim");
    // A link's relative target is resolved from the directory the link lies in, so ../ leads back
    // out of shared to the victim files.
    ASSERT_EQ(::symlink("../victim.txt", "shared/t.txt"), 0);
    ASSERT_EQ(::symlink("../victim.dat", "shared/nuctemp.dat"), 0);
    // lchown changes the link itself, where chown would follow it and give away the victim file.
    ASSERT_EQ(::lchown("shared/t.txt", c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::lchown("shared/nuctemp.dat", c.linkOwner, c.linkOwner), 0);

    const RunError saved = failureOf([] { replaceWith("shared/t.txt", "new"); });
    // Claim and open form one step: a refused claim throws before openForOutput can empty the
    // victim file.
    const RunError claimed = failureOf([] {
        claimFile("shared/nuctemp.dat");
        TextFile* log = openForOutput("shared/nuctemp.dat");
        closeFile(log);
    });
    EXPECT_EQ(saved.number, c.followed ? 0 : 75);
    EXPECT_EQ(claimed.number, c.followed ? 0 : 75);
    EXPECT_EQ(readFile("victim.txt"), c.followed ? "new" : "victim");
    EXPECT_EQ(readFile("victim.dat"), c.followed ? "" : "victim");
    if (!c.followed) {
        EXPECT_EQ(saved.detail, "shared/t.txt: a link of another user in a shared directory, not followed");
    }
}

// In a directory that is both sticky and writable by anyone, a link is followed only if it belongs
// to the one following it, here root, or to the directory's owner. 01777 has both bits; 0777 lacks
// the sticky one and 01775 the write bit for others, so there even another user's link is
// followed.
INSTANTIATE_TEST_SUITE_P(
    Links, SharedLinkTest,
    ::testing::Values(SharedLinkCase{"AnotherUsersInSharedDirectory", 01777, 0, Nobody, false},
                      SharedLinkCase{"OwnInSharedDirectory", 01777, 0, 0, true},
                      SharedLinkCase{"DirectoryOwnersInSharedDirectory", 01777, Nobody, Nobody, true},
                      SharedLinkCase{"AnotherUsersInDirectoryNotSticky", 0777, 0, Nobody, true},
                      SharedLinkCase{"AnotherUsersInStickyDirectoryNotWorldWritable", 01775, 0, Nobody, true}),
    caseName);

}  // namespace

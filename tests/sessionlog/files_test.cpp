// The file layer: name rules, the failures of the system as RunErrors,
// reading lines, replacements and closing everything on the way out.
#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "system/runerror.h"
#include "tests/sessionlog/resourcelimit.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdirtest.h"

namespace {

struct NameCase {
    const char* name;
    bool accepted;
};

// Going through std::string makes gtest print the name quoted and escaped, so a case such as
// "x\x01.txt" stays readable in a report; a bare char pointer would print its address too.
void PrintTo(const NameCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.name)); }

class FileNameTest : public ::testing::TestWithParam<NameCase> {};

// A refused name must raise error 64 with its text. If checkFileName returns instead, ADD_FAILURE
// reports it, since without that line a wrongly accepted name would pass unnoticed.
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

// The pairs mark the edges of the rules. One letter may stand before a colon ("a:x.txt"), but not
// two characters or a digit. A second dot is refused in the last part of the path ("sub/a.b.txt")
// yet allowed in a directory ("a.b/x.txt").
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
    // Files go first, before the base class ends its part, so a test that stopped at a failed
    // ASSERT leaves no open file behind for the next one.
    void TearDown() override {
        closeAllFiles();
        TempDirTest::TearDown();
    }
};

// Turns a step into the number of the RunError it throws, or 0 when it throws none. Exceptions of
// other types pass through and fail the test.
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

// The numbers separate what is missing: 53 for a file in a directory that exists, 76 when the
// directory itself is absent or is a plain file. "zz\\q.txt" also gives 76, so a backslash must
// count as a directory separator.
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
        // The assignment inside the lambda is skipped when open throws, so a pointer that is still
        // null confirms that no file was handed out.
        EXPECT_EQ(errorOf([&] { file = c.open(); }), c.number) << c.what;
        EXPECT_EQ(file, nullptr) << c.what;
    }
    // Failed opens, those of replacements included, must leave no new name in the directory.
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"d", "f.txt"}));
}

TEST_F(FileLayerTest, NoFreeHandleIsTooManyFiles) {
    // The system hands out the lowest free descriptor, so opening and closing one tells which
    // number comes next.
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    int number = 0;
    // Descriptors must stay below the limit. If the lowest free one is 3, a limit of 3 leaves 0 to
    // 2, which are taken, and the open inside fails.
    withResourceLimit(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree),
                      [&] { number = errorOf([] { openForOutput("x.txt"); }); });
    EXPECT_EQ(number, 67);
}

TEST_F(FileLayerTest, AShortWriteIsDiskFullAndClosesTheFile) {
    // By default this signal ends the process when a write passes the file size limit. Ignored, it
    // lets the write report an error that the file layer can turn into number 61.
    std::signal(SIGXFSZ, SIG_IGN);
    TextFile* file = openForOutput("big.txt");
    writeBytes(*file, std::string(20, 'x'));  // held in the buffer
    int number = 0;
    withResourceLimit(RLIMIT_FSIZE, 10, [&] { number = errorOf([&] { flushFile(*file); }); });
    EXPECT_EQ(number, 61);
    // The failed flush has already closed the descriptor, yet the TextFile can still be passed to
    // closeFile, which must not raise a second error.
    EXPECT_EQ(file->descriptor, -1);
    EXPECT_NO_THROW(closeFile(file));
    EXPECT_EQ(readFile("big.txt"), "");  // the 10 bytes that went are taken back
}

struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

// A CR ends a line and an LF right after it belongs to that end, even when it arrives with the
// next block. Text after the last CR is still a line, but a CR at the very end adds no empty one:
// "\r\n\r\n" gives two lines, not three.
TEST_F(FileLayerTest, ReadsLinesEndedByCarriageReturns) {
    const std::string longLine(5000, 'q');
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
        // readLine returns false once nothing is left, so an empty file never enters the loop and
        // gives an empty list.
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
    // 3 bytes from the flush plus the 600 just written, with no second flush.
    EXPECT_EQ(readFile("out.txt").size(), 603u);
    closeFile(file);
    EXPECT_EQ(file, nullptr);
    TextFile* appended = openForAppend("out.txt");
    // The literal is split because "e" is a hex digit: written in one piece, the escape would run
    // on into "end".
    writeBytes(*appended,
               "\x1a"
               "end");
    closeFile(appended);
    EXPECT_EQ(readFile("out.txt"), "abc" + std::string(600, 'z') +
                                       "\x1a"
                                       "end");
}

// Until the commit, even flushed bytes must not show under the real name. Closing without a commit
// drops them, and in both cases no temporary name may remain.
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
    // The mask is fixed so that the result does not depend on the environment: 0666 without 022 is
    // 0644. It is put back before the assertions, which may leave the test early.
    const mode_t mask = ::umask(022);
    TextFile* file = openReplacement("fresh.txt");
    commitReplacement(file);
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat("fresh.txt", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// The two files end differently: "kept" was never flushed and must still reach the disk, while
// "half" was flushed but not committed and must vanish.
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

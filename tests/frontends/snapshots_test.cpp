/*
 * Checks the frame text and the snapshot-writing wrapper that goes around a display. The first
 * test reads frame text directly from consoles; the second drives a wrapped recording display and
 * compares the calls that reach it with the numbered .png and .txt files on disk. The last two
 * cover failure, once through the real binary in a shell and once by calling the wrapper's factory
 * on an impossible path. Each test works below its own temporary directory.
 */
#include "frontends/snapshots/snapshots.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/filebytes.h"
#include "tests/support/nulldisplay.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

// Code points per line of a UTF-8 text.
std::vector<int> lineLengths(const std::string& text) {
    // Starts with one open line, so a final '\n' leaves a trailing 0: "ab\n" gives {2, 0}.
    std::vector<int> lengths{0};
    for (const char byte : text) {
        // UTF-8 continuation bytes (10xxxxxx) are not counted: "ß" is C3 9F and adds 1, not 2.
        if (byte == '\n')
            lengths.push_back(0);
        else if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
            ++lengths.back();
    }
    return lengths;
}

class Snapshots : public testing::Test {
protected:
    // Must stay declared before directory, whose initializer reads its path. The fixture does not
    // create directory itself, so a test can have it missing, a real directory or a plain file.
    const TempDirectory temporary;
    const std::string directory = temporary.path + "/snapshots";
};

TEST_F(Snapshots, TextIs43LinesOf80Characters) {
    Console graphics = makeGraphicsConsole();
    // "end" fills columns 75 to 77 of the last row, leaving three blanks up to column 80.
    moveCursor(graphics, 43, 75);
    printList(graphics, Screen, {{"end", PrintSeparator::Adjacent}});
    xorCharacter(graphics, 2, 1, 225);
    Console text = makeTestConsole();  // 25 rows of 8 x 14 cells
    moveCursor(text, 25, 1);
    printList(text, Screen, {{"Bottom", PrintSeparator::Adjacent}});
    for (const Console* console : {&graphics, &text}) {
        const std::string frame = frameText(*console);
        const std::vector<int> lengths = lineLengths(frame);
        ASSERT_EQ(lengths.size(), 44u);  // 43 lines, each ended by '\n'
        EXPECT_EQ(lengths.back(), 0);
        for (std::size_t line = 0; line < 43; ++line) EXPECT_EQ(lengths[line], 80) << line;
    }
    std::istringstream lines(frameText(graphics));
    std::vector<std::string> line(43);
    for (std::string& each : line) std::getline(lines, each);
    EXPECT_EQ(line[1], "ß" + std::string(79, ' '));
    EXPECT_EQ(line[42].substr(74), "end   ");
    // Each line takes 80 bytes plus '\n' while the text is ASCII, so row 25 starts at 24 * 81 =
    // 1944.
    EXPECT_EQ(frameText(text).substr(24 * 81, 7), "Bottom ");
}

// Records what reaches the wrapped display.
class RecordingDisplay : public NullDisplay {
public:
    // Holds a reference because the wrapper takes ownership of the display; the test's vector must
    // outlive it.
    explicit RecordingDisplay(std::vector<std::string>& calls) : calls_(calls) {}
    void present(const Console&) override { calls_.push_back("present"); }
    void collectKeys(Console& console, int timeoutMs) override {
        calls_.push_back("collect " + std::to_string(timeoutMs));
        // Leaves a key in the console it was given, so the test can tell that the caller's own
        // console was passed on.
        console.keys.push_back(characterKey('k'));
    }
    void beep() override { calls_.push_back("beep"); }
    void sleepFor(Console&, double) override { calls_.push_back("sleepFor"); }
    double pauseIterationMs() const override { return 0.25; }
    bool interactive() const override { return true; }
    void restore(const Console&) override { calls_.push_back("restore"); }

private:
    std::vector<std::string>& calls_;
};

TEST_F(Snapshots, WritesEachNewScreenOnceAndForwards) {
    std::vector<std::string> calls;
    // Neither level exists yet, so the parent has to be created too.
    const std::string nested = directory + "/deeper";
    std::unique_ptr<Display> display = withSnapshots(std::make_unique<RecordingDisplay>(calls), nested);
    Console console = makeGraphicsConsole();
    display->present(console);
    display->present(console);  // unchanged: no new snapshot
    printList(console, Screen, {{"Hello", PrintSeparator::EndOfLine}});
    display->present(console);
    setColour(console, 15, 1);  // only the palette changes
    display->present(console);
    display->collectKeys(console, 7);
    display->beep();
    display->sleepFor(console, 3);
    EXPECT_EQ(display->pauseIterationMs(), 0.25);
    EXPECT_TRUE(display->interactive());
    // Printed but never presented: the first restore has to write it as 0004, and the second finds
    // nothing new.
    printList(console, Screen, {{"*Break*", PrintSeparator::Adjacent}});
    display->restore(console);
    display->restore(console);

    EXPECT_EQ(calls, (std::vector<std::string>{"present", "present", "present", "present", "collect 7", "beep",
                                               "sleepFor", "restore", "restore"}));
    EXPECT_EQ(console.keys.size(), 1u);
    for (const char* name : {"0001", "0002", "0003", "0004"}) {
        EXPECT_TRUE(std::filesystem::exists(nested + "/" + name + ".png")) << name;
        EXPECT_TRUE(std::filesystem::exists(nested + "/" + name + ".txt")) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(nested + "/0005.png"));
    EXPECT_EQ(readFile(nested + "/0002.txt").substr(0, 5), "Hello");
    EXPECT_EQ(readFile(nested + "/0002.txt"), readFile(nested + "/0003.txt"));  // same text, new colours
    EXPECT_NE(readFile(nested + "/0002.png"), readFile(nested + "/0003.png"));
    // Hello's end of line moved the cursor to row 2, which starts at byte 81.
    EXPECT_EQ(readFile(nested + "/0004.txt").substr(81, 7), "*Break*");
}

// Written as a save is: a FIFO where a snapshot goes is refused at once,
// not waited on for a reader.
TEST_F(Snapshots, ASpecialFileIsRefusedAtOnce) {
    std::filesystem::create_directories(directory + "/snap");
    ASSERT_EQ(mkfifo((directory + "/snap/0001.png").c_str(), 0644), 0);
    // Opening a FIFO for writing normally blocks until a reader comes, so timeout turns a hang
    // into exit status 124. The cd makes the path in the error message the relative one.
    const std::string command =
        "cd '" + directory + "' && timeout 20 '" NUCLIVO_BINARY "' --batch --snapshots snap </dev/null >out 2>err";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1) << "124: waiting for a reader";
    EXPECT_EQ(readFile(directory + "/err"),
              "nuclivo: cannot write the snapshot snap/0001.png: not a regular file (a FIFO)\n");
    EXPECT_EQ(directoryEntries(directory + "/snap"), std::vector<std::string>{"0001.png"}) << "no temporary file left";
}

TEST_F(Snapshots, UnwritableDirectoryIsAClearError) {
    // The unnamed stream closes at the end of the statement, so the file exists before the next
    // line. A plain file in the path stops even root, which permission bits would not.
    std::ofstream(directory) << "a file where the directory should be";
    // The null display is enough because the error must come from the setup itself, before
    // anything is forwarded.
    EXPECT_THROW(withSnapshots(nullptr, directory + "/sub"), std::runtime_error);
}

}  // namespace

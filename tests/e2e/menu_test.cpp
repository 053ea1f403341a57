/*
 * Runs the binary with short key strings, each test in a temporary directory of its own, and
 * checks what a user or a calling script would see: screens as text cells and as pixels, exit
 * status, the two output streams and the log file. The keys decide how a run ends: through the
 * menu's quit, by a refused command line, by a system error or by running out of input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

TEST(MainMenu, DrawsIgnoresOtherKeysAndQuitsThroughTheThankYouScreen) {
    const TempDirectory dir;
    // The menu passes over x, q quits, and the space answers the thank-you screen.
    const RunResult run = runNuclivo(dir.path, "xq ");
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(run.snapshots.size(), 3u);

    // The menu is the last screen before the thank-you screen.
    const std::string& thanks = run.snapshots.back();
    const std::string& menu = run.snapshots[run.snapshots.size() - 2];
    EXPECT_EQ(snapshotRow(menu, 1), std::string(80, ' '));  // no black edge: colour 0 shows green too
    EXPECT_EQ(snapshotCells(menu, 2, 32, 14), "NUCLIVO V 1.0 ");
    EXPECT_EQ(snapshotCells(menu, 10, 12, 50), "D...  Calculation of Remaining Isotope after Decay");
    EXPECT_EQ(snapshotCells(menu, 18, 12, 26), "S...  Save current session");
    EXPECT_EQ(snapshotCells(menu, 22, 12, 10), "H...  Help");
    EXPECT_EQ(snapshotCells(menu, 26, 12, 10), "Q...  Quit");
    EXPECT_EQ(snapshotCells(thanks, 10, 10, 39), "Thank You for Using Nuclivo Version 1.0");
    EXPECT_EQ(snapshotCells(thanks, 20, 10, 20), " Hit any key to exit");

    // Counted from the end like the menu's text above, so both describe the same screen.
    const RgbImage image = readPng(run.pngPaths[run.pngPaths.size() - 2]);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 350);
    // Colour 0 outside the viewport shows as palette entry 0 does: green.
    EXPECT_EQ(image.at(0, 0), 0x00AA00u);
    EXPECT_EQ(image.at(20, 300), 0x00AA00u);
    // Two opposite corners and a point on each side of the blue frame. The green checks after
    // them, one pixel outside the corner and well inside, show that it is an outline in the right
    // place and no filled box.
    for (auto [x, y] : {std::pair{51, 51}, {591, 251}, {300, 51}, {51, 200}, {591, 100}, {300, 251}})
        EXPECT_EQ(image.at(x, y), 0x0000AAu) << x << "," << y;
    EXPECT_EQ(image.at(50, 50), 0x00AA00u);
    EXPECT_EQ(image.at(300, 150), 0x00AA00u);
    // Row 2's title in white on green.
    bool white = false;
    // Cells are 8 pixels wide and count from 1, so the 14 characters from column 32 span x 248 to
    // 359. One white pixel is enough, as letters fill only part of their cells.
    for (int x = 31 * 8; x < 45 * 8; ++x)
        for (int y = 8; y < 16; ++y) white = white || image.at(x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white);

    // No calculation was made, so the log holds its header alone.
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), logHeader());
}

TEST(CommandLine, HelpVersionAndUnknownOptions) {
    const TempDirectory dir;
    EXPECT_EQ(runNuclivo(dir.path, "", {"--bogus"}).status, 2);
    // Usage errors: status 2, and what was wrong on standard error.
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } usageErrors[] = {{{"--snapshots"}, "--snapshots needs a directory"},
                       {{"--terminal"}, "--batch and --terminal"},
                       {{"--window"}, "--batch and --window"}};
    for (const auto& usage : usageErrors) {
        const RunResult refused = runNuclivo(dir.path, "", usage.arguments);
        EXPECT_EQ(refused.status, 2) << usage.said;
        EXPECT_NE(refused.errors.find(usage.said), std::string::npos) << refused.errors;
        // Has to come before the successful run below, which shares this directory and would leave
        // a log in it.
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/nuctemp.dat"));
    }
    EXPECT_EQ(runNuclivo(dir.path, "q ", {"--batch"}).status, 0);  // the same front end twice is no conflict
    const RunResult version = runNuclivo(dir.path, "", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.output.find("1.0"), std::string::npos);
}

// The report's message names no file: one plain line after it does.
TEST(Batch, AFailureOfTheSystemIsNamedOnStandardError) {
    const TempDirectory dir;
    // A directory under the log's name makes opening it for writing fail even for root, whom file
    // permissions would not stop.
    std::filesystem::create_directory(dir.path + "/nuctemp.dat");
    const RunResult run = runNuclivo(dir.path, "x");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Path/File access error in line"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "nuclivo: nuctemp.dat: Is a directory\n");
}

TEST(Batch, TheEndOfInputEndsTheRunAsCtrlBreakDoes) {
    const TempDirectory dir;
    const RunResult run = runNuclivo(dir.path, "x");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("*Break*"), std::string::npos);
    // With the input at its end no key can come, so the run must not ask for one.
    EXPECT_EQ(run.output.find("Hit any key to return to system"), std::string::npos);
}

}  // namespace

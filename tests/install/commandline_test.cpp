// The command line as a shell user expects it: -h is --help, a usage error
// is two lines on standard error, --version names the copyright and the
// licence in the GNU form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

// The program runs with the temporary directory that the caller keeps, so a test can look in the
// same place afterwards for a nuctemp.dat.
ProcessRun runWith(const TempDirectory& dir, const std::vector<std::string>& arguments) {
    return runBinary(dir.path, arguments, "/dev/null");
}

TEST(CommandLine, DashHIsHelpOnStandardOutput) {
    const TempDirectory dir;
    const ProcessRun help = runWith(dir, {"--help"});
    // Fatal, because the text of this run is the reference for -h below.
    ASSERT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("Usage: nuclivo ")) << help.output;
    EXPECT_NE(help.output.find("-h, --help"), std::string::npos) << help.output;
    const ProcessRun dashH = runWith(dir, {"-h"});
    EXPECT_EQ(dashH.status, 0);
    // The whole text is compared with what --help printed, so rewording the help needs no change
    // here as long as its opening and its "-h, --help" entry stay.
    EXPECT_EQ(dashH.output, help.output);
    EXPECT_EQ(dashH.errors, "");
    // Both runs shared the directory, so one look covers both.
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/nuctemp.dat"));
}

// The problem, then where to read more: the whole help would push the
// problem off a small terminal.
TEST(CommandLine, AUsageErrorIsTheProblemAndAPointerToHelp) {
    // The problem is the complete first line with its newline; the pointer to the help is the same
    // for each case and is added in the loop.
    const struct {
        std::vector<std::string> arguments;
        const char* problem;
    } cases[] = {
        {{"--bogus"}, "nuclivo: unknown option '--bogus'\n"},
        {{"-x"}, "nuclivo: unknown option '-x'\n"},
        {{"--snapshots"}, "nuclivo: --snapshots needs a directory\n"},
        {{"--batch", "--terminal"}, "nuclivo: --batch and --terminal: only one front end can show the program\n"},
    };
    for (const auto& usage : cases) {
        // A new directory for each case, so that a nuctemp.dat found below can only come from this
        // case's run.
        const TempDirectory dir;
        const ProcessRun refused = runWith(dir, usage.arguments);
        EXPECT_EQ(refused.status, 2) << usage.problem;
        // Equality, not a search: a third line, or the whole help after the problem, fails here.
        EXPECT_EQ(refused.errors, std::string(usage.problem) + "Try 'nuclivo --help' for more information.\n");
        EXPECT_EQ(refused.output, "");
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/nuctemp.dat"));
    }
}

TEST(CommandLine, VersionNamesTheCopyrightTheLicenceAndTheFontsTerms) {
    const TempDirectory dir;
    const ProcessRun version = runWith(dir, {"--version"});
    ASSERT_EQ(version.status, 0);
    // Only the opening five lines are fixed word for word and in order; the font's terms may stand
    // anywhere in the output.
    EXPECT_TRUE(
        version.output.starts_with("NUCLIVO 1.0\n"
                                   "Copyright (C) 2026 The NUCLIVO authors\n"
                                   "License MIT: <https://opensource.org/licenses/MIT>\n"
                                   "This is free software: you are free to change and redistribute it.\n"
                                   "There is NO WARRANTY, to the extent permitted by law.\n"))
        << version.output;
    EXPECT_NE(version.output.find("console-setup-linux"), std::string::npos) << version.output;
    EXPECT_NE(version.output.find("public domain"), std::string::npos) << version.output;
}

}  // namespace

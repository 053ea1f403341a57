// A failure outside the program's own (a snapshot that cannot be written)
// ends the run the way every other road does: files closed with their
// bytes, a message, status 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace {

TEST(RoadOut, ASnapshotThatCannotBeWrittenClosesTheLogAndFailsWithAMessage) {
    const TempDirectory temporary;
    const std::string& dir = temporary.path;
    // The menu after the first result cannot be shown: a directory has the
    // name of its picture.
    std::filesystem::create_directories(dir + "/snap/0009.png");
    const std::string command = "cd '" + dir +
                                "' && printf 'dh100\\rmCi\\rt14.3\\rqq ' | '" NUCLIVO_BINARY
                                "' --batch --snapshots snap >out 2>err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(dir + "/err").find("cannot write the snapshot snap/0009.png: "), std::string::npos)
        << readFile(dir + "/err");
    EXPECT_NE(readFile(dir + "/err").find("Is a directory"), std::string::npos) << "the reason";
    EXPECT_NE(readFile(dir + "/snap/0008.txt").find("Activity remaining 99.78123 mCi"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/snap/0010.txt"));  // nothing ran on after the failure
    const std::string log = readFile(dir + "/nuctemp.dat");
    EXPECT_NE(log.find("Remaining activity:"), std::string::npos) << log;
}

// A path given on the command line is the system's, dots, commas and all:
// the save dialogue's name rules are not its own.
TEST(RoadOut, PathsFromTheCommandLineAreTakenAsTheyAre) {
    const TempDirectory temporary;
    const std::string& dir = temporary.path;
    const std::string command = "cd '" + dir +
                                "' && printf 'q ' | '" NUCLIVO_BINARY
                                "' --batch --snapshots 'snap v1.2,+=' >out 2>err && '" NUCLIVO_BINARY
                                "' calc --isotope p --activity 100 --days 5 --plot 'decay.v2;a.png' >>out 2>>err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir + "/err");
    EXPECT_TRUE(std::filesystem::exists(dir + "/snap v1.2,+=/0001.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/decay.v2;a.png"));
}

}  // namespace

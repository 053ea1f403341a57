// A run started with standard input closed opens none of its files under
// that number.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/filebytes.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

TEST(StandardDescriptors, ClosedInputIsAnEmptyInputNotTheLog) {
    const TempDirectory dir;
    const int status =
        std::system(("cd '" + dir.path + "' && '" NUCLIVO_BINARY "' --batch --snapshots snap <&- >out 2>err").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read as keys, the log's header would start a save with the S of "VERSION".
    for (const std::string& snapshot : snapshotTexts(dir.path + "/snap"))
        EXPECT_EQ(snapshot.find("Save Curent Session"), std::string::npos) << snapshot;
    EXPECT_EQ(readFile(dir.path + "/nuctemp.dat"), logHeader());
    EXPECT_EQ(readFile(dir.path + "/out"), "*Break*\n");
}

}  // namespace

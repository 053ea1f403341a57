// A stop that arrives while the log is written (raised here from inside
// the write, through the file layer's seam) ends the run after the header
// or record being written, never inside it: the log holds whole records
// only, and every result the screen showed is among them.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "system/stop.h"
#include "tests/e2e/faultrun.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace {

int writesBeforeStop = 0;

void stopAtTheChosenWrite(const TextFile& file) {
    if (file.name == "nuctemp.dat" && --writesBeforeStop == 0) requestEnd(SIGTERM);
}

class StopWhileLogging : public testing::TestWithParam<int> {};

TEST_P(StopWhileLogging, EndsAfterTheWholeRecordAndShowsNoResultItLacks) {
    const TempDirectory dir;
    writesBeforeStop = GetParam();  // the header is the first write
    const int status = runProgramInChild(dir.path, calculationsKeys(3) + "q ", stopAtTheChosenWrite);
    EXPECT_EQ(status, 128 + SIGTERM);
    const std::string log = readFile(dir.path + "/nuctemp.dat");
    EXPECT_EQ(wholeRecords(log, calculationsUnits(3)), GetParam() - 1) << log;
    const auto shown = shownResultUnits(dir.path + "/snap");
    EXPECT_EQ(shown, calculationsUnits(GetParam() - 2 > 0 ? GetParam() - 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(Writes, StopWhileLogging, testing::Range(1, 5),
                         [](const auto& write) { return "AtWrite" + std::to_string(write.param); });

}  // namespace

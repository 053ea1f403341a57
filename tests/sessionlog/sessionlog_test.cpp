// The bytes of "nuctemp.dat": the header and the four lines of each record.
#include "sessionlog/sessionlog.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "system/files.h"
#include "system/runerror.h"
#include "tests/support/filebytes.h"
#include "tests/support/logrecord.h"
#include "tests/support/tempdirtest.h"
#include "tests/support/testconsole.h"

namespace {

// A typed period of 10 days: the log's record of it is LoggedTypedPeriod.
DecayRecord typedPeriod() {
    // Apart from the 10 days and the 0.5 left, each value here agrees with a default of
    // LoggedCalculation, which is why the expected record below names just two items.
    return DecayRecord{.halfLifeDays = 14.3f,
                       .decayDays = 10.0f,
                       .startDateText = std::string(13, ' '),
                       .startingActivity = 100.0f,
                       .unitsText = "mCi",
                       .endDateText = "manual entry ",
                       .remainingActivity = 0.5f};
}
// The half-life, dates, activity and units come from the struct's defaults. The numbers carry the
// blank of a positive sign, and 0.5 is written without its leading zero.
const LoggedCalculation LoggedTypedPeriod{.decayDays = " 10", .remaining = " .5"};

// Gives each test a console and a log of its own. Opening the log is left to the test, because
// some need a file in place first.
class SessionLogTest : public TempDirTest {
protected:
    // The files are closed before the base class cleans up. A test may already have closed the
    // log, so this relies on a second close being harmless, which HeaderReplacesAnOldLog checks.
    void TearDown() override {
        closeSessionLog(log);
        closeAllFiles();
        TempDirTest::TearDown();
    }
    Console console = makeTestConsole();
    SessionLog log;
};

TEST_F(SessionLogTest, HeaderReplacesAnOldLog) {
    // Old bytes make the exact comparison below fail if opening were to append or keep a tail of
    // them.
    writeFile("nuctemp.dat", "an old session that must go\r\n");
    openSessionLog(console, log);
    EXPECT_EQ(readFile("nuctemp.dat"), logHeader());  // on disk before any close
    closeSessionLog(log);
    EXPECT_EQ(log.file, nullptr);
    // By now the handle is null; the read that follows shows that neither close added a byte.
    EXPECT_NO_THROW(closeSessionLog(log));
    EXPECT_EQ(readFile("nuctemp.dat"), logHeader());
}

// Pairs the record handed to the log with the items expected in the file. The expected side is
// written out by hand, not computed from the record, so number formatting is tested too.
struct RecordCase {
    const char* what;
    DecayRecord record;
    LoggedCalculation logged;
};

// GoogleTest finds this by argument-dependent lookup when it names a parameter. Going through
// std::string prints the quoted text alone; a plain char pointer would also print its address,
// which can change from run to run.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.what)); }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RecordTest : public SessionLogTest, public ::testing::WithParamInterface<RecordCase> {};

// Reads the file while the log is still open, so the record has to be on disk when appendRecord
// returns.
TEST_P(RecordTest, IsWrittenInPrintZones) {
    openSessionLog(console, log);
    appendRecord(console, log, GetParam().record);
    EXPECT_EQ(readFile("nuctemp.dat"), logHeader() + logRecord(GetParam().logged));
}

// In the zone-end case " 1.234568E+07" and its trailing blank make 14 characters: after the first
// zone they end at column 28, and 14 more blanks follow. In the control case the start date has 7
// bytes but 6 columns, so it is still followed by 8 blanks. The split literals stop a hex escape
// from swallowing the digits, or the C, that come next.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordTest,
    ::testing::Values(RecordCase{"typed period", typedPeriod(), LoggedTypedPeriod},
                      RecordCase{"calendar period",
                                 DecayRecord{.halfLifeDays = 8.04f,
                                             .decayDays = 364.0f,
                                             .startDateText = "010194",
                                             .startingActivity = 2.5f,
                                             .unitsText = "uCi",
                                             .endDateText = "123194",
                                             .remainingActivity = 0.1f},
                                 {.halfLife = " 8.04",
                                  .decayDays = " 364",
                                  .startDate = "010194",
                                  .startingActivity = " 2.5",
                                  .units = "uCi",
                                  .endDate = "123194",
                                  .remaining = " .1"}},
                      // 14-character items ending at columns 28 and 70 are followed by a whole empty zone.
                      RecordCase{"numbers ending at a zone end",
                                 DecayRecord{.halfLifeDays = 12345678.0f,
                                             .decayDays = 1.0f,
                                             .startDateText = std::string(13, ' '),
                                             .startingActivity = -12345678.0f,
                                             .unitsText = "Bq ",
                                             .endDateText = "manual entry ",
                                             .remainingActivity = 2.0f},
                                 {.halfLife = " 1.234568E+07",
                                  .decayDays = " 1",
                                  .startingActivity = "-1.234568E+07",
                                  .units = "Bq ",
                                  .remaining = " 2"}},
                      // Control characters are stored as typed and take no column.
                      RecordCase{"control characters",
                                 DecayRecord{.halfLifeDays = 1.0f,
                                             .decayDays = 2.0f,
                                             .startDateText = "01\x1b"
                                                              "0194",
                                             .startingActivity = 3.0f,
                                             .unitsText = "\x1a"
                                                          "C\x07",
                                             .endDateText = "0\x01"
                                                            "20194",
                                             .remainingActivity = 4.0f},
                                 {.halfLife = " 1",
                                  .decayDays = " 2",
                                  .startDate = "01\x1b"
                                               "0194",
                                  .startingActivity = " 3",
                                  .units = "\x1a"
                                           "C\x07",
                                  .endDate = "0\x01"
                                             "20194",
                                  .remaining = " 4"}}));

// Byte 0x1A is the DOS end-of-file mark. With it inside the first record, a reopen that looked for
// the end of the text there, instead of at the real end of the file, would overwrite or cut what
// follows.
TEST_F(SessionLogTest, ReopeningAppendsAfterTheLastByte) {
    openSessionLog(console, log);
    DecayRecord withEndOfFileByte = typedPeriod();
    // Split because C is a hex digit and would otherwise be read as part of the escape.
    withEndOfFileByte.unitsText =
        "\x1a"
        "Ci";
    appendRecord(console, log, withEndOfFileByte);
    closeSessionLog(log);
    const std::string before = readFile("nuctemp.dat");
    reopenSessionLog(log);
    appendRecord(console, log, typedPeriod());
    const std::string after = readFile("nuctemp.dat");
    // Stops the test here if nothing was added; substr would throw if the file had become shorter
    // than before.
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(before.size()), logRecord(LoggedTypedPeriod));  // from column 1
}

// Another program put a file in the log's place while it was closed (a
// save elsewhere): writing on into that file would leave it unclaimed.
TEST_F(SessionLogTest, IsNotReopenedOnceAnotherFileHasTakenItsName) {
    // Opening and closing first gives the log a file that it wrote itself, to be told apart from
    // the one that later bears its name.
    openSessionLog(console, log);
    closeSessionLog(log);
    writeFile("other.dat", "another program's");
    // The rename puts a different file under the name. Writing to "nuctemp.dat" directly would
    // only change the contents of the log's own file.
    ASSERT_EQ(rename("other.dat", "nuctemp.dat"), 0);
    // Caught by hand, not with EXPECT_THROW, so that the number and detail of the error can be
    // examined.
    try {
        reopenSessionLog(log);
        ADD_FAILURE() << "reopened";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number, 75);
        // rfind with position 0 matches only at the start, so this tests a prefix and leaves the
        // rest of the message free.
        EXPECT_EQ(error.detail.rfind("nuctemp.dat: replaced by another program", 0), 0u) << error.detail;
    }
    // A refused reopen must leave no handle behind and, as the next check shows, no byte in the
    // other file.
    EXPECT_EQ(log.file, nullptr);
    EXPECT_EQ(readFile("nuctemp.dat"), "another program's");
}

// SIGKILL cannot be caught and runs no destructors or stdio flush. A record still in the child's
// buffers would be lost, so finding it proves that appendRecord had handed it to the system before
// returning.
TEST_F(SessionLogTest, ARecordSurvivesTheProgramBeingKilled) {
    openSessionLog(console, log);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        appendRecord(console, log, typedPeriod());
        // The child ends here and never reaches the parent's checks or the teardown.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes sure the child died of a signal; after a normal exit, buffers could have been flushed
    // on the way out.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string bytes = readFile("nuctemp.dat");
    EXPECT_EQ(bytes, logHeader() + logRecord(LoggedTypedPeriod));
}

}  // namespace

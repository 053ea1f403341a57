// The bytes of "nuctemp.dat": the header and the four lines of each record.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/files.h"
#include "sessionlog/sessionlog.h"
#include "tests/sessionlog/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string expectedHeader() {
    return spaces(28) + "NUCLIVO VERSION 1.0\r\n" + "\r\n" + todaysDateLine() + "\r\n" + "Start Date" +
           spaces(4) + "End Date" + spaces(6) + "Decay Length" + spaces(2) + "Half Life" + spaces(5) +
           "Remaining\r\n";
}

const std::string Rule = std::string(68, '-') + "\r\n";

DecayRecord typedPeriod() {
    return DecayRecord{14.3f, 10.0f, spaces(13), 100.0f, "mCi", "manual entry ", 0.5f};
}

class SessionLogTest : public TempDirTest {
protected:
    void TearDown() override {
        closeSessionLog(log);
        closeAllFiles();
        TempDirTest::TearDown();
    }
    Console console = makeTestConsole();
    SessionLog log;
};

TEST_F(SessionLogTest, HeaderReplacesAnOldLog) {
    writeFileBytes("nuctemp.dat", "an old session that must go\r\n");
    openSessionLog(console, log);
    EXPECT_EQ(fileBytes("nuctemp.dat"), expectedHeader());  // on disk before any close
    closeSessionLog(log);
    EXPECT_EQ(log.file, nullptr);
    EXPECT_NO_THROW(closeSessionLog(log));
    EXPECT_EQ(fileBytes("nuctemp.dat"), expectedHeader());
}

struct RecordCase {
    const char* what;
    DecayRecord record;
    std::string bytes;  // the three lines after the rule
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.what)); }

class RecordTest : public SessionLogTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, IsWrittenInPrintZones) {
    openSessionLog(console, log);
    appendRecord(console, log, GetParam().record);
    EXPECT_EQ(fileBytes("nuctemp.dat"), expectedHeader() + Rule + GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordTest,
    ::testing::Values(
        RecordCase{"typed period", typedPeriod(),
                   "Half-life:" + spaces(4) + " 14.3 " + spaces(8) + "length of Decay:" + spaces(12) +
                       " 10 \r\n" + "Startdate:" + spaces(4) + spaces(13) + " " + "Starting Activity:" +
                       spaces(10) + " 100 " + spaces(9) + "mCi\r\n" + "End Date:" + spaces(5) +
                       "manual entry " + " " + "Remaining activity:" + spaces(9) + " .5 " + spaces(10) +
                       "mCi\r\n"},
        RecordCase{"calendar period", DecayRecord{8.04f, 364.0f, "010194", 2.5f, "uCi", "123194", 0.1f},
                   "Half-life:" + spaces(4) + " 8.04 " + spaces(8) + "length of Decay:" + spaces(12) +
                       " 364 \r\n" + "Startdate:" + spaces(4) + "010194" + spaces(8) + "Starting Activity:" +
                       spaces(10) + " 2.5 " + spaces(9) + "uCi\r\n" + "End Date:" + spaces(5) + "123194" +
                       spaces(8) + "Remaining activity:" + spaces(9) + " .1 " + spaces(10) + "uCi\r\n"},
        // 14-character items ending at columns 28 and 70 are followed by a whole empty zone.
        RecordCase{"numbers ending at a zone end",
                   DecayRecord{12345678.0f, 1.0f, spaces(13), -12345678.0f, "Bq ", "manual entry ", 2.0f},
                   "Half-life:" + spaces(4) + " 1.234568E+07 " + spaces(14) + "length of Decay:" +
                       spaces(12) + " 1 \r\n" + "Startdate:" + spaces(4) + spaces(13) + " " +
                       "Starting Activity:" + spaces(10) + "-1.234568E+07 " + spaces(14) + "Bq \r\n" +
                       "End Date:" + spaces(5) + "manual entry " + " " + "Remaining activity:" + spaces(9) +
                       " 2 " + spaces(11) + "Bq \r\n"},
        // Control characters are stored as typed and take no column.
        RecordCase{"control characters", DecayRecord{1.0f, 2.0f, "01\x1b" "0194", 3.0f, "\x1a" "C\x07", "0\x01" "20194", 4.0f},
                   "Half-life:" + spaces(4) + " 1 " + spaces(11) + "length of Decay:" + spaces(12) +
                       " 2 \r\n" + "Startdate:" + spaces(4) + "01\x1b" "0194" + spaces(8) +
                       "Starting Activity:" + spaces(10) + " 3 " + spaces(11) + "\x1a" "C\x07\r\n" +
                       "End Date:" + spaces(5) + "0\x01" "20194" + spaces(8) + "Remaining activity:" +
                       spaces(9) + " 4 " + spaces(11) + "\x1a" "C\x07\r\n"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(SessionLogTest, ReopeningAppendsAfterTheLastByte) {
    openSessionLog(console, log);
    DecayRecord withEndOfFileByte = typedPeriod();
    withEndOfFileByte.unitsText = "\x1a" "Ci";
    appendRecord(console, log, withEndOfFileByte);
    closeSessionLog(log);
    const std::string before = fileBytes("nuctemp.dat");
    reopenSessionLog(log);
    appendRecord(console, log, typedPeriod());
    const std::string after = fileBytes("nuctemp.dat");
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(before.size(), Rule.size()), Rule);  // the new record starts at column 1
}

TEST_F(SessionLogTest, ARecordSurvivesTheProgramBeingKilled) {
    openSessionLog(console, log);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        appendRecord(console, log, typedPeriod());
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string bytes = fileBytes("nuctemp.dat");
    ASSERT_EQ(bytes.size(), expectedHeader().size() + Rule.size() + 60 + 73 + 73 + 6);
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "mCi\r\n");
}

}  // namespace

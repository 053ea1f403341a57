// The save screen: the name prompt, the copy with its progress marks, and
// the failures that leave the session running with nothing lost.
#include "sessionlog/savesession.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "sessionlog/sessionlog.h"
#include "system/files.h"
#include "system/stop.h"
#include "tests/support/casename.h"
#include "tests/support/filebytes.h"
#include "tests/support/nulldisplay.h"
#include "tests/support/resourcelimit.h"
#include "tests/support/tempdirtest.h"
#include "tests/support/testconsole.h"

namespace {

const std::string Indent(9, ' ');
const char Mark = '\xB1';

// Counts CR LF pairs, resuming after each one, so a last line without its end is not counted:
// "a\r\nb" gives 1.
int lineCount(const std::string& bytes) {
    int lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
    return lines;
}

// Looks for names that go on after the extension with a hyphen, such as "full.txt-1".
bool hasTemporaryFiles() {
    const auto names = directoryEntries();
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.find(".txt-") != std::string::npos; });
}

class SaveTest : public TempDirTest {
protected:
    // Root comes back first, so that the closing and the base class's part run with full rights
    // again. That works because only the effective user was changed. The log is closed before the
    // sweep over whatever else is open.
    void TearDown() override {
        if (droppedRoot) {
            EXPECT_EQ(seteuid(0), 0);
        }
        closeSessionLog(log);
        closeAllFiles();
        TempDirTest::TearDown();
    }
    void startLog(int records) {
        openSessionLog(console, log);
        for (int i = 0; i < records; ++i) addRecord(i);
    }
    // Days start at 1, so the division is never by zero for indexes from 0, and each record
    // differs: index 3 gives 4 days and 25.0 remaining. A record adds four lines to the log, after
    // the five that an empty session already has.
    void addRecord(int i) {
        const float days = static_cast<float>(i + 1);
        appendRecord(console, log,
                     DecayRecord{.halfLifeDays = 14.3f,
                                 .decayDays = days,
                                 .startDateText = "010194",
                                 .startingActivity = 100.0f,
                                 .unitsText = "mCi",
                                 .endDateText = "123194",
                                 .remainingActivity = 100.0f / days});
    }
    // The keys are queued before the dialogue starts, so they must carry it to its end: when they
    // run out at a prompt, saveSession throws BreakStop.
    void save(const std::string& keys) {
        typeKeys(console, keys);
        saveSession(console, log);
    }
    // Root passes every permission check; run as nobody instead.
    bool runAsUnprivileged() {
        // Call it before startLog and before making files: what is created afterwards belongs to
        // the new user, so the owner permissions set in the tests apply to it.
        if (geteuid() != 0) return true;
        // The directory was made by root, so it must be opened to others before the switch or the
        // new user could not create the log there.
        std::filesystem::permissions(directory.path, std::filesystem::perms::all);
        droppedRoot = seteuid(65534) == 0;
        return droppedRoot;
    }
    Console console = makeGraphicsConsole();
    SessionLog log;
    bool droppedRoot = false;
};

// Keeps what row 22 showed each time the screen was presented.
class MessageRowRecorder : public NullDisplay {
public:
    std::vector<std::string> shown;
    void present(const Console& console) override { shown.push_back(trimmedRow(console, 22)); }
};

struct SizeCase {
    int records;
    int lines;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.records << " records"; }

class SaveSizeTest : public SaveTest, public ::testing::WithParamInterface<SizeCase> {};

// The copy is compared with the log on disk, which must therefore be complete when the save
// returns. The final directory listing also shows that no temporary file stays.
TEST_P(SaveSizeTest, CopiesTheLogWithAMarkPerLine) {
    const SizeCase& c = GetParam();
    startLog(c.records);
    save("copy\r");
    const std::string logBytes = readFile("nuctemp.dat");
    EXPECT_EQ(lineCount(logBytes), c.lines);
    EXPECT_EQ(readFile("copy.txt"), logBytes);
    EXPECT_EQ(trimmedRow(console, 10), Indent + "            Save Curent Session To a Text File");
    EXPECT_EQ(trimmedRow(console, 20), Indent + "Savingcopy.txt");
    // The mark row ends at column 80; later lines keep their mark there.
    EXPECT_EQ(trimmedRow(console, 24), Indent + std::string(static_cast<std::size_t>(std::min(c.lines, 71)), Mark));
    EXPECT_EQ(trimmedRow(console, 30), Indent + "copy.txt    Saved");
    EXPECT_EQ(trimmedRow(console, 22), "");
    EXPECT_EQ(console.foreground, 9);
    EXPECT_EQ(console.palette[0], 0);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"copy.txt", "nuctemp.dat"}));
}

// Lines are 5 + 4 * records. 16 records give 69 marks and 17 give 73, on either side of the 71
// that fit between column 10 and column 80.
INSTANTIATE_TEST_SUITE_P(Sizes, SaveSizeTest,
                         ::testing::Values(SizeCase{0, 5}, SizeCase{3, 17}, SizeCase{16, 69}, SizeCase{17, 73},
                                           SizeCase{100, 405}),
                         [](const auto& testCase) { return std::to_string(testCase.param.records); });

// Nine characters are too many and the bare Enter gives no name, so the prompt takes the third
// answer. Eight characters are accepted and their case is kept in the file name.
TEST_F(SaveTest, AsksAgainForAnEmptyNameOrOneOfNineCharacters) {
    startLog(1);
    save("abcdefghi\r\rAbCdEfGh\r");
    EXPECT_EQ(readFile("AbCdEfGh.txt"), readFile("nuctemp.dat"));
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"AbCdEfGh.txt", "nuctemp.dat"}));
    EXPECT_EQ(trimmedRow(console, 20), Indent + "SavingAbCdEfGh.txt");
    EXPECT_EQ(trimmedRow(console, 30), Indent + "AbCdEfGh.txt    Saved");
}

// An answer the prompt cannot read gets "Redo from start" and the prompt
// again on the rows below: the save leaves neither, whole or in part.
struct RedoCase {
    const char* name;
    const char* keys;
};
void PrintTo(const RedoCase& c, std::ostream* out) { *out << c.name; }

class SaveAfterRedoTest : public SaveTest, public ::testing::WithParamInterface<RedoCase> {};

TEST_P(SaveAfterRedoTest, LeavesNoPartOfItsMessages) {
    startLog(1);
    save(GetParam().keys);
    // Rows 21 to 29 are where repeated prompts and messages can land. Row 24 is left out because
    // it holds the marks: nine for one record, 5 + 4.
    for (int row = 21; row <= 29; ++row) {
        if (row != 24) {
            EXPECT_EQ(trimmedRow(console, row), "") << row;
        }
    }
    EXPECT_EQ(trimmedRow(console, 20), Indent + "Savingxy.txt");
    EXPECT_EQ(trimmedRow(console, 24), Indent + std::string(9, Mark));
    EXPECT_EQ(trimmedRow(console, 30), Indent + "xy.txt    Saved");
    EXPECT_EQ(readFile("xy.txt"), readFile("nuctemp.dat"));
}

// The comma makes an answer unreadable as one name. "a.txt" is readable but fails later, as the
// added extension gives it a second dot, so that case mixes a message on row 22 with a redo below
// it.
INSTANTIATE_TEST_SUITE_P(Answers, SaveAfterRedoTest,
                         ::testing::Values(RedoCase{"Redo", "a,b\rxy\r"}, RedoCase{"RedoTwice", "a,b\rc,d\rxy\r"},
                                           RedoCase{"FailureThenRedo", "a.txt\ra,b\rxy\r"},
                                           RedoCase{"RedoThenTooLong", "a,b\rabcdefghij\rxy\r"}),
                         caseName);

TEST_F(SaveTest, ASecondSaveHoldsTheFirstAndWhatCameAfter) {
    startLog(3);
    save("one\r");
    const std::string first = readFile("one.txt");
    // Appending straight after a save works only if the save left the log open and positioned at
    // its end.
    addRecord(3);
    addRecord(4);
    // The older content must be replaced as a whole; the comparison with the log below would show
    // any rest of it.
    writeFile("two.txt", "an older file of that name");
    save("two\r");
    const std::string second = readFile("two.txt");
    EXPECT_EQ(second, readFile("nuctemp.dat"));
    // Five records now: 5 + 4 * 5 lines. The first copy is a prefix of the second and is itself
    // untouched.
    EXPECT_EQ(lineCount(second), 25);
    EXPECT_EQ(second.substr(0, first.size()), first);
    EXPECT_EQ(readFile("one.txt"), first);
    EXPECT_EQ(trimmedRow(console, 24), Indent + std::string(25, Mark));
}

// Byte 26 sits inside two fields, and a copy that took it for the end of the text would stop
// early. The date literal is split because the "0" after the escape would be read as a hex digit.
TEST_F(SaveTest, ACopyIsByteForByteWhateverTheUnitHolds) {
    openSessionLog(console, log);
    appendRecord(console, log,
                 DecayRecord{.halfLifeDays = 1.0f,
                             .decayDays = 2.0f,
                             .startDateText = "01\x1a"
                                              "0194",
                             .startingActivity = 3.0f,
                             .unitsText = "\x1a"
                                          "Ci",
                             .endDateText = "010294",
                             .remainingActivity = 4.0f});
    save("eof\r");
    EXPECT_EQ(readFile("eof.txt"), readFile("nuctemp.dat"));
    EXPECT_EQ(lineCount(readFile("eof.txt")), 9);
}

// prepare runs once the log is open and sets up the obstacle that the typed name then meets.
struct FailureCase {
    const char* name;
    std::function<void()> prepare;
    const char* message;
    bool needsPermissions;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.name)); }

class SaveFailureTest : public SaveTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailureTest, ShowsTheMessageAndAsksAgain) {
    const FailureCase& c = GetParam();
    if (c.needsPermissions && !runAsUnprivileged()) GTEST_SKIP() << "cannot give up root";
    startLog(2);
    c.prepare();
    // Taken after prepare, so the obstacle itself is in the list and "ok.txt" is the one name the
    // save may add.
    const auto before = directoryEntries();
    MessageRowRecorder recorder;
    console.display = &recorder;
    // Both names go in at once: the first fails and the second is read by the repeated prompt,
    // within a single call of saveSession.
    save(std::string(c.name) + "\rok\r");
    // The recorder is local and the console belongs to the fixture, so the pointer must not
    // outlive this test body.
    console.display = nullptr;
    // The message stands while the name is asked again, and goes with the retry.
    EXPECT_NE(std::find(recorder.shown.begin(), recorder.shown.end(), Indent + c.message), recorder.shown.end());
    EXPECT_EQ(trimmedRow(console, 22), "");
    EXPECT_EQ(trimmedRow(console, 30), Indent + "ok.txt    Saved");
    EXPECT_EQ(readFile("ok.txt"), readFile("nuctemp.dat"));
    EXPECT_EQ(lineCount(readFile("ok.txt")), 13);
    auto expected = before;
    expected.push_back("ok.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected);
    // The log is open again and takes further records.
    addRecord(2);
    // Two records gave 13 lines and the third makes 17, so the new record follows the old ones
    // instead of starting the log afresh.
    EXPECT_EQ(lineCount(readFile("nuctemp.dat")), 17);
}

INSTANTIATE_TEST_SUITE_P(Failures, SaveFailureTest,
                         ::testing::Values(FailureCase{"a.txt", [] {}, "Bad file name", false},
                                           FailureCase{"zz/q", [] {}, "Path not found", false},
                                           FailureCase{"d", [] { std::filesystem::create_directory("d.txt"); },
                                                       "Path/File access error", false},
                                           FailureCase{"ro/q",
                                                       [] {
                                                           std::filesystem::create_directory("ro");
                                                           // Without the write bit the directory can be read
                                                           // and entered, but no file can be created in it.
                                                           std::filesystem::permissions(
                                                               "ro", std::filesystem::perms::owner_read |
                                                                         std::filesystem::perms::owner_exec);
                                                       },
                                                       "Path/File access error", true},
                                           FailureCase{"lock",
                                                       [] {
                                                           // Renaming a new file over this one would need
                                                           // rights to the directory alone, so the expected
                                                           // refusal must come from the permissions of the file
                                                           // itself.
                                                           writeFile("lock.txt", "kept");
                                                           std::filesystem::permissions(
                                                               "lock.txt", std::filesystem::perms::owner_read);
                                                       },
                                                       "Path/File access error", true}));

// Where no name can succeed the dialogue must have a way out: after a
// failure an empty name goes back to the menu (before one it is asked again).
struct GiveUpCase {
    const char* name;
    const char* keys;
    bool needsPermissions;
};

void PrintTo(const GiveUpCase& c, std::ostream* out) { *out << c.name; }

class SaveGiveUpTest : public SaveTest, public ::testing::WithParamInterface<GiveUpCase> {};

// The added "m" tests where the dialogue stops reading: it must end at the empty name and leave
// the next key in the queue.
TEST_P(SaveGiveUpTest, AnEmptyNameAfterAFailureReturnsToTheMenu) {
    const GiveUpCase& c = GetParam();
    if (c.needsPermissions && !runAsUnprivileged()) GTEST_SKIP() << "cannot give up root";
    std::filesystem::create_directory("ro");
    std::filesystem::permissions("ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    startLog(1);
    const std::string logBytes = readFile("nuctemp.dat");
    save(std::string(c.keys) + "m");
    EXPECT_EQ(waitKey(console), "m");  // the key after the empty name is the menu's
    EXPECT_EQ(trimmedRow(console, 30), "");
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"nuctemp.dat", "ro"}));
    // An assertion that ends the test, because addRecord below needs an open log.
    ASSERT_NE(log.file, nullptr);
    addRecord(1);
    // Searching backwards from position 0 can match there and nowhere else, so this checks that
    // the old log is a prefix of the new one.
    EXPECT_EQ(readFile("nuctemp.dat").rfind(logBytes, 0), 0u);
    EXPECT_EQ(lineCount(readFile("nuctemp.dat")), 13);
}

// In the first case the leading Enter comes before any failure and is merely asked again; "a.txt"
// then fails, and the last Enter gives up. The third case fails twice in a directory that refuses
// new files.
INSTANTIATE_TEST_SUITE_P(Failures, SaveGiveUpTest,
                         ::testing::Values(GiveUpCase{"AfterABadName", "\ra.txt\r\r", false},
                                           GiveUpCase{"AfterTwoFailures", "a.txt\rzz/q\r\r", false},
                                           GiveUpCase{"WhereNoNameCanSucceed", "ro/q\rro/other\r\r", true}),
                         caseName);

TEST_F(SaveTest, AFullDiskLeavesTheOldFileAndTheLogAsTheyWere) {
    startLog(3);
    writeFile("full.txt", "old");
    const std::string logBytes = readFile("nuctemp.dat");
    // Ignoring the signal turns the passed limit into a failed write; otherwise the process would
    // end here.
    std::signal(SIGXFSZ, SIG_IGN);
    // One answer only: after the failure the prompt finds no more keys, and the BreakStop expected
    // below ends the call.
    typeKeys(console, "full\r");
    // Less than the log: the copy cannot be completed. Asked again, no more keys.
    withResourceLimit(RLIMIT_FSIZE, 64, [&] { EXPECT_THROW(saveSession(console, log), BreakStop); });
    EXPECT_EQ(trimmedRow(console, 22), Indent + "Disk full");
    EXPECT_EQ(trimmedRow(console, 30), "");
    // The copy must have been written under another name, since the old content is intact although
    // the write broke off midway.
    EXPECT_EQ(readFile("full.txt"), "old");
    EXPECT_FALSE(hasTemporaryFiles());
    EXPECT_EQ(readFile("nuctemp.dat"), logBytes);
    ASSERT_NE(log.file, nullptr);
    // The log is already past 64 bytes, so this append also needs the limit to be lifted again.
    // Four records make 5 + 4 * 4 = 21 lines.
    addRecord(3);
    EXPECT_EQ(lineCount(readFile("nuctemp.dat")), 21);
}

}  // namespace

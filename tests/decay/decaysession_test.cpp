#include "decay/decaysession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sessionlog/sessionlog.h"
#include "system/files.h"
#include "system/stop.h"
#include "tests/support/filebytes.h"
#include "tests/support/logrecord.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

const std::string Col10 = std::string(9, ' ');

// A dialogue on a console as the title leaves it, logging to a file of its
// own that holds only the records written.
class DecaySession : public ::testing::Test {
protected:
    void SetUp() override {
        log.fileName = directory.path + "/nuctemp.dat";
        log.file = openForOutput(log.fileName);
    }
    void TearDown() override { closeSessionLog(log); }

    // A fresh screen and an empty log, for the next run from the start.
    void restart() {
        console = makeGraphicsConsole();
        closeSessionLog(log);
        log.file = openForOutput(log.fileName);
    }

    // True when the dialogue returned; false when it still waited for a key
    // as the typed keys ran out.
    bool run(const std::string& keys) {
        typeKeys(console, keys);
        try {
            runDecaySession(console, log);
            return true;
        } catch (const BreakStop&) {
            return false;
        }
    }

    std::string logBytes() {
        closeSessionLog(log);
        std::string bytes = readFile(log.fileName);
        log.file = openForAppend(log.fileName);
        return bytes;
    }

    // The record lines without their CR LF.
    std::vector<std::string> logLines() {
        const std::string bytes = logBytes();
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", start);
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The remaining activity the result screen shows, as its number text.
    std::string remainingShown() const {
        const std::string row = trimmedRow(console, 14), label = Col10 + "Activity remaining", units = " mCi";
        if (row.rfind(label, 0) != 0 || row.size() < label.size() + units.size()) return {};
        return row.substr(label.size(), row.size() - label.size() - units.size());
    }

    const TempDirectory directory;
    Console console = makeGraphicsConsole();
    SessionLog log;
};

TEST_F(DecaySession, TypedPeriodShowsTheResultAndLogsOneRecord) {
    EXPECT_FALSE(run("p100\rmCi\rt14.3\r"));  // waiting on the result screen
    EXPECT_EQ(trimmedRow(console, 10), Col10 + "Half-life 14.3    Original 100 mCi   Decay time 14.3 days");
    EXPECT_EQ(trimmedRow(console, 13), Col10 + "Starting activity 100 mCi");
    EXPECT_EQ(trimmedRow(console, 14), Col10 + "Activity remaining 50.00345 mCi");
    EXPECT_EQ(trimmedRow(console, 16), Col10 + "(N)...Next decay period");
    EXPECT_EQ(trimmedRow(console, 18), Col10 + "(Q)...Quit");
    EXPECT_EQ(trimmedRow(console, 24), Col10 + "              Select Function N or Q");
    EXPECT_EQ(trimmedRow(console, 17), "") << "the period prompt is cleared";
    EXPECT_EQ(cellInk(console, 14, 10), 15);
    EXPECT_EQ(console.palette[0], 1);

    EXPECT_EQ(logBytes(), logRecord({}));

    // Other keys are ignored on the result screen; Q returns.
    restart();
    EXPECT_TRUE(run("p100\rmCi\rt14.3\rx\r\x1b[Aq"));
    EXPECT_EQ(logLines().size(), 4u);
}

struct ResultCase {
    const char* keys;          // up to the result screen, Q ending the call
    LoggedCalculation logged;  // its remaining activity shown on screen with the same text
};

void PrintTo(const ResultCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.keys)); }

class DecayResult : public DecaySession, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(DecayResult, IsShownAndLoggedWithTheSameText) {
    ASSERT_TRUE(run(GetParam().keys));
    EXPECT_EQ(trimmedRow(console, 14), Col10 + "Activity remaining" + GetParam().logged.remaining + " mCi");
    EXPECT_EQ(logBytes(), logRecord(GetParam().logged));
}

INSTANTIATE_TEST_SUITE_P(
    Results, DecayResult,
    ::testing::Values(
        ResultCase{"h1\rmCi\rt4526\rq",
                   {.halfLife = " 4526", .decayDays = " 4526", .startingActivity = " 1", .remaining = " .5000346"}},
        ResultCase{"i250\rmCi\rt365\rq",  // not 3.68701
                   {.halfLife = " 60", .decayDays = " 365", .startingActivity = " 250", .remaining = " 3.688558"}},
        ResultCase{"p100\rmCi\rt-14.3\rq", {.decayDays = "-14.3", .remaining = " 199.9863"}},  // a negative period
        ResultCase{"P100\rmCi\rT10000\rQ", {.decayDays = " 10000", .remaining = " 0"}},        // too small: 0
        ResultCase{"u-14.3\r100\rmCi\rt14.3\rq", {.halfLife = "-14.3", .remaining = " 199.9863"}}));

TEST_F(DecaySession, CalendarPeriodLogsBothDates) {
    ASSERT_TRUE(run("c2\rmCi\rc010190\r010191\rq"));
    EXPECT_EQ(trimmedRow(console, 10), Col10 + "Half-life 28    Original 2 mCi   Decay time 365 days");
    EXPECT_EQ(logBytes(), logRecord({.halfLife = " 28",
                                     .decayDays = " 365",
                                     .startDate = "010190",
                                     .startingActivity = " 2",
                                     .endDate = "010191",
                                     .remaining = remainingShown()}));
}

TEST_F(DecaySession, PeriodScreenWaitsForANonZeroPeriod) {
    const std::string keys = "p100\rmCi\rx";  // an ignored key first
    EXPECT_FALSE(run(keys));
    EXPECT_EQ(trimmedRow(console, 3), std::string(19, ' ') + "Calculation of Remaining Isotope Activity");
    EXPECT_EQ(trimmedRow(console, 10), Col10 + "(T)...User specified decay period in days");
    EXPECT_EQ(trimmedRow(console, 12), Col10 + "(C)...Decay period calculated between 2 calendar dates");
    EXPECT_EQ(trimmedRow(console, 14), Col10 + "              Select Function C or T");
    EXPECT_EQ(cellInk(console, 3, 20), 1);
    EXPECT_EQ(console.palette[0], 11);

    restart();
    EXPECT_FALSE(run(keys + "t0\r"));  // a typed 0 waits for the next key
    EXPECT_EQ(trimmedRow(console, 3), "") << "T clears the period screen";
    EXPECT_EQ(trimmedRow(console, 17), Col10 + "          User specified decay period");
    EXPECT_EQ(trimmedRow(console, 19), Col10 + "          Type in length of decay in days:? 0");

    restart();
    EXPECT_FALSE(run(keys + "t0\rc010190\r010190\r"));  // two equal dates: 0 again
    EXPECT_EQ(trimmedRow(console, 15), Col10 + "Year value cannot exceed 99");
    EXPECT_EQ(trimmedRow(console, 17), Col10 + "Start Date for Isotope Decay (XXXXXX)? 010190");
    EXPECT_EQ(trimmedRow(console, 19), Col10 + "End Date for Isotope Decay (XXXXXX)? 010190");
    EXPECT_EQ(logBytes(), "");

    restart();
    EXPECT_FALSE(run(keys + "t0\rc010190\r010190\rt5\r"));
    EXPECT_EQ(trimmedRow(console, 10), Col10 + "Half-life 14.3    Original 100 mCi   Decay time 5 days");
    EXPECT_EQ(logLines().size(), 4u);
}

TEST_F(DecaySession, NextPeriodReusesThePeriodAndDatesOnAnyOtherKey) {
    ASSERT_TRUE(run("p100\rmCi\rc010190\r010191\rn50\ruCi\rxq"));
    EXPECT_EQ(trimmedRow(console, 10), Col10 + "Half-life 14.3    Original 50 uCi   Decay time 365 days");
    ASSERT_EQ(logLines().size(), 8u);
    // The same half-life, period and dates; the number ends its zone, so a
    // whole empty zone comes before the unit.
    const std::string second = logRecord({.decayDays = " 365",
                                          .startDate = "010190",
                                          .startingActivity = " 50",
                                          .units = "uCi",
                                          .endDate = "010191",
                                          .remaining = " 1.037774E-06"});
    const std::string bytes = logBytes();
    ASSERT_GT(bytes.size(), second.size());
    EXPECT_EQ(bytes.substr(bytes.size() - second.size()), second);
}

TEST_F(DecaySession, NextPeriodAsksTheActivityAgainOnAClearedScreen) {
    EXPECT_FALSE(run("p100\rmCi\rt14.3\rn"));
    EXPECT_EQ(trimmedRow(console, 17), Col10 + "Original Activity =?");
    EXPECT_EQ(trimmedRow(console, 10), "");
    EXPECT_EQ(console.palette[0], 1);
}

TEST_F(DecaySession, QuitOnTheHalfLifeScreenAsksNothing) {
    for (const char* keys : {"q", "\r9Q", "u0\r"}) {
        restart();
        ASSERT_TRUE(run(std::string(keys) + "Z")) << keys;
        ASSERT_EQ(console.keys.size(), 1u) << keys;
        EXPECT_EQ(console.keys.front().character, 'Z');
    }
    EXPECT_EQ(logBytes(), "");
}

TEST_F(DecaySession, ZeroActivityReturnsAfterThePeriodWithoutARecord) {
    ASSERT_TRUE(run("p0\rmCi\rt14.3\rZ"));
    ASSERT_EQ(console.keys.size(), 1u);
    EXPECT_EQ(trimmedRow(console, 17), "") << "the screen is cleared";
    EXPECT_EQ(logBytes(), "");
}

TEST_F(DecaySession, UnitOfTheWrongLengthIsBlankedAndAskedAgain) {
    const std::string keys = "p100\rmC\rmCixyz\r";
    EXPECT_FALSE(run(keys));
    EXPECT_EQ(trimmedRow(console, 19), Col10 + "Units (XXX)?");
    restart();
    EXPECT_FALSE(run(keys + "mCi\r"));
    EXPECT_EQ(trimmedRow(console, 14), Col10 + "              Select Function C or T");
}

// Mended: a negative activity is refused at its prompt instead of ending the run.
TEST_F(DecaySession, NegativeActivityIsBlankedAndAskedAgain) {
    EXPECT_FALSE(run("p-123456\r"));
    EXPECT_EQ(trimmedRow(console, 17), Col10 + "Original Activity =?");
    EXPECT_EQ(trimmedRow(console, 18), "");
    EXPECT_EQ(console.cursorRow, 17);
    EXPECT_EQ(console.cursorColumn, 31);
    restart();
    EXPECT_FALSE(run("p-123456\r1\r"));
    EXPECT_EQ(trimmedRow(console, 17), Col10 + "Original Activity =? 1");
    restart();
    ASSERT_TRUE(run("p-123456\r1\rmCi\rt14.3\rq"));
    EXPECT_EQ(trimmedRow(console, 13), Col10 + "Starting activity 1 mCi");
    EXPECT_EQ(logLines().size(), 4u);
}

// Mended: a step beyond the single range is shown as "Overflow" where the
// remaining activity would stand, and N and Q are offered; nothing is logged.
TEST_F(DecaySession, OverflowIsShownWithoutARecord) {
    for (const char* keys : {"u1\r1\rabc\rt-200\r", "p100\rmCi\rt-10000\r", "u.01\r1\rmCi\rc123199\r010100\r"}) {
        restart();
        EXPECT_FALSE(run(keys)) << keys;  // waiting on the result screen
        EXPECT_TRUE(trimmedRow(console, 10).starts_with(Col10 + "Half-life ")) << keys;
        EXPECT_TRUE(trimmedRow(console, 13).starts_with(Col10 + "Starting activity ")) << keys;
        EXPECT_EQ(trimmedRow(console, 14), Col10 + "Overflow") << keys;
        EXPECT_EQ(trimmedRow(console, 16), Col10 + "(N)...Next decay period") << keys;
        EXPECT_EQ(trimmedRow(console, 18), Col10 + "(Q)...Quit") << keys;
        EXPECT_EQ(logBytes(), "") << keys;
    }
    // N goes on with the same half-life; Q returns.
    restart();
    EXPECT_FALSE(run("u1\r1\rabc\rt-200\rn1\rabc\rt1\r"));
    EXPECT_EQ(trimmedRow(console, 14), Col10 + "Activity remaining .5000346 abc");
    EXPECT_EQ(logLines().size(), 4u);
    restart();
    EXPECT_TRUE(run("u1\r1\rabc\rt-200\rq"));
    EXPECT_EQ(logBytes(), "");
}

}  // namespace

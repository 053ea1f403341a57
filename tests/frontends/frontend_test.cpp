// The front ends' base: the frame shown once per version, the keys' way in
// with Break in its order, the end of input, the deadlines of the waits.
#include "frontends/shared/frontend.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>

#include "console/console.h"
#include "system/stop.h"
#include "tests/support/testconsole.h"

namespace {

// Each wait hands over the next piece of its script: characters are keys,
// '!' a Break, '$' the end of input. With the script used up, a wait sleeps
// to its deadline.
class ScriptedFrontEnd final : public FrontEnd {
public:
    using FrontEnd::FrontEnd;
    std::deque<std::string> script;
    bool visible = true;
    int framesShown = 0, waits = 0;

    void beep() override {}
    bool interactive() const override { return true; }
    void restore(const Console&) override {}

protected:
    void showFrame(const Console&) override { ++framesShown; }
    void waitForInput(const Console&, Clock::time_point deadline) override {
        ++waits;
        if (script.empty()) {
            EXPECT_NE(deadline, Clock::time_point::max()) << "no key would ever come";
            if (deadline != Clock::time_point::min()) std::this_thread::sleep_until(deadline);
            return;
        }
        for (const char c : script.front()) {
            if (c == '!')
                breakKey();
            else if (c == '$')
                endInput();
            else
                key(characterKey(static_cast<std::uint8_t>(c)));
        }
        script.pop_front();
    }
    bool keysDeliverable() const override { return visible; }
};

std::string taken(Console& console) {
    std::string text;
    for (const Key key : console.keys) text += static_cast<char>(key.character);
    console.keys.clear();
    return text;
}

class FrontEndBase : public testing::Test {
protected:
    void SetUp() override { clearBreakRequest(); }
    void TearDown() override { clearBreakRequest(); }
    Console console = makeTestConsole();
};

TEST_F(FrontEndBase, ShowsEachFrameOnce) {
    ScriptedFrontEnd frontEnd;
    frontEnd.present(console);
    frontEnd.present(console);
    EXPECT_EQ(frontEnd.framesShown, 1);
    markChanged(console);
    frontEnd.present(console);
    EXPECT_EQ(frontEnd.framesShown, 2);
}

TEST_F(FrontEndBase, HoldsKeysUntilTheyMayReachTheProgram) {
    ScriptedFrontEnd frontEnd;
    frontEnd.visible = false;
    frontEnd.script = {"ab"};
    frontEnd.collectKeys(console, 0);
    EXPECT_EQ(taken(console), "");
    frontEnd.visible = true;
    frontEnd.collectKeys(console, 0);
    EXPECT_EQ(taken(console), "ab");
}

// A person's Break stops the program at once; a script's once the keys
// before it are taken. The keys after it wait until the stop is dealt with.
TEST_F(FrontEndBase, BreakComesInTheOrderOfItsFrontEnd) {
    ScriptedFrontEnd person;
    person.script = {"a!b"};
    person.collectKeys(console, -1);
    EXPECT_TRUE(breakRequested());
    EXPECT_EQ(taken(console), "");
    clearBreakRequest();
    person.collectKeys(console, -1);
    EXPECT_EQ(taken(console), "ab");

    ScriptedFrontEnd script(FrontEnd::BreakOrder::InTurn);
    script.script = {"a!b"};
    script.collectKeys(console, -1);
    EXPECT_FALSE(breakRequested());
    EXPECT_EQ(taken(console), "a");
    script.collectKeys(console, -1);
    EXPECT_TRUE(breakRequested());
    EXPECT_EQ(taken(console), "");
    clearBreakRequest();
    script.collectKeys(console, -1);
    EXPECT_EQ(taken(console), "b");
}

TEST_F(FrontEndBase, TheEndOfInputStopsOnlyAWaitForAKey) {
    ScriptedFrontEnd frontEnd;
    frontEnd.script = {"x$"};
    frontEnd.collectKeys(console, -1);
    EXPECT_EQ(taken(console), "x");
    frontEnd.collectKeys(console, 0);
    EXPECT_FALSE(breakRequested());
    frontEnd.collectKeys(console, -1);  // returns: nothing more can come
    EXPECT_TRUE(breakRequested());
}

TEST_F(FrontEndBase, WaitsAndPausesLastTheirTime) {
    using Clock = FrontEnd::Clock;
    ScriptedFrontEnd frontEnd;
    auto start = Clock::now();
    frontEnd.collectKeys(console, 30);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_TRUE(console.keys.empty());
    start = Clock::now();
    frontEnd.sleepFor(console, 20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(frontEnd.pauseIterationMs(), BusyPauseStepMs);

    ScriptedFrontEnd skipping(FrontEnd::BreakOrder::InTurn, FrontEnd::Pauses::Skipped);
    skipping.sleepFor(console, 1e9);
    EXPECT_EQ(skipping.waits, 0);
    EXPECT_EQ(skipping.pauseIterationMs(), 0);
}

}  // namespace

// What the terminal front end sends for the program's own screens: a few
// bytes for a typed character, a fraction of a repaint for a new screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/program.h"
#include "decay/decaysession.h"
#include "sessionlog/sessionlog.h"
#include "system/stop.h"
#include "tests/support/casename.h"
#include "tests/support/recordingterminal.h"

namespace {

// The frames of the calculation dialogue for `keys`, until they run out.
std::vector<std::size_t> dialogueFrameBytes(const std::string& keys) {
    RecordedRun run(keys);
    SessionLog log;
    try {
        runDecaySession(run.console, log);
    } catch (const BreakStop&) {
        clearBreakRequest();  // the keys ran out
    }
    return run.terminal.frameBytes;
}

struct PromptCase {
    const char* name;
    std::string keysToThePrompt;  // from the half-life screen
    std::string typed;
};

void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

class TypedCharacter : public testing::TestWithParam<PromptCase> {};

TEST_P(TypedCharacter, CostsAtMostEightBytes) {
    const std::size_t before = dialogueFrameBytes(GetParam().keysToThePrompt).size();
    const std::vector<std::size_t> frames = dialogueFrameBytes(GetParam().keysToThePrompt + GetParam().typed);
    ASSERT_EQ(frames.size(), before + GetParam().typed.size());  // a frame for each character
    for (std::size_t i = before; i < frames.size(); ++i)
        EXPECT_LE(frames[i], 8u) << "character " << i - before + 1 << " of " << GetParam().typed;
}

INSTANTIATE_TEST_SUITE_P(Prompts, TypedCharacter,
                         testing::Values(PromptCase{"OriginalActivity", "p", "12345.6789"},
                                         PromptCase{"Units", "p100\r", "mCi"},
                                         PromptCase{"DecayPeriodInDays", "p100\rmCi\rt", "14.25"},
                                         PromptCase{"StartDate", "p100\rmCi\rc", "010190"},
                                         PromptCase{"UserDefinedHalfLife", "u", "8.02"}),
                         caseName);

// From the main menu to the half-life screen: the box and the background
// stay, only the text changes.
TEST(ScreenChange, FromTheMenuToTheHalfLifeScreenSendsUnderAThirdOfARepaint) {
    RecordedRun run("dq");
    std::string menuKey;
    showMainMenu(run.console, menuKey);
    SessionLog log;
    runDecaySession(run.console, log);
    const std::vector<std::vector<TerminalCell>>& frames = run.terminal.frames;
    ASSERT_GE(frames.size(), 2u);  // the menu, then the half-life screen
    TerminalScreen fresh;
    const std::size_t repaint = renderFrame(fresh, frames[1]).size();
    EXPECT_LE(3 * run.terminal.frameBytes[1], repaint) << run.terminal.frameBytes[1] << " of " << repaint;
}

}  // namespace

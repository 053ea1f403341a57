// Bytes the terminal front end sends: for one typed character in the line
// editor (target at most 40), and for the switch from the main menu to the
// half-life screen against a full repaint of that screen (target at most 40%).
// The screens are the program's own, shown through the terminal renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>

#include "app/program.h"
#include "console/console.h"
#include "console/lineinput.h"
#include "decay/decaysession.h"
#include "frontends/shared/cells.h"
#include "frontends/terminal/terminalrenderer.h"
#include "sessionlog/sessionlog.h"
#include "system/runerror.h"
#include "tests/support/nulldisplay.h"
#include "tests/support/testconsole.h"

namespace {

// A terminal that records the bytes of every frame; keys are handed over one
// per wait, so that each typed key is a frame of its own.
class RecordingTerminal final : public NullDisplay {
public:
    std::deque<Key> script;
    std::vector<std::size_t> frameBytes;
    std::vector<std::vector<TerminalCell>> frames;

    void present(const Console& console) override {
        frames.push_back(terminalFrame(classifyFrame(console), console.palette));
        frameBytes.push_back(renderFrame(screen_, frames.back()).size());
    }
    void collectKeys(Console& console, int timeoutMs) override {
        if (timeoutMs != 0 && !script.empty()) {
            console.keys.push_back(script.front());
            script.pop_front();
        }
        NullDisplay::collectKeys(console, timeoutMs);
    }

private:
    TerminalScreen screen_;
};

// A console shown on a recording terminal, with keys to come.
struct Run {
    RecordingTerminal terminal;
    Console console;
    explicit Run(const std::string& keys) {
        initConsole(console, &testFont(), &terminal);
        for (const char c : keys) terminal.script.push_back(characterKey(static_cast<std::uint8_t>(c)));
    }
};

void BM_TerminalBytesPerTypedCharacter(benchmark::State& state) {
    std::size_t worst = 0, frames = 0;
    for (auto _ : state) {
        Run run("123.45\r");
        Console& console = run.console;
        // The activity prompt of the calculation dialogue, as it draws it.
        setTextSize(console, 80, 43);
        setScreenMode(console);
        resetTextWindow(console);
        setViewport(console, 1, 1, 639, 349, 11, std::nullopt, false);
        clearScreen(console);
        setColour(console, 15, 1);
        moveCursor(console, 17, 10);
        benchmark::DoNotOptimize(promptNumber(console, "Original Activity ="));
        // Frame 0 shows the prompt; each later one follows a typed character.
        const std::vector<std::size_t>& bytes = run.terminal.frameBytes;
        worst = *std::max_element(bytes.begin() + 1, bytes.end());
        frames = bytes.size();
    }
    state.counters["bytes_per_char"] = static_cast<double>(worst);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_TerminalBytesPerTypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_TerminalBytesMenuToHalfLife(benchmark::State& state) {
    std::size_t switchBytes = 0, fullBytes = 0;
    for (auto _ : state) {
        Run run("dq");
        SessionLog log;
        std::string menuKey;
        showMainMenu(run.console, menuKey);
        runDecaySession(run.console, log);  // the half-life screen, left with Q
        // Frames: the menu, then the half-life screen.
        switchBytes = run.terminal.frameBytes.at(1);
        TerminalScreen fresh;
        fullBytes = renderFrame(fresh, run.terminal.frames.at(1)).size();
    }
    state.counters["switch_bytes"] = static_cast<double>(switchBytes);
    state.counters["full_bytes"] = static_cast<double>(fullBytes);
    state.counters["switch_percent"] = 100.0 * static_cast<double>(switchBytes) / static_cast<double>(fullBytes);
}
BENCHMARK(BM_TerminalBytesMenuToHalfLife)->Unit(benchmark::kMillisecond);

}  // namespace

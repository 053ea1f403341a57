// Bytes the terminal front end sends: for one typed character in the line
// editor (target at most 8), and for the switch from the main menu to the
// half-life screen against a full repaint of that screen (target at most 40%).
// The screens are the program's own, shown through the terminal renderer.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "app/program.h"
#include "console/console.h"
#include "console/lineinput.h"
#include "decay/decaysession.h"
#include "frontends/shared/cellreading.h"
#include "frontends/terminal/terminalrenderer.h"
#include "sessionlog/sessionlog.h"
#include "system/runerror.h"
#include "tests/support/recordingterminal.h"

namespace {

void BM_TerminalBytesPerTypedCharacter(benchmark::State& state) {
    std::size_t worst = 0, frames = 0;
    for (auto _ : state) {
        RecordedRun run("123.45\r");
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
        RecordedRun run("dq");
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

// Whole screens: the title's drawing on a fresh console, the classification
// of every cell of a frame, and the terminal bytes for a frame in which one
// cell changed, from the renderer alone and as the terminal paints it.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/title.h"
#include "bench/benchconsole.h"
#include "console/console.h"
#include "frontends/shared/cellreading.h"
#include "frontends/terminal/terminalrenderer.h"

namespace {

// The title screen with a line of text below it: glyphs, blades, hub and
// blank cells, as the renderers meet them.
Console titleConsole() {
    Console console = titledConsole();
    moveCursor(console, 40, 10);
    printList(console, Screen, {{"Half-life:", PrintSeparator::NextZone}, {14.3f, PrintSeparator::EndOfLine}});
    return console;
}

void showTitleOnFreshConsole(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Console console = makeTestConsole();
        state.ResumeTiming();
        showTitle(console);
        benchmark::DoNotOptimize(console.pixels.data());
    }
}
BENCHMARK(showTitleOnFreshConsole)->Unit(benchmark::kMicrosecond);

void classifyWholeFrame(benchmark::State& state) {
    const Console console = titleConsole();
    CellTables tables;
    for (auto _ : state) benchmark::DoNotOptimize(classifyFrame(console, tables));
}
BENCHMARK(classifyWholeFrame)->Unit(benchmark::kMicrosecond);

// Each pass changes one cell of the title frame and sends it.
void renderFrameWithOneChangedCell(benchmark::State& state) {
    const Console console = titleConsole();
    std::vector<TerminalCell> frame = terminalFrame(classifyFrame(console), console.palette);
    TerminalScreen screen;
    renderFrame(screen, frame);
    const std::size_t changed = 41 * TerminalColumns + 40;
    const TerminalCell shown = frame[changed];
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        frame[changed] = flip ? TerminalCell{U'X', 0xFFFFFF, 0x000000} : shown;
        benchmark::DoNotOptimize(renderFrame(screen, frame));
    }
}
BENCHMARK(renderFrameWithOneChangedCell)->Unit(benchmark::kMicrosecond);

// The terminal front end's road: each pass draws a character over one cell
// of the console (and off again, by exclusive-or), then paints the frame.
void paintFrameWithOneChangedCell(benchmark::State& state) {
    Console console = titleConsole();
    TerminalPainter painter;
    painter.paint(console);
    for (auto _ : state) {
        xorCharacter(console, 42, 41, 'X');
        benchmark::DoNotOptimize(painter.paint(console));
    }
}
BENCHMARK(paintFrameWithOneChangedCell)->Unit(benchmark::kMicrosecond);

}  // namespace

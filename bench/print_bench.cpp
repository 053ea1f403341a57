// One record line of the log through printList: drawn on the screen, and
// written to a file (the null device, so only formatting and the buffer count).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchconsole.h"
#include "console/console.h"
#include "system/files.h"

namespace {

using enum PrintSeparator;

const std::vector<PrintEntry>& recordLine() {
    static const std::vector<PrintEntry> line = {{"Startdate:", NextZone},
                                                 {"010190", NextZone},
                                                 {"Starting Activity:", NextZone},
                                                 {12345.6f, NextZone},
                                                 {"mCi", EndOfLine}};
    return line;
}

void printLineToScreen(benchmark::State& state) {
    Console console = titledConsole();
    for (auto _ : state) {
        moveCursor(console, 20, 1);
        printList(console, Screen, recordLine());
    }
    benchmark::DoNotOptimize(console.pixels.data());
}
BENCHMARK(printLineToScreen);

void printLineToFile(benchmark::State& state) {
    Console console;
    TextFile* file = openForOutput("/dev/null");
    for (auto _ : state) printList(console, OutputChannel{file}, recordLine());
    closeFile(file);
}
BENCHMARK(printLineToFile);

}  // namespace

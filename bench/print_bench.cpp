// One record line of the log through printList: drawn on the screen, and
// written to a file (a temporary one, emptied now and then so that it stays
// in the page cache: formatting, the buffer and its writes count).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <vector>

#include "bench/benchconsole.h"
#include "console/console.h"
#include "system/files.h"
#include "tests/support/tempdir.h"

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
    const TempDirectory dir;
    TextFile* file = openForOutput(dir.path + "/log.dat");  // the file layer takes no device
    std::size_t lines = 0;
    for (auto _ : state) {
        printList(console, OutputChannel{file}, recordLine());
        if (++lines % 65536 == 0 && ::ftruncate(file->descriptor, 0) == 0) ::lseek(file->descriptor, 0, SEEK_SET);
    }
    closeFile(file);
}
BENCHMARK(printLineToFile);

}  // namespace

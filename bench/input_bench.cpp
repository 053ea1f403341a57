// The batch front end under long input, the real binary: its peak memory
// with 1 KB and with 100 MB of keys (a calculation, zero bytes the main
// menu passes over, the quit), and the time from SIGTERM to its end while
// it reads /dev/zero as fast as it can.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace {

// `nuclivo --batch` in `directory` with standard input from `inputPath`.
pid_t startBatch(const std::string& directory, const std::string& inputPath) {
    const pid_t child = fork();
    if (child == 0) {
        const int input = open(inputPath.c_str(), O_RDONLY);
        const int output = open("/dev/null", O_WRONLY);
        if (input < 0 || output < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
            chdir(directory.c_str()) != 0)
            _exit(125);
        execl(NUCLIVO_BINARY, NUCLIVO_BINARY, "--batch", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

void batchInputPeakMemory(benchmark::State& state) {
    const TempDirectory dir;
    const std::string keys = dir.path + "/keys", start = "dp100\rmCi\rt14.3\rq", end = "q ";
    writeFile(keys, start);
    std::filesystem::resize_file(keys, static_cast<std::uintmax_t>(state.range(0)) - end.size());  // a hole: no disk
    std::ofstream(keys, std::ios::app | std::ios::binary) << end;
    long peakKb = 0;
    for (auto _ : state) {
        rusage usage{};
        int status = 0;
        wait4(startBatch(dir.path, keys), &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the run failed");
        peakKb = usage.ru_maxrss;
    }
    state.counters["peak_KB"] = static_cast<double>(peakKb);
}
BENCHMARK(batchInputPeakMemory)->Arg(1 << 10)->Arg(100 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

void endlessInputEndsAtSigterm(benchmark::State& state) {
    const TempDirectory dir;
    for (auto _ : state) {
        const pid_t child = startBatch(dir.path, "/dev/zero");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // at the main menu, taking zero bytes
        const auto sent = std::chrono::steady_clock::now();
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
    }
}
BENCHMARK(endlessInputEndsAtSigterm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

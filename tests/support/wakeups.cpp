/*
 * Adds up both kinds of context switch over the threads that exist at the time of reading. A
 * process without a task directory gives 0.
 */
#include "tests/support/wakeups.h"

#include <filesystem>
#include <fstream>
#include <string>

long contextSwitches(pid_t pid) {
    long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        // stol skips the blanks between the colon and the number.
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

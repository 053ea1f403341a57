#include "system/runerror.h"

#include <atomic>

namespace {
std::atomic<bool> breakFlag{false};  // set from signal handlers too: lock-free
std::atomic<bool> endFlag{false};
std::atomic<int> endSignalNumber{0};

const char* messageFor(int number) {
    switch (number) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 13: return "Type mismatch";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
    }
}
}  // namespace

RunError runError(int number) { return RunError{number, messageFor(number)}; }

void requestBreak() { breakFlag.store(true, std::memory_order_relaxed); }
bool breakRequested() { return breakFlag.load(std::memory_order_relaxed); }
void clearBreakRequest() { breakFlag.store(false, std::memory_order_relaxed); }

void requestEnd(int signalNumber) {
    endSignalNumber.store(signalNumber, std::memory_order_relaxed);
    endFlag.store(true, std::memory_order_relaxed);
    requestBreak();
}
bool endRequested() { return endFlag.load(std::memory_order_relaxed); }
int endSignal() { return endSignalNumber.load(std::memory_order_relaxed); }

void checkBreak() {
    if (breakRequested()) throw BreakStop{};
}

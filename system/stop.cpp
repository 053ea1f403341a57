/*
 * Holds stop requests in atomics that a signal handler can set and the running program polls. A
 * request stores its flag before writing the wake byte, so whoever that byte wakes can find the
 * flag set; checkBreak turns it into a thrown BreakStop.
 */
#include "system/stop.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<bool> breakFlag{false};  // set from signal handlers too: lock-free
std::atomic<bool> endFlag{false};
std::atomic<int> endSignalNumber{0};
std::atomic<int> stopWakeDescriptor{-1};

// Async-signal-safe: write(2) alone, errno kept.
void wakeStopWaiter() {
    const int descriptor = stopWakeDescriptor.load(std::memory_order_relaxed);
    if (descriptor < 0) return;
    const int saved = errno;
    const char byte = 0;
    // A failed write is ignored: the flag already holds the request.
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
    errno = saved;
}
}  // namespace

void requestBreak() {
    breakFlag.store(true, std::memory_order_relaxed);
    wakeStopWaiter();
}
bool breakRequested() { return breakFlag.load(std::memory_order_relaxed); }
void clearBreakRequest() { breakFlag.store(false, std::memory_order_relaxed); }

void requestEnd(int signalNumber) {
    endSignalNumber.store(signalNumber, std::memory_order_relaxed);
    endFlag.store(true, std::memory_order_relaxed);
    // An end also counts as a break, so checkBreak stops for both; clearBreakRequest leaves
    // endRequested true.
    requestBreak();
}
bool endRequested() { return endFlag.load(std::memory_order_relaxed); }
int endSignal() { return endSignalNumber.load(std::memory_order_relaxed); }

void checkBreak() {
    if (breakRequested()) throw BreakStop{};
}

void setStopWakeDescriptor(int fd) { stopWakeDescriptor.store(fd, std::memory_order_relaxed); }

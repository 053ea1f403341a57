/*
 * Carries input from a front end to the program and times its waits. A subclass's waitForInput
 * hands keys and Breaks to key and breakKey, which queue them in arrived_ or request the stop
 * directly; deliver then moves the queue into console.keys in order. collectKeys and sleepFor both
 * loop over wait against one deadline, and present shows a frame only when its version is new.
 */
#include "frontends/shared/frontend.h"

#include <algorithm>
#include <climits>

#include "console/console.h"
#include "system/stop.h"

bool ShownFrame::takeNew(const Console& console) {
    // An empty version_ equals no number, so the first frame, and the one after forget, is new.
    if (version_ == console.frameVersion()) return false;
    version_ = console.frameVersion();
    return true;
}

void FrontEnd::present(const Console& console) {
    // The version is recorded before showFrame runs, so a forgetShownFrame called inside it still
    // holds.
    if (shown_.takeNew(console)) showFrame(console);
}

void FrontEnd::collectKeys(Console& console, int timeoutMs) {
    const Clock::time_point deadline =
        timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    wait(console, Clock::time_point::min());  // what has come already
    while (console.keys.empty() && !breakRequested() && !inputEnded_ && !passed(deadline)) wait(console, deadline);
    // A mere poll (timeout 0) does not stop the program at the end of input; keys still unread
    // also put the stop off.
    if (inputEnded_ && timeoutMs != 0 && console.keys.empty()) requestBreak();
}

void FrontEnd::sleepFor(Console& console, double milliseconds) {
    if (pauses_ == Pauses::Skipped) return;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double, std::milli>(milliseconds));
    // Waits at least once, so even a pause of zero takes input; arriving keys do not shorten the
    // pause.
    do wait(console, deadline);
    while (!breakRequested() && !passed(deadline));
}

void FrontEnd::key(Key key) { arrived_.push_back({key}); }

void FrontEnd::breakKey() {
    if (breakOrder_ == BreakOrder::InTurn)
        arrived_.push_back({Key{}, true});
    else
        requestBreak();
}

// A Break queued in its turn counts as one too.
std::size_t FrontEnd::keysWaiting(const Console& console) const { return arrived_.size() + console.keys.size(); }

// No limit, and none left, are known without reading the clock: most waits.
bool FrontEnd::passed(Clock::time_point deadline) {
    return deadline != Clock::time_point::max() && (deadline == Clock::time_point::min() || Clock::now() >= deadline);
}

timespec FrontEnd::timeLeft(Clock::time_point deadline) {
    // Subtracting the present time from the smallest time point could overflow.
    if (deadline == Clock::time_point::min()) return {};
    const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

int FrontEnd::millisecondsLeft(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    if (deadline == Clock::time_point::min()) return 0;
    // Rounded down, a last 0.3 ms would become 0 and the caller would spin instead of waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Keys held back reach the program once they may; a Break in its turn
// waits until the program has taken the keys before it, and the keys after
// a Break until the program has dealt with the stop.
void FrontEnd::deliver(Console& console) {
    if (!keysDeliverable()) return;
    while (!arrived_.empty() && !breakRequested()) {
        const Arrival arrival = arrived_.front();
        if (arrival.isBreak) {
            // With a, Break, b queued, a is moved first, the Break stays at the front until a has
            // been read, and b stays behind it.
            if (!console.keys.empty()) return;
            arrived_.pop_front();
            requestBreak();
            return;
        }
        console.keys.push_back(arrival.key);
        arrived_.pop_front();
    }
}

// Delivering first lets keys held back earlier, or a Break now due, take effect before the wait;
// delivering again passes on what the wait brought.
void FrontEnd::wait(Console& console, Clock::time_point deadline) {
    deliver(console);
    waitForInput(console, deadline);
    deliver(console);
}

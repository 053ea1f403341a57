/*
 * Keeps each painted frame and its byte count, and feeds the script one key per wait.
 */
#include "tests/support/recordingterminal.h"

#include "tests/support/testconsole.h"

void RecordingTerminal::present(const Console& console) {
    frameBytes.push_back(painter_.paint(console).size());
    frames.push_back(painter_.frame());
}

void RecordingTerminal::collectKeys(Console& console, int timeoutMs) {
    // The key is queued before the base class looks, so a break is requested only once script and
    // queue are both empty. A poll with timeout 0 takes no key.
    if (timeoutMs != 0 && !script.empty()) {
        console.keys.push_back(script.front());
        script.pop_front();
    }
    NullDisplay::collectKeys(console, timeoutMs);
}

RecordedRun::RecordedRun(const std::string& keys) {
    initConsole(console, &testFont(), &terminal);
    for (const char c : keys) terminal.script.push_back(characterKey(static_cast<std::uint8_t>(c)));
}

#include "tests/support/recordingterminal.h"

#include "frontends/shared/cells.h"
#include "tests/support/testconsole.h"

void RecordingTerminal::present(const Console& console) {
    // Read as the terminal front end reads cells.
    frames.push_back(terminalFrame(classifyFrame(console, CellReading{.insertMarkUnderlined = true}), console.palette));
    frameBytes.push_back(
        renderConsoleFrame(screen_, frames.back(), changedCells(screen_, frames.back()), console).size());
}

void RecordingTerminal::collectKeys(Console& console, int timeoutMs) {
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

#pragma once
// The terminal front end's painter without a terminal: the bytes it would
// send for each frame the program shows, 24-bit colour, frame by frame as
// the front end sends them. Keys are handed over one per wait,
// so that each typed key is a frame of its own.
#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontends/terminal/terminalrenderer.h"
#include "tests/support/nulldisplay.h"

class RecordingTerminal final : public NullDisplay {
public:
    std::deque<Key> script;
    std::vector<std::size_t> frameBytes;            // sent for each frame presented
    std::vector<std::vector<TerminalCell>> frames;  // each frame presented, as painted

    void present(const Console& console) override;
    void collectKeys(Console& console, int timeoutMs) override;

private:
    TerminalPainter painter_;
};

// A console shown on a recording terminal, with keys to come.
struct RecordedRun {
    RecordingTerminal terminal;
    Console console;
    explicit RecordedRun(const std::string& keys);
};

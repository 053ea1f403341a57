#pragma once
// What a front end (window, terminal, batch, page) provides to the console.
// The front ends derive from FrontEnd (frontends/shared/frontend.h), which
// implements the waits, the pauses and the frame already on show.
#include <string>

struct Console;

class Display {
public:
    virtual ~Display() = default;
    // Shows the console's surface through its palette. Called whenever the
    // program waits for or takes a key, and when a pause begins.
    virtual void present(const Console& console) = 0;
    // Moves arrived keystrokes into console.keys. When none is queued, waits
    // up to `timeoutMs` (negative: until one arrives). Ctrl+Break goes
    // through requestBreak(); so does the end of input, but only when the
    // caller waits (timeoutMs != 0) and no key is queued: a call with 0 only
    // gathers keys that have already arrived.
    virtual void collectKeys(Console& console, int timeoutMs) = 0;
    virtual void beep() = 0;
    // Sleeps `milliseconds`, keeping the display and the key queue alive.
    // The batch front end returns at once.
    virtual void sleepFor(Console& console, double milliseconds) = 0;
    // Length of one iteration of the program's busy pauses.
    virtual double pauseIterationMs() const = 0;
    // False when input or output is redirected: the failure report then
    // leaves out its key wait.
    virtual bool interactive() const = 0;
    // Sets the display back to the mode it had when the program started.
    virtual void restore(const Console& console) = 0;
};

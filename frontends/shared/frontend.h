#pragma once
// What every front end shares: the frame it has on show, the waits for keys
// and pauses on one deadline, the end of input, and the one way its keys
// reach the program. A front end keeps only what is its own: showing a
// frame, waiting for its input, the beep, setting back.
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>

#include "console/display.h"
#include "console/keystroke.h"

struct Console;

// The console frame a display has on show, known by its frame version.
class ShownFrame {
public:
    // Whether the console's frame is other than the one on show; from then
    // on it counts as on show.
    bool takeNew(const Console& console);
    // The display no longer shows that frame: the next one is new.
    void forget() { version_.reset(); }

private:
    std::optional<std::uint64_t> version_;
};

// Byte 3 of a byte stream (a terminal, a script) is Ctrl+C: Break wherever
// it comes, never a key.
constexpr std::uint8_t CtrlCByte = 3;

// How long one counting step of the program's busy pauses (console/pause.h)
// took on the PC it was written for: its pauses last as long here.
constexpr double BusyPauseStepMs = 0.15;

// Where a front end hands the keys it receives.
class KeySink {
public:
    // A keystroke, read after those handed over before it.
    virtual void key(Key key) = 0;
    // Ctrl+Break, and a byte stream's Ctrl+C.
    virtual void breakKey() = 0;

protected:
    ~KeySink() = default;
};

class FrontEnd : public Display, protected KeySink {
public:
    using Clock = std::chrono::steady_clock;
    // Whether a Break stops the program as it arrives, ahead of the keys
    // before it (a person at the keyboard), or once the program has taken
    // those (a script, which then acts where its Ctrl+C stands).
    enum class BreakOrder { AtOnce, InTurn };
    // Whether pauses take their time, or none (nothing is shown).
    enum class Pauses { Timed, Skipped };

    explicit FrontEnd(BreakOrder breakOrder = BreakOrder::AtOnce, Pauses pauses = Pauses::Timed)
        : breakOrder_(breakOrder), pauses_(pauses) {}

    // Shows the console's frame unless it is on show already.
    void present(const Console& console) override;
    void collectKeys(Console& console, int timeoutMs) final;
    void sleepFor(Console& console, double milliseconds) final;
    double pauseIterationMs() const final { return pauses_ == Pauses::Timed ? BusyPauseStepMs : 0; }

protected:
    // Shows a frame other than the one on show.
    virtual void showFrame(const Console& console) = 0;
    // Waits until input comes, a stop is requested or `deadline` passes
    // (Clock::time_point::max(): no limit), handing the keys that come to
    // the sink; a deadline passed already (Clock::time_point::min(): at
    // once) only takes what has come.
    virtual void waitForInput(const Console& console, Clock::time_point deadline) = 0;
    // Whether the keys handed over may reach the program now.
    virtual bool keysDeliverable() const { return true; }

    void key(Key key) override;
    void breakKey() override;
    // The input has ended: a wait for a key finds none ever after, and stops
    // the program as Ctrl+Break does.
    void endInput() { inputEnded_ = true; }
    bool inputEnded() const { return inputEnded_; }
    // Keys handed over and not yet read by the program, against the bound
    // of the read-ahead (ReadAheadKeys).
    std::size_t keysWaiting(const Console& console) const;
    void forgetShownFrame() { shown_.forget(); }
    // Whether `deadline` has come.
    static bool passed(Clock::time_point deadline);
    // What is left until `deadline`, none when it has passed: for ppoll,
    // which takes no limit as a null timeout (Clock::time_point::max()).
    static timespec timeLeft(Clock::time_point deadline);
    // The same in whole milliseconds, rounded up, -1 for no limit.
    static int millisecondsLeft(Clock::time_point deadline);

private:
    // One handed-over key, or a Break in its turn.
    struct Arrival {
        Key key;
        bool isBreak = false;
    };
    void wait(Console& console, Clock::time_point deadline);
    void deliver(Console& console);

    BreakOrder breakOrder_;
    Pauses pauses_;
    ShownFrame shown_;
    std::deque<Arrival> arrived_;
    bool inputEnded_ = false;
};

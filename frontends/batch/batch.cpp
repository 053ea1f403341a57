// The batch front end: no display; keystrokes are the bytes of standard input.
#include "frontends/batch/batch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/console.h"
#include "frontends/shared/frontend.h"
#include "frontends/shared/keydecoder.h"
#include "system/stop.h"

namespace {

// The input is a script: its Ctrl+C stops the program where it stands in
// it, and nothing is shown, so pauses take no time.
class BatchDisplay final : public FrontEnd {
public:
    BatchDisplay() : FrontEnd(BreakOrder::InTurn, Pauses::Skipped) {}

    void beep() override {}
    // Nothing is shown until the run ends, so the failure report never waits
    // for a key here: its "Hit any key" line could not be seen.
    bool interactive() const override { return false; }
    void restore(const Console&) override {}

protected:
    void showFrame(const Console&) override {}

    // Reads standard input, no more than the read-ahead has room for, until
    // keys come, nothing more is there by `deadline`, or a stop is requested.
    void waitForInput(const Console& console, Clock::time_point deadline) override {
        while (!inputEnded() && keysWaiting(console) < ReadAheadKeys && inputBy(deadline)) {
            unsigned char buffer[ReadAheadKeys];
            const ssize_t count = read(STDIN_FILENO, buffer, ReadAheadKeys - keysWaiting(console));
            if (count < 0 && errno == EINTR) continue;
            std::vector<Key> keys;
            for (ssize_t i = 0; i < count; ++i) {
                if (buffer[i] != CtrlCByte) {
                    decodeByte(decoder_, buffer[i], keys);
                    continue;
                }
                handOver(keys);
                breakKey();
            }
            if (count <= 0) {
                endInput();
                flushDecoder(decoder_, keys);
            }
            handOver(keys);
            if (keysWaiting(console) > 0) return;
        }
    }

private:
    void handOver(std::vector<Key>& keys) {
        for (const Key k : keys) key(k);
        keys.clear();
    }

    // Whether standard input has bytes (or its end) by `deadline`. The
    // signals that stop a run are held back from the look at the stop
    // request until ppoll waits, so one arriving in between still ends the wait.
    static bool inputBy(Clock::time_point deadline) {
        sigset_t stops, previous;
        sigemptyset(&stops);
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signalNumber);
        pthread_sigmask(SIG_BLOCK, &stops, &previous);
        int ready = 0;
        if (!breakRequested()) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            do {
                const timespec timeout = timeLeft(deadline);
                ready = ppoll(&input, 1, deadline == Clock::time_point::max() ? nullptr : &timeout, &previous);
            } while (ready < 0 && errno == EINTR && !breakRequested());
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return ready > 0;
    }

    KeyDecoder decoder_;
};

}  // namespace

std::unique_ptr<Display> makeBatchDisplay() { return std::make_unique<BatchDisplay>(); }

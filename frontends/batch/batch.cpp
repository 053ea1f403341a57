// The batch front end: no display; keystrokes are the bytes of standard input.
#include "frontends/batch/batch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/console.h"
#include "frontends/shared/keydecoder.h"
#include "system/runerror.h"

namespace {

class BatchDisplay : public Display {
public:
    void present(const Console&) override {}

    // Takes bytes already available, as many as the queue has room for;
    // when the caller waits and no key is queued, waits for more. The end
    // of input, when a key is needed, stops the program as Ctrl+Break does.
    void collectKeys(Console& console, int timeoutMs) override {
        readKeys(console, 0);
        if (!console.keys.empty() || timeoutMs == 0) return;
        if (!ended_) readKeys(console, timeoutMs);
        if (console.keys.empty() && ended_) requestBreak();
    }

    void beep() override {}
    void idle(Console&, double) override {}
    double pauseIterationMs() const override { return 0; }
    // Nothing is shown until the run ends, so the failure report never waits
    // for a key here: its "Hit any key" line could not be seen.
    bool interactive() const override { return false; }

    void restore(const Console&) override {}

private:
    // Reads standard input, no more than the queue has room for, until keys
    // come or, with `timeoutMs` 0, until nothing more is there now;
    // otherwise until the time is up (negative: no limit) or a stop is
    // requested.
    void readKeys(Console& console, int timeoutMs) {
        while (!ended_ && console.keys.size() < ReadAheadKeys && waitForInput(timeoutMs)) {
            unsigned char buffer[ReadAheadKeys];
            const ssize_t count = read(STDIN_FILENO, buffer, ReadAheadKeys - console.keys.size());
            if (count < 0 && errno == EINTR) continue;
            std::vector<Key> keys;
            if (count <= 0) {
                ended_ = true;
                flushDecoder(decoder_, keys);
            }
            for (ssize_t i = 0; i < count; ++i) decodeByte(decoder_, buffer[i], keys);
            console.keys.insert(console.keys.end(), keys.begin(), keys.end());
            if (!console.keys.empty()) return;
        }
    }

    // Whether standard input has bytes (or its end) within `timeoutMs`. The
    // signals that stop a run are held back from the look at the stop
    // request until ppoll waits, so one arriving in between still ends the wait.
    static bool waitForInput(int timeoutMs) {
        sigset_t stops, previous;
        sigemptyset(&stops);
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signalNumber);
        pthread_sigmask(SIG_BLOCK, &stops, &previous);
        int ready = 0;
        if (!breakRequested()) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
            do ready = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &timeout, &previous);
            while (ready < 0 && errno == EINTR && !breakRequested());
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return ready > 0;
    }

    KeyDecoder decoder_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<Display> makeBatchDisplay() { return std::make_unique<BatchDisplay>(); }

// The batch front end: no display; keystrokes are the bytes of standard input.
#include "frontends/batch/batch.h"

#include <poll.h>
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

    // Takes every byte already available; when the caller waits and no key
    // is queued, waits for more. The end of input, when a key is needed,
    // stops the program as Ctrl+Break does.
    void collectKeys(Console& console, int timeoutMs) override {
        readAvailable(console, 0);
        if (!console.keys.empty() || timeoutMs == 0) return;
        if (!ended_) readAvailable(console, timeoutMs);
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
    // Reads and decodes what standard input offers: with `timeoutMs` 0 all
    // that is there now; otherwise until keys come, the time is up
    // (negative: no limit), or Ctrl+Break.
    void readAvailable(Console& console, int timeoutMs) {
        std::vector<Key> keys;
        while (!ended_ && (timeoutMs == 0 || keys.empty())) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&input, 1, timeoutMs);
            if (ready < 0 && errno == EINTR && !breakRequested()) continue;
            if (ready == 0 || (ready < 0 && errno == EINTR)) break;
            unsigned char buffer[4096];
            const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                ended_ = true;
                flushDecoder(decoder_, keys);
                break;
            }
            for (ssize_t i = 0; i < count; ++i) decodeByte(decoder_, buffer[i], keys);
        }
        console.keys.insert(console.keys.end(), keys.begin(), keys.end());
    }

    KeyDecoder decoder_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<Display> makeBatchDisplay() { return std::make_unique<BatchDisplay>(); }

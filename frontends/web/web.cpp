// The web front end. The program runs as it does natively: its waits for
// keys and its pauses suspend it (Asyncify) until the page's next key event
// or the pause's end, so the page does no work while nothing happens. The
// page's side is web.js.
#include "frontends/web/web.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <array>
#include <deque>
#include <vector>

#include "console/console.h"
#include "frontends/web/webkeys.h"
#include "system/runerror.h"

namespace {

// Keystrokes the page has delivered and the program not yet collected.
std::deque<Key>& arrivedKeys() {
    static std::deque<Key> keys;
    return keys;
}

// The page's side (web.js): the canvas, the waits, the sound, the storage.
EM_JS(void, showFrameOnPage, (const std::uint8_t* rgba, int width, int height),
      { Module.nuclivo.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
// Until the next key event, or `timeoutMs` (negative: no limit).
EM_ASYNC_JS(void, waitForKeyEvent, (int timeoutMs), { await Module.nuclivo.keyEvent(timeoutMs); });
// Until `milliseconds` have passed, or Ctrl+Break.
EM_ASYNC_JS(void, sleepOnPage, (double milliseconds), { await Module.nuclivo.sleep(milliseconds); });
EM_JS(void, beepOnPage, (), { Module.nuclivo.beep(); });
EM_JS(void, storeFilesOnPage, (), { Module.nuclivo.storeFiles(); });
EM_JS(void, offerPreviousLogOnPage, (const char* name), { Module.nuclivo.offerPreviousLog(UTF8ToString(name)); });
EM_JS(void, showSessionEndedOnPage, (const char* failure), { Module.nuclivo.sessionEnded(UTF8ToString(failure)); });

class WebDisplay final : public Display {
public:
    void present(const Console& console) override {
        // What the program has written is kept before the screen that
        // follows it is shown: a reload keeps every record seen.
        storeFilesOnPage();
        if (frameShown_ && console.frameVersion == shownVersion_) return;  // on show already
        shownVersion_ = console.frameVersion;
        frameShown_ = true;
        std::array<std::uint32_t, 16> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = displayValueRgb(console.palette[i]);
        for (std::size_t i = 0; i < console.pixels.size(); ++i) {
            const std::uint32_t rgb = colours[console.pixels[i] & 15];
            rgba_[i * 4] = static_cast<std::uint8_t>(rgb >> 16);
            rgba_[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
            rgba_[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
            rgba_[i * 4 + 3] = 255;
        }
        showFrameOnPage(rgba_.data(), SurfaceWidth, SurfaceHeight);
    }

    void collectKeys(Console& console, int timeoutMs) override {
        take(console);
        if (!console.keys.empty() || timeoutMs == 0 || breakRequested()) return;
        waitForKeyEvent(timeoutMs);
        take(console);
    }

    void beep() override { beepOnPage(); }

    void idle(Console& console, double milliseconds) override {
        if (milliseconds > 0 && !breakRequested()) sleepOnPage(milliseconds);
        take(console);
    }

    double pauseIterationMs() const override { return 0.15; }
    bool interactive() const override { return true; }
    void restore(const Console&) override { storeFilesOnPage(); }

private:
    static void take(Console& console) {
        std::deque<Key>& keys = arrivedKeys();
        console.keys.insert(console.keys.end(), keys.begin(), keys.end());
        keys.clear();
    }

    std::uint64_t shownVersion_ = 0;  // the console's frame version on show
    bool frameShown_ = false;
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(std::size_t{SurfaceWidth} * SurfaceHeight * 4);
};

}  // namespace

// A keydown event from the page (web.js): 1 for a keystroke, 2 for
// Ctrl+Break, both of which the browser then leaves alone; 0 for a key that
// is the browser's.
extern "C" EMSCRIPTEN_KEEPALIVE int nuclivoKeyDown(const char* code, int typed, int modifiers) {
    const WebKey key = translateWebKey(code, static_cast<char32_t>(typed), modifiers);
    switch (key.kind) {
    case WebKey::Kind::Keystroke: arrivedKeys().push_back(key.key); return 1;
    case WebKey::Kind::Break: requestBreak(); return 2;
    case WebKey::Kind::Ignored: break;
    }
    return 0;
}

std::unique_ptr<Display> makeWebDisplay(const std::string& scratchLogName) {
    // Emscripten (3.1.6) starts with a umask of 0777, which would make every
    // save a file no one may read or write again; a session's usual is 022.
    ::umask(022);
    offerPreviousLogOnPage(scratchLogName.c_str());
    return std::make_unique<WebDisplay>();
}

void showSessionEnded(const std::string& failure) { showSessionEndedOnPage(failure.c_str()); }

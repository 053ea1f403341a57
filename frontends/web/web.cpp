// The web front end. The program runs as it does natively: its waits for
// keys and its pauses suspend it (Asyncify) until the page's next key event
// or the pause's end, so the page does no work while nothing happens. The
// page's side is web.js.
#include "frontends/web/web.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <array>
#include <vector>

#include "console/console.h"
#include "frontends/shared/cellreading.h"
#include "frontends/shared/cp437.h"
#include "frontends/shared/frontend.h"
#include "frontends/web/webkeys.h"
#include "system/stop.h"

namespace {

// The page's side (web.js): the canvas, the waits, the sound, the storage.
EM_JS(void, showFrameOnPage, (const std::uint8_t* rgba, int width, int height),
      { Module.nuclivo.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
// Until the next key event, or `timeoutMs` (negative: no limit).
EM_ASYNC_JS(void, waitForKeyEvent, (int timeoutMs), { await Module.nuclivo.keyEvent(timeoutMs); });
// The screen's text, a line of UTF-8 for each row of cells.
EM_JS(void, showTextOnPage, (const char* text), { Module.nuclivo.showText(UTF8ToString(text)); });
EM_JS(void, beepOnPage, (), { Module.nuclivo.beep(); });
EM_JS(void, storeFilesOnPage, (), { Module.nuclivo.storeFiles(); });
EM_JS(void, offerPreviousLogOnPage, (const char* name), { Module.nuclivo.offerPreviousLog(UTF8ToString(name)); });
EM_JS(void, showSessionEndedOnPage, (const char* failure), { Module.nuclivo.sessionEnded(UTF8ToString(failure)); });

class WebDisplay;
WebDisplay* pageDisplay = nullptr;  // the page's events reach the program's display here

// The screen as a person reads it, for the page's text of it that assistive
// technology reads: the cells as the snapshots' text has them, but a glyph
// under the insert mark is that glyph (the reader's CellReading).
std::string screenText(const std::vector<CellLook>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        appendUtf8(text, cells[i].symbol);
        if ((i + 1) % TextColumns == 0) text += '\n';
    }
    return text;
}

class WebDisplay final : public FrontEnd {
public:
    WebDisplay() { pageDisplay = this; }
    ~WebDisplay() override { pageDisplay = nullptr; }

    // A keydown event of the page: whether the program takes it.
    bool pageKey(const WebKey& pressed) {
        switch (pressed.kind) {
        case WebKey::Kind::Keystroke: key(pressed.key); return true;
        case WebKey::Kind::Break: breakKey(); return true;
        case WebKey::Kind::Ignored: break;
        }
        return false;
    }

    void present(const Console& console) override {
        // What the program has written is kept before the screen that
        // follows it is shown: a reload keeps every record seen.
        storeFilesOnPage();
        FrontEnd::present(console);
    }

    void beep() override { beepOnPage(); }
    bool interactive() const override { return true; }
    void restore(const Console&) override { storeFilesOnPage(); }

protected:
    void showFrame(const Console& console) override {
        const std::array<std::uint32_t, 16> colours = paletteColours(console.palette);
        for (std::size_t i = 0; i < console.pixels.size(); ++i) {
            const std::uint32_t rgb = colours[console.pixels[i] & 15];
            rgba_[i * 4] = static_cast<std::uint8_t>(rgb >> 16);
            rgba_[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
            rgba_[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
            rgba_[i * 4 + 3] = 255;
        }
        showFrameOnPage(rgba_.data(), SurfaceWidth, SurfaceHeight);
        cells_.update(console);
        showTextOnPage(screenText(cells_.looks()).c_str());
    }

    // The page's key events hand their keys over as they come (pageKey).
    void waitForInput(const Console&, Clock::time_point deadline) override {
        if (const int timeoutMs = millisecondsLeft(deadline); timeoutMs != 0 && !breakRequested())
            waitForKeyEvent(timeoutMs);
    }

private:
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(std::size_t{SurfaceWidth} * SurfaceHeight * 4);
    CellReader cells_{{.insertMarkUnderlined = true}};  // kept from frame to frame: the rows drawn on are read again
};

}  // namespace

// A keydown event from the page (web.js): 1 for a keystroke, 2 for
// Ctrl+Break, both of which the browser then leaves alone; 0 for a key that
// is the browser's.
extern "C" EMSCRIPTEN_KEEPALIVE int nuclivoKeyDown(const char* code, int typed, int modifiers) {
    const WebKey key = translateWebKey(code, static_cast<char32_t>(typed), modifiers);
    if (!pageDisplay || !pageDisplay->pageKey(key)) return 0;
    return key.kind == WebKey::Kind::Break ? 2 : 1;
}

std::unique_ptr<Display> makeWebDisplay(const std::string& scratchLogName) {
    // Emscripten (3.1.6) starts with a umask of 0777, which would make every
    // save a file no one may read or write again; a session's usual is 022.
    ::umask(022);
    offerPreviousLogOnPage(scratchLogName.c_str());
    return std::make_unique<WebDisplay>();
}

void showSessionEnded(const std::string& failure) { showSessionEndedOnPage(failure.c_str()); }

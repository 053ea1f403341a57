// The window front end: the 640 x 350 surface in an SDL2 window, shown at the
// 4:3 shape of the display it was made for, and the keyboard as PC keystrokes.
#include "frontends/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "console/console.h"
#include "frontends/shared/frontend.h"
#include "frontends/window/sdllibrary.h"
#include "frontends/window/windowkeys.h"
#include "frontends/window/windowsystem.h"
#include "system/stop.h"

namespace {

// The surface is shown 640 x 480: each pixel 1 wide and 480/350 tall.
constexpr int ShownWidth = 640;
constexpr int ShownHeight = 480;
const SdlLibrary* sdl = nullptr;  // loaded by makeWindowDisplay, before anything here runs

constexpr int BeepRate = 22050;
constexpr int BeepHz = 800;
constexpr int BeepMs = 200;

// SDL falls back to drivers that show nothing (offscreen, dummy) when no
// display can be reached; a window there would leave the user a blank terminal.
bool showsSomething(const char* driver) {
    for (const char* visible : {"x11", "wayland", "KMSDRM", "cocoa", "windows"})
        if (driver && std::strcmp(driver, visible) == 0) return true;
    return false;
}

// The libraries SDL loads write their complaints to standard error: ALSA
// with no sound card, Wayland with no XDG_RUNTIME_DIR. A missing device
// only means no window there or no beep, so while SDL sets one up its
// standard error goes nowhere, and the terminal that started the program
// stays clean.
template <typename SetUp>
auto quietly(SetUp setUp) {
    std::fflush(stderr);
    const int kept = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) ::close(nowhere);
    const auto result = setUp();
    if (kept >= 0) {
        ::dup2(kept, STDERR_FILENO);
        ::close(kept);
    }
    return result;
}

bool initVideo() {
    if (sdl->WasInit(SDL_INIT_VIDEO)) return true;
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C is the program's own
    if (quietly([] { return sdl->InitSubSystem(SDL_INIT_VIDEO); }) != 0) return false;
    if (showsSomething(sdl->GetCurrentVideoDriver())) return true;
    sdl->QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

// The largest whole multiple of 640 x 480 that leaves a margin on the screen.
SDL_Point defaultWindowSize() {
    SDL_Rect usable{0, 0, 1024, 768};
    sdl->GetDisplayUsableBounds(0, &usable);
    const int times = std::max(1, std::min(usable.w * 9 / 10 / ShownWidth, usable.h * 9 / 10 / ShownHeight));
    return {ShownWidth * times, ShownHeight * times};
}

// Where the 4:3 picture goes in an output of this size, centred, with black
// bars on the two sides that are too long.
SDL_Rect pictureRect(int outputWidth, int outputHeight) {
    const double scale =
        std::min(static_cast<double>(outputWidth) / ShownWidth, static_cast<double>(outputHeight) / ShownHeight);
    const int width = static_cast<int>(std::lround(ShownWidth * scale));
    const int height = static_cast<int>(std::lround(ShownHeight * scale));
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// Ctrl+C from the starting terminal, SIGTERM and SIGHUP are signals, which
// do not wake SDL's event wait: their requests write to a pipe (system's
// setStopWakeDescriptor), and a thread turns what arrives into an event.
class StopWaker {
public:
    StopWaker() {
        if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
        ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);  // a signal handler never waits
        thread_ = std::thread([this] { forward(); });
        setStopWakeDescriptor(pipe_[1]);
    }
    // The pipe is left open: a handler that took its descriptor just before
    // may still write to it.
    ~StopWaker() {
        setStopWakeDescriptor(-1);
        if (!thread_.joinable()) return;
        [[maybe_unused]] const ssize_t written = ::write(pipe_[1], &Finish, 1);
        thread_.join();
    }
    StopWaker(const StopWaker&) = delete;
    StopWaker& operator=(const StopWaker&) = delete;

private:
    static constexpr char Finish = 1;  // the requests write 0

    void forward() {
        for (;;) {
            char bytes[64];
            const ssize_t count = ::read(pipe_[0], bytes, sizeof bytes);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0 || std::memchr(bytes, Finish, static_cast<std::size_t>(count))) return;
            SDL_Event event{};
            event.type = SDL_USEREVENT;  // nothing to handle: the wait ends and sees the request
            sdl->PushEvent(&event);
        }
    }

    int pipe_[2] = {-1, -1};
    std::thread thread_;
};

class WindowDisplay final : public FrontEnd {
public:
    WindowDisplay(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
        : window_(window), renderer_(renderer), texture_(texture), stopWaker_(std::make_unique<StopWaker>()) {
        drawWindow();
    }
    ~WindowDisplay() override { close(); }

    void beep() override {
        if (!openAudio()) return;
        // One beep at a time: refused keys typed fast do not pile up sound.
        if (sdl->GetQueuedAudioSize(audio_) > 0) return;
        std::vector<Sint16> tone(BeepRate * BeepMs / 1000);
        const int halfPeriod = BeepRate / BeepHz / 2;
        const int fade = BeepRate / 200;  // 5 ms at each end, against clicks
        for (int i = 0; i < static_cast<int>(tone.size()); ++i) {
            const int edge = std::min({i, static_cast<int>(tone.size()) - 1 - i, fade});
            const int level = 6000 * edge / fade;
            tone[static_cast<std::size_t>(i)] = static_cast<Sint16>((i / halfPeriod) % 2 ? -level : level);
        }
        sdl->QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(Sint16)));
    }

    bool interactive() const override { return true; }

    void restore(const Console&) override { close(); }

protected:
    void showFrame(const Console& console) override {
        if (!window_) return;  // closed: the run is ending
        const std::array<std::uint32_t, 16> colours = paletteColours(console.palette);
        void* target = nullptr;
        int pitch = 0;
        if (sdl->LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
        for (int y = 0; y < SurfaceHeight; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target) + y * pitch);
            for (int x = 0; x < SurfaceWidth; ++x) row[x] = colours[pixelAt(console, x, y) & 15];
        }
        sdl->UnlockTexture(texture_);
        drawWindow();
    }

    void waitForInput(const Console&, Clock::time_point deadline) override { handleEvents(millisecondsLeft(deadline)); }

private:
    // Handles the queued events, waiting up to `timeoutMs` for the first
    // (negative: until one comes).
    void handleEvents(int timeoutMs) {
        SDL_Event event;
        bool pending = timeoutMs < 0   ? sdl->WaitEvent(&event)
                       : timeoutMs > 0 ? sdl->WaitEventTimeout(&event, timeoutMs)
                                       : sdl->PollEvent(&event);
        while (pending) {
            handleEvent(event);
            pending = sdl->PollEvent(&event);
        }
    }

    void handleEvent(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            // Closing the window ends the program at once, as a stop without
            // its key wait; the run closes its files on its way out.
            close();
            requestEnd(0);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                drawWindow();
            break;
        case SDL_KEYDOWN: handleKeyDown(event.key.keysym); break;
        case SDL_TEXTINPUT:
            for (const Key typed : translateText(event.text.text)) key(typed);
            break;
        default: break;
        }
    }

    void handleKeyDown(const SDL_Keysym& keysym) {
        WindowKey pressed = translateKeyDown(keysym.scancode, keysym.sym, keysym.mod);
        // The text of this key press, when it has any, is the next event.
        SDL_Event next;
        const bool textFollows =
            sdl->PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT;
        if (textFollows && isAltGraph(keysym.mod)) pressed.kind = WindowKey::Kind::Typed;
        if (textFollows && pressed.kind != WindowKey::Kind::Typed)
            sdl->PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        switch (pressed.kind) {
        case WindowKey::Kind::Keystroke: key(pressed.key); break;
        case WindowKey::Kind::Break: breakKey(); break;
        case WindowKey::Kind::ToggleFullScreen:
            toggleFullScreen();
            drawWindow();
            break;
        case WindowKey::Kind::Typed:
        case WindowKey::Kind::Ignored: break;
        }
    }

    // A window manager makes the window full screen; without one (a bare X
    // server) SDL would take the display's size for the window's and draw
    // cropped, so the window itself is laid over the display and then put
    // back where it was.
    void toggleFullScreen() {
        if (fullScreen_ == FullScreen::Managed) {
            sdl->SetWindowFullscreen(window_, 0);
            fullScreen_ = FullScreen::Off;
        } else if (fullScreen_ == FullScreen::Own) {
            sdl->SetWindowSize(window_, windowed_.w, windowed_.h);
            sdl->SetWindowPosition(window_, windowed_.x, windowed_.y);
            fullScreen_ = FullScreen::Off;
        } else if (windowManaged(*sdl, window_)) {
            sdl->SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            fullScreen_ = FullScreen::Managed;
        } else {
            SDL_Rect display{};
            if (sdl->GetDisplayBounds(sdl->GetWindowDisplayIndex(window_), &display) != 0) return;
            sdl->GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            sdl->GetWindowSize(window_, &windowed_.w, &windowed_.h);
            sdl->SetWindowPosition(window_, display.x, display.y);
            sdl->SetWindowSize(window_, display.w, display.h);
            fullScreen_ = FullScreen::Own;
        }
    }

    // The last frame, scaled into the window as it now is.
    void drawWindow() {
        if (!renderer_) return;
        int width = 0, height = 0;
        sdl->GetRendererOutputSize(renderer_, &width, &height);
        sdl->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl->RenderClear(renderer_);
        const SDL_Rect picture = pictureRect(width, height);
        sdl->RenderCopy(renderer_, texture_, nullptr, &picture);
        sdl->RenderPresent(renderer_);
    }

    bool openAudio() {
        if (audio_ != 0 || audioFailed_) return audio_ != 0;
        SDL_AudioSpec wanted{};
        wanted.freq = BeepRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 1024;
        audio_ = quietly([&wanted] {
            return sdl->InitSubSystem(SDL_INIT_AUDIO) == 0 ? sdl->OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0) : 0;
        });
        audioFailed_ = audio_ == 0;  // no sound device: the beep is silent
        if (audio_ != 0) sdl->PauseAudioDevice(audio_, 0);
        return audio_ != 0;
    }

    void close() {
        if (audio_ != 0) sdl->CloseAudioDevice(audio_);
        audio_ = 0;
        if (texture_) sdl->DestroyTexture(texture_);
        if (renderer_) sdl->DestroyRenderer(renderer_);
        if (window_) sdl->DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        stopWaker_.reset();  // its thread pushes events: gone before SDL is
        sdl->Quit();
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    std::unique_ptr<StopWaker> stopWaker_;
    SDL_AudioDeviceID audio_ = 0;
    bool audioFailed_ = false;
    enum class FullScreen { Off, Managed, Own } fullScreen_ = FullScreen::Off;
    SDL_Rect windowed_{};  // the window's place before a full screen of its own
};

}  // namespace

// Without a desktop session (over SSH, say) the program goes to the
// terminal rather than take over the machine's own screen.
bool windowAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::unique_ptr<Display> makeWindowDisplay() {
    sdl = loadSdl();
    if (!sdl || !initVideo()) return nullptr;
    const SDL_Point size = defaultWindowSize();
    SDL_Window* window = sdl->CreateWindow("NUCLIVO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                           SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? sdl->CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? sdl->CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                         SurfaceWidth, SurfaceHeight)
                                    : nullptr;
    if (!texture) {
        if (renderer) sdl->DestroyRenderer(renderer);
        if (window) sdl->DestroyWindow(window);
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    sdl->SetTextureScaleMode(texture, SDL_ScaleModeNearest);  // sharp pixels, no blur
    sdl->SetWindowMinimumSize(window, ShownWidth / 4, ShownHeight / 4);
    // Black until the first frame arrives.
    void* target = nullptr;
    int pitch = 0;
    if (sdl->LockTexture(texture, nullptr, &target, &pitch) == 0) {
        std::fill_n(static_cast<Uint8*>(target), static_cast<std::size_t>(pitch) * SurfaceHeight, Uint8{0});
        sdl->UnlockTexture(texture);
    }
    sdl->StartTextInput();
    return std::make_unique<WindowDisplay>(window, renderer, texture);
}

// The window front end: its key mapping, and the real binary in a window on
// a private X server (Xvfb), driven with xdotool and photographed with xwd.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/window/windowkeys.h"
#include "tests/support/logrecord.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"
#include "tests/support/wakeups.h"

extern char** environ;

namespace {

// ---- The key mapping -------------------------------------------------------

struct KeyCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode symbol;
    Uint16 modifiers;
    WindowKey::Kind kind;
    std::uint8_t character;
    std::uint8_t scanCode;
};

using K = WindowKey::Kind;
constexpr Uint16 Shift = KMOD_LSHIFT, Ctrl = KMOD_LCTRL, Alt = KMOD_LALT;

const KeyCase keyCases[] = {
    {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, K::Keystroke, 0, 72},
    {"Shift+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, Shift, K::Keystroke, 0, 80},
    {"Ctrl+Up", SDL_SCANCODE_UP, SDLK_UP, Ctrl, K::Keystroke, 0, 141},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, Ctrl, K::Keystroke, 0, 115},
    {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, Ctrl, K::Keystroke, 0, 116},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, K::Keystroke, 0, 71},
    {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, Ctrl, K::Keystroke, 0, 119},
    {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, Ctrl, K::Keystroke, 0, 117},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, K::Keystroke, 0, 73},
    {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, Ctrl, K::Keystroke, 0, 132},
    {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Ctrl, K::Keystroke, 0, 118},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, K::Keystroke, 0, 82},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, K::Keystroke, 0, 83},
    {"Ctrl+Del", SDL_SCANCODE_DELETE, SDLK_DELETE, Ctrl, K::Keystroke, 0, 147},
    {"keypad 7, Num Lock off", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, K::Keystroke, 0, 71},
    {"keypad period, Num Lock off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, K::Keystroke, 0, 83},
    {"keypad 7, Num Lock on", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, K::Typed, 0, 0},
    {"Alt+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, Alt, K::Keystroke, 0, 155},
    {"Alt+keypad 4, Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, Alt, K::Ignored, 0, 0},
    {"Alt+keypad 4, Num Lock on", SDL_SCANCODE_KP_4, SDLK_KP_4, Alt | KMOD_NUM, K::Ignored, 0, 0},
    {"Alt+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, Alt, K::Ignored, 0, 0},
    {"Ctrl+Tab", SDL_SCANCODE_TAB, SDLK_TAB, Ctrl, K::Ignored, 0, 0},
    {"Ctrl+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, Ctrl, K::Ignored, 0, 0},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, K::Ignored, 0, 0},
    {"Ctrl+PrintScreen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, Ctrl, K::Keystroke, 0, 114},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, Ctrl, K::Keystroke, 10, 0},
    {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Ctrl, K::Keystroke, 127, 0},
    {"Ctrl+Space", SDL_SCANCODE_SPACE, SDLK_SPACE, Ctrl, K::Keystroke, ' ', 0},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, K::Typed, 0, 0},
    {"Ctrl+Alt+C", SDL_SCANCODE_C, SDLK_c, Ctrl | Alt, K::Keystroke, 0, 46},
    {"Ctrl+Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, Ctrl | Alt, K::ToggleFullScreen, 0, 0},
    {"Alt+Shift+1 on a French layout", SDL_SCANCODE_1, SDLK_AMPERSAND, Alt | Shift, K::Keystroke, 0, 120},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0, K::Typed, 0, 0},
    {"Ctrl+Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, Ctrl, K::Ignored, 0, 0},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, K::Keystroke, 0, 59},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, K::Keystroke, 0, 68},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, Shift, K::Keystroke, 0, 84},
    {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, Ctrl, K::Keystroke, 0, 103},
    {"Alt+F2", SDL_SCANCODE_F2, SDLK_F2, Alt, K::Keystroke, 0, 105},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, K::Keystroke, 0, 133},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, K::Keystroke, 0, 134},
    {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, Shift, K::Keystroke, 0, 136},
    {"Ctrl+F11", SDL_SCANCODE_F11, SDLK_F11, Ctrl, K::Keystroke, 0, 137},
    {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, Alt, K::Keystroke, 0, 140},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, K::Keystroke, 13, 0},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, K::Keystroke, 13, 0},
    {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, Alt, K::ToggleFullScreen, 0, 0},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, K::Keystroke, 27, 0},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, K::Keystroke, 9, 0},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, Shift, K::Keystroke, 0, 15},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, K::Keystroke, 8, 0},
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, Ctrl, K::Keystroke, 1, 0},
    {"Ctrl+Shift+Z", SDL_SCANCODE_Z, SDLK_z, Ctrl | Shift, K::Keystroke, 26, 0},
    {"Ctrl+A on a French layout", SDL_SCANCODE_Q, SDLK_a, Ctrl, K::Keystroke, 1, 0},
    {"Ctrl+backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, Ctrl, K::Keystroke, 28, 0},
    {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, Ctrl, K::Keystroke, 29, 0},
    {"Ctrl+^", SDL_SCANCODE_6, SDLK_6, Ctrl | Shift, K::Keystroke, 30, 0},
    {"Ctrl+_", SDL_SCANCODE_MINUS, SDLK_MINUS, Ctrl | Shift, K::Keystroke, 31, 0},
    {"Ctrl+2", SDL_SCANCODE_2, SDLK_2, Ctrl, K::Keystroke, 0, 3},
    {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, Ctrl, K::Break, 0, 0},
    {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, Ctrl, K::Break, 0, 0},
    {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, K::Ignored, 0, 0},
    {"Alt+A", SDL_SCANCODE_A, SDLK_a, Alt, K::Keystroke, 0, 30},
    {"Alt+Q", SDL_SCANCODE_Q, SDLK_q, Alt, K::Keystroke, 0, 16},
    {"Alt+M", SDL_SCANCODE_M, SDLK_m, Alt, K::Keystroke, 0, 50},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, Alt, K::Keystroke, 0, 120},
    {"Alt+0", SDL_SCANCODE_0, SDLK_0, Alt, K::Keystroke, 0, 129},
    {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, Alt, K::Keystroke, 0, 131},
    {"a", SDL_SCANCODE_A, SDLK_a, 0, K::Typed, 0, 0},
    {"Shift+1", SDL_SCANCODE_1, SDLK_1, Shift, K::Typed, 0, 0},
};

TEST(WindowKeys, KeyPressesBecomePcKeystrokes) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.name);
        const WindowKey key = translateKeyDown(c.scancode, c.symbol, c.modifiers);
        EXPECT_EQ(static_cast<int>(key.kind), static_cast<int>(c.kind));
        if (c.kind == K::Keystroke) {
            EXPECT_EQ(key.key.character, c.character);
            EXPECT_EQ(key.key.scanCode, c.scanCode);
        }
    }
}

TEST(WindowKeys, TypedTextBecomesCodePage437) {
    const struct {
        const char* utf8;
        std::vector<std::uint8_t> codes;
    } cases[] = {
        {"14.3", {'1', '4', '.', '3'}},
        {"\xC3\xA9", {130}},                   // é
        {"\xC2\xBD\xE2\x96\x91", {171, 176}},  // ½ ░
        {"a\xE2\x82\xAC!", {'a', '!'}},        // € is not in code page 437
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::vector<std::uint8_t> codes;
        for (const Key key : translateText(c.utf8)) {
            EXPECT_FALSE(isExtended(key));
            codes.push_back(key.character);
        }
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(WindowKeys, RightAltAloneComposesCharacters) {
    EXPECT_TRUE(isAltGraph(KMOD_RALT));
    EXPECT_TRUE(isAltGraph(KMOD_MODE));
    EXPECT_FALSE(isAltGraph(KMOD_LALT));
    EXPECT_FALSE(isAltGraph(KMOD_LALT | KMOD_RALT));
}

// ---- The binary in a window ---------------------------------------------------

using Clock = std::chrono::steady_clock;

// Waiting for a key may cost a few wake-ups, not a polling loop: a loop that
// sleeps a millisecond per pass already uses about 5% here.
constexpr double IdleCpuShare = 0.02;

bool waitFor(const std::function<bool()>& condition, double seconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
        if (condition()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Output of a shell command, and whether it succeeded.
bool run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    return status == 0;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::string& directory, const std::string& outputPath) {
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (auto& argument : copy) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit status once the process has ended within `seconds`, else -1.
int exitStatusWithin(pid_t pid, double seconds) {
    int status = 0;
    if (!waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// CPU time of a process in clock ticks (user and system).
long cpuTicks(pid_t pid) {
    std::istringstream stat(readFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    long ticks = 0;
    for (int i = 1; stat >> field && i <= 15; ++i)
        if (i >= 14) ticks += std::stol(field);
    return ticks;
}

// A window dump of xwd (XWD version 7, ZPixmap) as RGB.
RgbImage readXwd(const std::string& path) {
    const std::string bytes = readFile(path);
    const auto card32 = [&](std::size_t index) {
        std::uint32_t value = 0;
        // The header's numbers come most significant byte first.
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[index * 4 + i]);
        return value;
    };
    RgbImage image;
    if (bytes.size() < 100 || card32(1) != 7 || card32(2) != 2) return image;
    const std::uint32_t headerSize = card32(0), width = card32(4), height = card32(5);
    const std::uint32_t leastFirst = card32(7) == 0, bitsPerPixel = card32(11), bytesPerLine = card32(12);
    const std::uint32_t masks[3] = {card32(14), card32(15), card32(16)};
    const std::size_t start = headerSize + static_cast<std::size_t>(card32(19)) * 12;
    const std::uint32_t pixelBytes = bitsPerPixel / 8;
    if (pixelBytes < 3 || bytes.size() < start + static_cast<std::size_t>(bytesPerLine) * height) return image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = start + static_cast<std::size_t>(y) * bytesPerLine + x * pixelBytes;
            std::uint32_t value = 0;
            for (std::uint32_t i = 0; i < pixelBytes; ++i) {
                const std::uint32_t byte = static_cast<std::uint8_t>(bytes[at + (leastFirst ? pixelBytes - 1 - i : i)]);
                value = value << 8 | byte;
            }
            std::uint32_t rgb = 0;
            for (const std::uint32_t mask : masks) {
                const std::uint32_t channel = (value & mask) >> __builtin_ctz(mask);
                rgb = rgb << 8 | (channel & 0xFF);
            }
            image.pixels.push_back(rgb);
        }
    }
    return image;
}

// The 4:3 picture inside a window of this size, centred (as the front end
// places it).
struct Rect {
    int x, y, width, height;
};
Rect pictureIn(int windowWidth, int windowHeight) {
    const double scale = std::min(windowWidth / 640.0, windowHeight / 480.0);
    const int width = static_cast<int>(std::lround(640 * scale));
    const int height = static_cast<int>(std::lround(480 * scale));
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

// Compares a window capture with the frame it shows, at a grid of sample
// points: each must show the frame pixel it covers (or, where the nearest
// scaling rounds the other way, a neighbour of it); the bars beside the
// picture must be black. Returns "" when they agree, else what differs.
std::string compareCapture(const RgbImage& capture, const RgbImage& frame) {
    if (capture.width == 0 || frame.width != 640 || frame.height != 350) return "unreadable images";
    const Rect picture = pictureIn(capture.width, capture.height);
    int samples = 0, exact = 0;
    std::set<std::uint32_t> colours;
    std::ostringstream problems;
    for (int y = picture.y + 1; y < picture.y + picture.height - 1; y += 5) {
        for (int x = picture.x + 1; x < picture.x + picture.width - 1; x += 3) {
            const int sx = static_cast<int>((x - picture.x + 0.5) * 640 / picture.width);
            const int sy = static_cast<int>((y - picture.y + 0.5) * 350 / picture.height);
            const std::uint32_t shown = capture.at(x, y);
            ++samples;
            colours.insert(frame.at(sx, sy));
            if (shown == frame.at(sx, sy)) {
                ++exact;
                continue;
            }
            bool neighbour = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(sx + dx, 0, 639), ny = std::clamp(sy + dy, 0, 349);
                    neighbour = neighbour || shown == frame.at(nx, ny);
                }
            if (!neighbour && problems.tellp() < 300)
                problems << " window (" << x << "," << y << ") " << std::hex << shown << " frame (" << std::dec << sx
                         << "," << sy << ") " << std::hex << frame.at(sx, sy) << std::dec << ";";
        }
    }
    for (int y = 0; y < capture.height; y += 7) {
        for (int x = 0; x < capture.width; x += 7) {
            const bool inside =
                x >= picture.x && x < picture.x + picture.width && y >= picture.y && y < picture.y + picture.height;
            if (!inside && capture.at(x, y) != 0 && problems.tellp() < 300)
                problems << " bar pixel (" << x << "," << y << ") not black;";
        }
    }
    if (colours.size() < 2) problems << " the frame shows a single colour;";
    if (exact < samples * 95 / 100) problems << " only " << exact << " of " << samples << " samples exact;";
    return problems.str();
}

// Sends the window manager's close request (WM_DELETE_WINDOW), as the title
// bar's close button does; Xvfb runs no window manager to do it.
bool requestWindowClose(unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto openDisplay = reinterpret_cast<::Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(::Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(::Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(::Display*)>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(::Display*)>(dlsym(x11, "XCloseDisplay"));
    ::Display* display =
        openDisplay && internAtom && sendEvent && flush && closeDisplay ? openDisplay(nullptr) : nullptr;
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = sendEvent(display, window, False, NoEventMask, &event) != 0;
    flush(display);
    closeDisplay(display);
    return sent;
}

// One Xvfb for the suite, on a display number it picks itself (-displayfd),
// so that parallel runs do not meet. It must not reset when its last client
// leaves, as it does by default: a run connecting meanwhile finds no display
// and the program ends for want of a window.
class WindowRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        missing_.clear();
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!run(std::string("command -v ") + tool)) missing_ += std::string(" ") + tool;
        if (!missing_.empty()) return;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        const std::string fd = std::to_string(pipeEnds[1]);
        server_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"}, "",
                        "/dev/null");
        close(pipeEnds[1]);
        pollfd ready{pipeEnds[0], POLLIN, 0};
        std::string number;
        char c = 0;
        while (poll(&ready, 1, 10000) == 1 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeEnds[0]);
        if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
        display_ = number;
    }
    static void TearDownTestSuite() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        server_ = -1;
    }

    void SetUp() override {
        ASSERT_TRUE(missing_.empty()) << "install Debian's xvfb, xdotool and x11-apps; missing:" << missing_;
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }
    void TearDown() override { stop(); }

    // A new run in a new directory, its window found and focused; with
    // `logBlocked` the log cannot be created (a directory takes its name).
    void start(bool logBlocked = false) {
        stop();
        temporary_.emplace();
        directory_ = temporary_->path;
        if (logBlocked) std::filesystem::create_directory(directory_ + "/nuctemp.dat");
        snapshots_ = directory_ + "/snap";
        program_ =
            spawn({NUCLIVO_BINARY, "--window", "--snapshots", snapshots_}, directory_, directory_ + "/output.txt");
        ASSERT_GT(program_, 0);
        // This run's window (the last run's may stay until the server has
        // seen that program go), once it is mapped: focusing a window before
        // that fails.
        std::string found;
        const std::string search =
            "xdotool search --all --onlyvisible --pid " + std::to_string(program_) + " --name '^NUCLIVO$'";
        ASSERT_TRUE(waitFor([&] { return run(search, &found); }, 15))
            << "no window titled NUCLIVO; the program wrote: " << readFile(directory_ + "/output.txt");
        window_ = found.substr(0, found.find('\n'));
        ASSERT_TRUE(run("timeout 10 xdotool windowfocus --sync " + window_));
    }
    void stop() {
        if (program_ > 0 && exitStatusWithin(program_, 0) < 0) {
            kill(program_, SIGKILL);
            waitpid(program_, nullptr, 0);
        }
        program_ = -1;
        temporary_.reset();
        directory_.clear();
    }

    // The newest text snapshot, and its number.
    std::string latestSnapshot(std::string* name = nullptr) const {
        const std::vector<std::string> names = textSnapshotNames(snapshots_);
        if (names.empty()) return {};
        const std::string& last = names.back();
        if (name) *name = last.substr(0, last.size() - 4);
        return readFile(snapshots_ + "/" + last);
    }
    bool screenShows(const std::string& text, double seconds = 15) const {
        return waitFor([&] { return latestSnapshot().find(text) != std::string::npos; }, seconds);
    }
    // Real key events (XTEST) to the focused window.
    void keys(const std::string& arguments) const { ASSERT_TRUE(run("xdotool key --delay 40 " + arguments)); }
    void type(const std::string& text) const { ASSERT_TRUE(run("xdotool type --delay 40 '" + text + "'")); }
    RgbImage capture() const {
        const std::string path = directory_ + "/window.xwd";
        if (!run("xwd -silent -id " + window_ + " -out " + path)) return {};
        return readXwd(path);
    }
    // The window shows the newest snapshot's frame (retried while a redraw
    // may still be on its way).
    void expectWindowShowsLatestFrame() const {
        std::string name, problems;
        const bool same = waitFor(
            [&] {
                latestSnapshot(&name);
                problems = compareCapture(capture(), readPng(snapshots_ + "/" + name + ".png"));
                return problems.empty();
            },
            5);
        EXPECT_TRUE(same) << "frame " << name << ":" << problems;
    }
    // The share of one processor the program uses while it waits `seconds`.
    double cpuShareWhileWaiting(double seconds) const {
        const long before = cpuTicks(program_);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        return static_cast<double>(cpuTicks(program_) - before) / (seconds * static_cast<double>(sysconf(_SC_CLK_TCK)));
    }

    // How often the program (all its threads) woke while it waited `seconds`,
    // from half a second after its last frame.
    long wakeUpsWhileWaiting(double seconds) const {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long before = contextSwitches(program_);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        return contextSwitches(program_) - before;
    }

    static inline std::string missing_;
    static inline std::string display_;
    static inline pid_t server_ = -1;
    std::optional<TempDirectory> temporary_;
    std::string directory_, snapshots_, window_;
    pid_t program_ = -1;
};

std::vector<std::string> fileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start != bytes.size()) lines.push_back(bytes.substr(start) + "<no line end>");
    return lines;
}

TEST_F(WindowRun, CalculationShowsTheFramesAndClosingKeepsTheLog) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::string geometry;
    ASSERT_TRUE(run("xdotool getwindowgeometry --shell " + window_, &geometry));
    int width = 0, height = 0;
    std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
    std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
    EXPECT_EQ(width * 3, height * 4) << "default size " << width << " x " << height << " is not 4:3";
    EXPECT_GE(width, 640);
    EXPECT_LE(width, 1600);

    ASSERT_TRUE(screenShows("D...  Calculation of Remaining Isotope after Decay")) << latestSnapshot();
    expectWindowShowsLatestFrame();

    keys("d p");
    ASSERT_TRUE(screenShows("Original Activity =? ")) << latestSnapshot();
    type("100");
    keys("Return");
    ASSERT_TRUE(screenShows("Units (XXX)? ")) << latestSnapshot();
    type("mCi");
    keys("Return");
    ASSERT_TRUE(screenShows("Select Function C or T")) << latestSnapshot();
    keys("t");
    ASSERT_TRUE(screenShows("Type in length of decay in days:? ")) << latestSnapshot();
    type("14.3");
    keys("Return");
    ASSERT_TRUE(screenShows("Activity remaining")) << latestSnapshot();
    EXPECT_NE(latestSnapshot().find(" 50.003"), std::string::npos) << latestSnapshot();
    expectWindowShowsLatestFrame();

    // Any window size: the picture keeps its shape between black bars.
    ASSERT_TRUE(run("xdotool windowsize --sync " + window_ + " 1000 500"));
    expectWindowShowsLatestFrame();

    ASSERT_TRUE(requestWindowClose(std::stoul(window_)));
    EXPECT_EQ(exitStatusWithin(program_, 10), 0);
    EXPECT_EQ(readFile(directory_ + "/nuctemp.dat"), logHeader() + logRecord({}));
}

// The window's place and size on the screen, as xdotool gives them.
std::string windowGeometry(const std::string& window) {
    std::string geometry;
    run("xdotool getwindowgeometry --shell " + window, &geometry);
    return geometry.substr(0, geometry.find("SCREEN="));
}

// Xvfb runs no window manager: full screen is the program's own doing, the
// display's size, and back the window exactly as it was.
TEST_F(WindowRun, AltEnterTwiceWithoutAWindowManagerGivesFullScreenAndThenTheWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    expectWindowShowsLatestFrame();
    const RgbImage windowed = capture();
    const std::string geometry = windowGeometry(window_);
    ASSERT_NE(geometry.find("WIDTH="), std::string::npos);

    keys("alt+Return");
    EXPECT_TRUE(waitFor(
        [&] { return windowGeometry(window_) == "WINDOW=" + window_ + "\nX=0\nY=0\nWIDTH=1600\nHEIGHT=1200\n"; }, 5))
        << windowGeometry(window_);
    expectWindowShowsLatestFrame();

    keys("alt+Return");
    EXPECT_TRUE(waitFor([&] { return windowGeometry(window_) == geometry; }, 5)) << windowGeometry(window_);
    const bool same = waitFor(
        [&] {
            const RgbImage shown = capture();
            return shown.width == windowed.width && shown.height == windowed.height && shown.pixels == windowed.pixels;
        },
        5);
    EXPECT_TRUE(same) << "the window after full screen is not the window before";
}

// Waiting for a key costs no CPU: at the menu (a blocking wait) and in the
// help and thank-you screens (polling loops).
TEST_F(WindowRun, KeyWaitsAreIdleAndTheThankYouScreenEndsOnAnyKey) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    EXPECT_LE(cpuShareWhileWaiting(1.5), IdleCpuShare) << "at the menu";
    keys("h");
    ASSERT_TRUE(screenShows("hit any key")) << latestSnapshot();
    EXPECT_LE(cpuShareWhileWaiting(1.5), IdleCpuShare) << "on the help page";
    keys("space");
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    keys("q");
    ASSERT_TRUE(screenShows("Hit any key to exit")) << latestSnapshot();
    expectWindowShowsLatestFrame();
    EXPECT_LE(cpuShareWhileWaiting(1.5), IdleCpuShare) << "on the thank-you screen";
    keys("space");
    EXPECT_EQ(exitStatusWithin(program_, 10), 0);
    EXPECT_EQ(fileLines(readFile(directory_ + "/nuctemp.dat")).size(), 5u);
}

// Waiting for a key the program sleeps until something comes: at the menu,
// and on the help page and the thank-you screen, which poll for their key.
TEST_F(WindowRun, WaitingForAKeyTheProgramDoesNotWake) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    // At most one a second, in three seconds.
    EXPECT_LE(wakeUpsWhileWaiting(3), 3) << "at the menu";
    keys("h");
    ASSERT_TRUE(screenShows("hit any key")) << latestSnapshot();
    EXPECT_LE(wakeUpsWhileWaiting(3), 3) << "on the help page";
    keys("space");
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    keys("q");
    ASSERT_TRUE(screenShows("Hit any key to exit")) << latestSnapshot();
    EXPECT_LE(wakeUpsWhileWaiting(3), 3) << "on the thank-you screen";
    keys("space");
    EXPECT_EQ(exitStatusWithin(program_, 10), 0);
}

// A signal does not wake SDL's wait; it reaches the waiting program all the
// same: SIGINT (Ctrl+C where it was started) as the break, SIGTERM ending
// the run with the signal.
TEST_F(WindowRun, SignalsReachTheWaitingProgram) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    kill(program_, SIGINT);
    ASSERT_TRUE(screenShows("Hit any key to return to system", 5)) << latestSnapshot();
    int status = -1;
    for (int i = 0; i < 20 && status < 0; ++i) {
        keys("space");
        status = exitStatusWithin(program_, 0.5);
    }
    EXPECT_EQ(status, 0);
    EXPECT_NE(readFile(directory_ + "/output.txt").find("*Break*"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    kill(program_, SIGTERM);
    EXPECT_EQ(exitStatusWithin(program_, 5), 128 + SIGTERM);
    EXPECT_EQ(fileLines(readFile(directory_ + "/nuctemp.dat")).size(), 5u);  // the log closed whole
}

TEST_F(WindowRun, CtrlCAndCtrlPauseStopTheProgramWithTheBreakReport) {
    for (const char* stopKey : {"ctrl+c", "ctrl+Pause"}) {
        SCOPED_TRACE(stopKey);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
        keys(stopKey);
        ASSERT_TRUE(screenShows("Hit any key to return to system")) << latestSnapshot();
        // Keys typed during the report's pause are discarded: press until one counts.
        int status = -1;
        for (int i = 0; i < 20 && status < 0; ++i) {
            keys("space");
            status = exitStatusWithin(program_, 0.5);
        }
        EXPECT_EQ(status, 0);
        // The display set back, the report is echoed where the program was
        // started; its key prompt, no longer waiting, is not.
        const std::string output = readFile(directory_ + "/output.txt");
        EXPECT_NE(output.find("*Break*"), std::string::npos) << output;
        EXPECT_EQ(output.find("Hit any key to return to system"), std::string::npos) << output;
    }
}

// Without a sound card (and without XDG_RUNTIME_DIR) the beep is silent and
// the terminal that started the program gets no library's complaints.
TEST_F(WindowRun, AMissingSoundDeviceWritesNothing) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keptRuntime = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_NO_FATAL_FAILURE(start());
    if (!keptRuntime.empty()) setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
    ASSERT_TRUE(screenShows("Q...  Quit")) << latestSnapshot();
    keys("d p");
    ASSERT_TRUE(screenShows("Original Activity =? ")) << latestSnapshot();
    keys("Up");  // refused: a beep
    type("7");
    ASSERT_TRUE(screenShows("Original Activity =? 7")) << latestSnapshot();
    ASSERT_TRUE(requestWindowClose(std::stoul(window_)));
    EXPECT_EQ(exitStatusWithin(program_, 10), 0);
    EXPECT_EQ(readFile(directory_ + "/output.txt"), "");
}

// Closing the window while the failure report waits ends the run at once,
// still as a failure, with the report echoed where the program was started.
TEST_F(WindowRun, ClosingTheWindowDuringTheFailureReportKeepsItsStatus) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(screenShows("Hit any key to return to system")) << latestSnapshot();
    ASSERT_TRUE(requestWindowClose(std::stoul(window_)));
    EXPECT_EQ(exitStatusWithin(program_, 10), 1);
    EXPECT_NE(readFile(directory_ + "/output.txt").find("Path/File access error"), std::string::npos);
}

}  // namespace

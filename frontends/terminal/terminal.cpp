// The terminal front end: the console's cells in 24-bit colour through the
// renderer (terminalrenderer.h), keys through the shared decoder, raw mode on
// the alternate screen, set back on every road out, signals included.
#include "frontends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontends/shared/cells.h"
#include "frontends/shared/keydecoder.h"
#include "frontends/terminal/terminalrenderer.h"
#include "system/runerror.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int NeededColumns = 80;
constexpr int NeededRows = 43;
// A lone ESC is the Esc key once this long has passed without the rest of
// a sequence; ESCDELAY (milliseconds, as curses programs take it) for slow links.
constexpr auto DefaultEscapeTimeout = std::chrono::milliseconds(100);
constexpr long LongestEscapeDelayMs = 60000;
constexpr std::uint8_t CtrlC = 3;

const char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Ends a frame that a signal may have cut short, then sets everything back.
const char LeaveSequence[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// State the signal handlers use; all of it is safe to touch there.
volatile std::sig_atomic_t terminalActive = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t continuePending = 0;
volatile std::sig_atomic_t stoppedAway = 0;  // set back for a stop (SIGTSTP), to be taken again
volatile std::sig_atomic_t noticeShown = 0;  // the terminal is too small: the notice shows
int terminalOutput = STDOUT_FILENO;
termios savedModes{}, rawModes{};
bool haveSavedModes = false;
int wakePipe[2] = {-1, -1};

void writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(terminalOutput, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal is gone: nothing more can be shown
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}
void writeAll(const std::string& bytes) { writeAll(bytes.data(), bytes.size()); }

// Async-signal-safe: used by the handlers as well as by restore().
void leaveTerminal(int when) {
    if (!terminalActive) return;
    terminalActive = 0;
    writeAll(LeaveSequence, sizeof LeaveSequence - 1);
    if (haveSavedModes) ::tcsetattr(STDIN_FILENO, when, &savedModes);
}

void leaveTerminalAtExit() { leaveTerminal(TCSANOW); }

void wake() {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

// Ctrl+C is Break; while the notice shows, nothing of the program can be
// seen, and it ends the run as the notice says. Either request wakes the
// wait through the pipe (setStopWakeDescriptor), as SIGTERM's and SIGHUP's
// (main's handlers) do.
void interrupt() {
    if (noticeShown)
        requestEnd(SIGINT);
    else
        requestBreak();
}

void onInterrupt(int) { interrupt(); }

void onResize(int) {
    resizePending = 1;
    wake();
}

void raiseAgain(int signalNumber) {
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void handle(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signalNumber, &action, nullptr);
}

// SIGTSTP (Ctrl+Z is a key in raw mode, so from kill or a job control
// shell): the terminal set back, then the stop; once continued, the main
// loop takes the terminal again.
void onStop(int) {
    const int saved = errno;
    if (terminalActive) {
        leaveTerminal(TCSANOW);
        stoppedAway = 1;
    }
    handle(SIGTSTP, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);  // stopped here until SIGCONT (an orphaned process group is not stopped)
    handle(SIGTSTP, onStop, SA_RESTART);
    continuePending = 1;
    wake();
    errno = saved;
}

// Also after a SIGSTOP, when the shell may have set its own modes.
void onContinue(int) {
    continuePending = 1;
    wake();
}

void onCrash(int signalNumber) {
    leaveTerminal(TCSANOW);
    raiseAgain(signalNumber);
}

void saveModes() {
    haveSavedModes = ::tcgetattr(STDIN_FILENO, &savedModes) == 0;
    if (!haveSavedModes) return;
    termios& raw = rawModes;
    raw = savedModes;
    // Every key arrives as its bytes: Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S, Ctrl+V
    // included, CR as CR; output goes out unchanged.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
}

void enterRawMode() {
    if (haveSavedModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
}

Clock::duration escapeTimeout() {
    const char* value = std::getenv("ESCDELAY");
    if (!value || !*value) return DefaultEscapeTimeout;
    char* end = nullptr;
    const long milliseconds = std::strtol(value, &end, 10);
    if (*end || milliseconds < 0 || milliseconds > LongestEscapeDelayMs) return DefaultEscapeTimeout;
    return std::chrono::milliseconds(milliseconds);
}

// TERM=linux is the Linux console: 16 colours and its fonts' symbols; other
// terminals say with COLORTERM that they take 24-bit colour.
TerminalColours terminalColours() {
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "linux") == 0) return TerminalColours::Console16;
    const char* colorTerm = std::getenv("COLORTERM");
    if (colorTerm && (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0))
        return TerminalColours::TrueColour;
    return TerminalColours::Palette256;
}

timespec durationToTimespec(Clock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

class TerminalDisplay final : public Display {
public:
    explicit TerminalDisplay(int output) {
        terminalOutput = output;
        decoder_.escapeMeansAlt = true;  // ESC then a key, within the timeout, is Alt with it
        decoder_.lineFeedIsEnter = false;
        screen_.colours = terminalColours();
        cells_ = CellReader(CellReading{.codePageBlocksOnly = screen_.colours == TerminalColours::Console16,
                                        .insertMarkUnderlined = true});
        saveModes();
        enterRawMode();
        ::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC);
        setStopWakeDescriptor(wakePipe[1]);
        handle(SIGINT, onInterrupt, SA_RESTART);
        handle(SIGWINCH, onResize, SA_RESTART);
        handle(SIGTSTP, onStop, SA_RESTART);
        handle(SIGCONT, onContinue, SA_RESTART);
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) handle(s, onCrash, 0);
        std::atexit(leaveTerminalAtExit);
        terminalActive = 1;
        writeAll(EnterSequence, sizeof EnterSequence - 1);
        readSize();
        if (!fits()) showNotice();
    }
    ~TerminalDisplay() override {
        setStopWakeDescriptor(-1);
        leaveTerminal(TCSAFLUSH);
    }

    void present(const Console& console) override {
        if (continuePending)
            afterContinue(console);
        else if (resizePending)
            afterResize(console);  // a resize while the program was busy
        else
            showFrame(console);
    }

    void collectKeys(Console& console, int timeoutMs) override {
        const Clock::time_point deadline =
            timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
        wait(console, deadline, true);
        if (endOfInput_ && timeoutMs != 0 && console.keys.empty()) requestBreak();
    }

    void beep() override {
        if (terminalActive) writeAll("\a", 1);
    }

    void idle(Console& console, double milliseconds) override {
        const auto length = std::chrono::duration<double, std::milli>(milliseconds);
        wait(console, Clock::now() + std::chrono::duration_cast<Clock::duration>(length), false);
    }

    double pauseIterationMs() const override { return 0.15; }
    bool interactive() const override { return true; }

    void restore(const Console&) override { leaveTerminal(TCSAFLUSH); }

private:
    void readSize() {
        winsize size{};
        if (::ioctl(terminalOutput, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            columns_ = size.ws_col;
            rows_ = size.ws_row;
        }
    }
    bool fits() const { return columns_ >= NeededColumns && rows_ >= NeededRows; }

    // While it shows, keys are held, not acted on (deliverKeys).
    void showNotice() {
        noticeShown = 1;
        const std::string notice = "\x1b[0m\x1b[2J\x1b[HNUCLIVO needs a terminal of at least " +
                                   std::to_string(NeededColumns) + " x " + std::to_string(NeededRows) +
                                   " characters;\r\nthis one is " + std::to_string(columns_) + " x " +
                                   std::to_string(rows_) + ". Please make it larger.\r\nCtrl+C ends the program.";
        writeAll(notice);
        forgetScreen(screen_);
    }

    void afterResize(const Console& console) {
        resizePending = 0;
        readSize();
        forgetScreen(screen_);
        if (fits()) {
            noticeShown = 0;
            showFrame(console);
        } else {
            showNotice();
        }
    }

    // Continued after a stop: raw mode again (the shell sets its own), the
    // alternate screen again if it was left, and the whole screen repainted.
    void afterContinue(const Console& console) {
        continuePending = 0;
        if (!terminalActive && !stoppedAway) return;  // the run has ended
        enterRawMode();
        if (stoppedAway) {
            stoppedAway = 0;
            terminalActive = 1;
            writeAll(EnterSequence, sizeof EnterSequence - 1);
        }
        afterResize(console);
    }

    // Keys reach the program only while it can be seen.
    void deliverKeys(Console& console) {
        if (noticeShown) return;
        console.keys.insert(console.keys.end(), held_.begin(), held_.end());
        held_.clear();
    }

    void showFrame(const Console& console) {
        if (!terminalActive || !fits()) return;
        if (screen_.rows > 0 && console.frameVersion == shownVersion_) return;  // on the terminal already
        shownVersion_ = console.frameVersion;
        std::vector<int> drawnRows = cells_.update(console);
        if (frame_.size() != cells_.looks().size()) {  // another grid: the terminal shows nothing of it
            palette_ = console.palette;
            frame_ = terminalFrame(cells_.looks(), palette_);
            writeAll(renderConsoleFrame(screen_, frame_, changedCells(screen_, frame_), console));
            return;
        }
        if (console.palette != palette_) {  // every cell may show other colours
            palette_ = console.palette;
            drawnRows.resize(static_cast<std::size_t>(cells_.rows()));
            std::iota(drawnRows.begin(), drawnRows.end(), 0);
        }
        const std::vector<int> changed = updateTerminalRows(frame_, cells_.looks(), palette_, drawnRows);
        if (screen_.rows > 0 && std::all_of(changed.begin(), changed.end(), [](int count) { return count == 0; }))
            return;  // drawn again, the same
        writeAll(renderConsoleFrame(screen_, frame_, changed, console));
    }

    // Reads no more than the window has room for; a Ctrl+C is acted on as
    // it is read, ahead of the keys before it.
    void readInput(Console& console) {
        std::uint8_t buffer[ReadAheadKeys];
        const ssize_t n = ::read(STDIN_FILENO, buffer, ReadAheadKeys - unread_.size());
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == CtrlC)
                    interrupt();
                else
                    unread_.push_back(buffer[i]);
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            endOfInput_ = true;
        }
        decodeUnread(console);
    }

    // Decodes what was read as far as the keys' bound allows; once input
    // has ended and all of it is decoded, what is pending too.
    void decodeUnread(Console& console) {
        std::size_t decoded = 0;
        while (decoded < unread_.size() && held_.size() + console.keys.size() < ReadAheadKeys)
            decodeByte(decoder_, unread_[decoded++], held_);
        unread_.erase(unread_.begin(), unread_.begin() + static_cast<std::ptrdiff_t>(decoded));
        if (decoded > 0 && decoderPending(decoder_)) escapeSince_ = Clock::now();
        if (endOfInput_ && unread_.empty()) flushDecoder(decoder_, held_);
        deliverKeys(console);
    }

    void flushPendingKeys(Console& console) {
        flushDecoder(decoder_, held_);
        deliverKeys(console);
    }

    // Whether what is pending in the decoder is all there is of it: then the
    // Esc timeout runs (from the last byte decoded), as for a lone ESC.
    bool escapeWaiting() const { return decoderPending(decoder_) && unread_.empty(); }

    // Sleeps until `deadline` in poll(), taking keys and signals; with
    // `untilKey`, returns as soon as a key is queued.
    void wait(Console& console, Clock::time_point deadline, bool untilKey) {
        for (;;) {
            const Clock::time_point now = Clock::now();
            // Once input has ended, a wait for a key would never end.
            const bool stop = breakRequested() || (untilKey && (!console.keys.empty() || endOfInput_));
            Clock::time_point wakeAt = stop ? now : deadline;
            if (escapeWaiting()) wakeAt = std::min(wakeAt, escapeSince_ + escapeTimeout_);
            const timespec timeout = durationToTimespec(std::max(wakeAt - now, Clock::duration::zero()));

            const bool reading = !endOfInput_ && unread_.size() < ReadAheadKeys;
            pollfd fds[2] = {{reading ? STDIN_FILENO : -1, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            const int ready = ::ppoll(fds, 2, wakeAt == Clock::time_point::max() ? nullptr : &timeout, nullptr);
            if (ready > 0 && fds[1].revents) {
                char drain[64];
                while (::read(wakePipe[0], drain, sizeof drain) > 0) {}
            }
            if (continuePending)
                afterContinue(console);
            else if (resizePending)
                afterResize(console);
            decodeUnread(console);  // the program may have taken keys
            if (ready > 0 && fds[0].revents) readInput(console);

            const Clock::time_point after = Clock::now();
            if (escapeWaiting() && after - escapeSince_ >= escapeTimeout_) flushPendingKeys(console);
            if (stop || breakRequested() || (untilKey && !console.keys.empty()) || after >= deadline) return;
        }
    }

    TerminalScreen screen_;
    // Read ahead of the program only so far: decoded keys, held or queued,
    // up to ReadAheadKeys; then the terminal is read on only as far again,
    // into unread_, so that a Ctrl+C typed meanwhile is still seen. Past
    // that it is not read until the program takes keys: the rest waits in
    // the kernel's buffer, and memory stays the same however much is typed.
    KeyDecoder decoder_;
    std::vector<Key> held_;             // decoded, not yet given to the program
    std::vector<std::uint8_t> unread_;  // read, not yet decoded
    const Clock::duration escapeTimeout_ = escapeTimeout();
    Clock::time_point escapeSince_{};
    bool endOfInput_ = false;

    CellReader cells_;
    std::vector<TerminalCell> frame_;         // the cells' looks through palette_
    std::array<std::uint8_t, 16> palette_{};  // as last shown
    std::uint64_t shownVersion_ = 0;          // the console's frame version last shown

    int columns_ = NeededColumns, rows_ = NeededRows;  // kept when the size cannot be read
};

}  // namespace

std::unique_ptr<Display> makeTerminalDisplay(int output) { return std::make_unique<TerminalDisplay>(output); }

// The terminal front end: the console's cells in 24-bit colour through the
// renderer (terminalrenderer.h), keys through the shared decoder, raw mode on
// the alternate screen, set back on every road out, signals included.
#include "frontends/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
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
#include <string>
#include <vector>

#include "console/console.h"
#include "frontends/shared/frontend.h"
#include "frontends/shared/keydecoder.h"
#include "frontends/terminal/terminalrenderer.h"
#include "system/stop.h"

namespace {

using Clock = FrontEnd::Clock;

constexpr int NeededColumns = 80;
constexpr int NeededRows = 43;
// A lone ESC is the Esc key once this long has passed without the rest of
// a sequence; ESCDELAY (milliseconds, as curses programs take it) for slow links.
constexpr auto DefaultEscapeTimeout = std::chrono::milliseconds(100);
constexpr long LongestEscapeDelayMs = 60000;

const char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Ends a frame that a signal may have cut short, then sets everything back;
// a terminal without UTF-8 gets its own character set back too.
const char LeaveSequence[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
const char AsciiLeaveSequence[] = "\x1b(B\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// State the signal handlers use; all of it is safe to touch there.
volatile std::sig_atomic_t terminalActive = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t continuePending = 0;
volatile std::sig_atomic_t stoppedAway = 0;  // set back for a stop (SIGTSTP), to be taken again
volatile std::sig_atomic_t noticeShown = 0;  // the terminal is too small: the notice shows
int terminalOutput = STDOUT_FILENO;
volatile std::sig_atomic_t lineDrawingUsed = 0;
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
    if (lineDrawingUsed)
        writeAll(AsciiLeaveSequence, sizeof AsciiLeaveSequence - 1);
    else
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

// The characters the user's locale (LC_ALL, LC_CTYPE, LANG) says the
// terminal takes: its codeset, as setlocale(LC_CTYPE, "") would make it,
// without changing the program's own locale.
TerminalCharacters terminalCharacters() {
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!user) return TerminalCharacters::AsciiLineDrawing;  // a locale not installed: as the C locale
    const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, user), "UTF-8") == 0;
    ::freelocale(user);
    return utf8 ? TerminalCharacters::Utf8 : TerminalCharacters::AsciiLineDrawing;
}

class TerminalDisplay final : public FrontEnd {
public:
    explicit TerminalDisplay(int output) : painter_(terminalColours(), terminalCharacters()) {
        terminalOutput = output;
        lineDrawingUsed = painter_.characters() != TerminalCharacters::Utf8;
        decoder_.escapeMeansAlt = true;  // ESC then a key, within the timeout, is Alt with it
        decoder_.lineFeedIsEnter = false;
        saveModes();
        enterRawMode();
        // Without the pipe a stop request still ends the wait: the signal interrupts poll.
        [[maybe_unused]] const int piped = ::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC);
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
            FrontEnd::present(console);
    }

    void beep() override {
        if (terminalActive) writeAll("\a", 1);
    }

    bool interactive() const override { return true; }

    void restore(const Console&) override { leaveTerminal(TCSAFLUSH); }

protected:
    void showFrame(const Console& console) override {
        if (terminalActive && fits()) writeAll(painter_.paint(console));
    }

    // Sleeps in poll() until `deadline`, or the Esc timeout, taking keys and signals.
    void waitForInput(const Console& console, Clock::time_point deadline) override {
        Clock::time_point wakeAt = breakRequested() ? Clock::time_point::min() : deadline;
        if (escapeWaiting()) wakeAt = std::min(wakeAt, escapeSince_ + escapeTimeout_);
        const timespec timeout = timeLeft(wakeAt);
        const bool reading = !inputEnded() && unread_.size() < ReadAheadKeys;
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
        if (escapeWaiting() && Clock::now() - escapeSince_ >= escapeTimeout_) flushDecoded();
    }

    // Keys reach the program only while it can be seen.
    bool keysDeliverable() const override { return !noticeShown; }

    // Ctrl+C, as read: ahead of the keys before it.
    void breakKey() override { interrupt(); }

private:
    void readSize() {
        winsize size{};
        if (::ioctl(terminalOutput, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            columns_ = size.ws_col;
            rows_ = size.ws_row;
        }
        painter_.place(columns_, rows_);
    }
    bool fits() const { return columns_ >= NeededColumns && rows_ >= NeededRows; }

    // Something else was written to the terminal: the next frame repaints it.
    void forgetTerminal() {
        painter_.forget();
        forgetShownFrame();
    }

    // While it shows, keys are held, not acted on (keysDeliverable).
    void showNotice() {
        noticeShown = 1;
        const std::string notice = "\x1b[0m\x1b[2J\x1b[HNUCLIVO needs a terminal of at least " +
                                   std::to_string(NeededColumns) + " x " + std::to_string(NeededRows) +
                                   " characters;\r\nthis one is " + std::to_string(columns_) + " x " +
                                   std::to_string(rows_) + ". Please make it larger.\r\nCtrl+C ends the program.";
        writeAll(notice);
        forgetTerminal();
    }

    void afterResize(const Console& console) {
        resizePending = 0;
        readSize();
        forgetTerminal();
        if (fits()) {
            noticeShown = 0;
            FrontEnd::present(console);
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

    // Reads no more than the window has room for; a Ctrl+C is acted on as
    // it is read, ahead of the keys before it.
    void readInput(const Console& console) {
        std::uint8_t buffer[ReadAheadKeys];
        const ssize_t n = ::read(STDIN_FILENO, buffer, ReadAheadKeys - unread_.size());
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == CtrlCByte)
                    breakKey();
                else
                    unread_.push_back(buffer[i]);
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            endInput();
        }
        decodeUnread(console);
    }

    // Decodes what was read as far as the keys' bound allows; once input
    // has ended and all of it is decoded, what is pending too.
    void decodeUnread(const Console& console) {
        std::size_t decoded = 0;
        while (decoded < unread_.size() && keysWaiting(console) < ReadAheadKeys) {
            decodeByte(decoder_, unread_[decoded++], decoded_);
            handOver();
        }
        unread_.erase(unread_.begin(), unread_.begin() + static_cast<std::ptrdiff_t>(decoded));
        if (decoded > 0 && decoderPending(decoder_)) escapeSince_ = Clock::now();
        if (inputEnded() && unread_.empty()) flushDecoded();
    }

    void flushDecoded() {
        flushDecoder(decoder_, decoded_);
        handOver();
    }

    void handOver() {
        for (const Key k : decoded_) key(k);
        decoded_.clear();
    }

    // Whether what is pending in the decoder is all there is of it: then the
    // Esc timeout runs (from the last byte decoded), as for a lone ESC.
    bool escapeWaiting() const { return decoderPending(decoder_) && unread_.empty(); }

    TerminalPainter painter_;
    // Read ahead of the program only so far: decoded keys, handed over or
    // queued, up to ReadAheadKeys; then the terminal is read on only as far
    // again, into unread_, so that a Ctrl+C typed meanwhile is still seen.
    // Past that it is not read until the program takes keys: the rest waits
    // in the kernel's buffer, and memory stays the same however much is typed.
    KeyDecoder decoder_;
    std::vector<Key> decoded_;          // a byte's keys, on their way to the sink
    std::vector<std::uint8_t> unread_;  // read, not yet decoded
    const Clock::duration escapeTimeout_ = escapeTimeout();
    Clock::time_point escapeSince_{};

    int columns_ = NeededColumns, rows_ = NeededRows;  // kept when the size cannot be read
};

}  // namespace

std::unique_ptr<Display> makeTerminalDisplay(int output) { return std::make_unique<TerminalDisplay>(output); }

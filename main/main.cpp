// The command line: which front end shows the program, and snapshots.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/program.h"
#include "calc/calc.h"
#include "console/console.h"
#include "frontends/batch/batch.h"
#include "frontends/shared/cp437.h"
#include "frontends/terminal/terminal.h"
#include "system/stop.h"
#if NUCLIVO_HAS_WINDOW
#include "frontends/window/window.h"
#endif
#include "frontends/shared/consolefont.h"
#include "frontends/snapshots/snapshots.h"

namespace {

const char* const Usage =
    "Usage: nuclivo [--window | --terminal | --batch] [--snapshots DIR]\n"
    "       nuclivo calc ...  (the calculation from the command line: nuclivo calc --help)\n"
    "Remaining activity of laboratory radioisotopes after decay.\n"
    "  --window         show the program in a window (SDL2)\n"
    "  --terminal       show the program in this terminal (at least 80 x 43)\n"
    "  --batch          no display: keystrokes are read from standard input\n"
    "  --snapshots DIR  write DIR/0001.png and 0001.txt, ... for every new screen\n"
    "  -h, --help       show this text\n"
    "  --version        show the version and the licence\n";

const char* const Version =
    "NUCLIVO 1.0\n"
    "Copyright (C) 2026 The NUCLIVO authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"
    "The built-in console font is from Debian's console-setup-linux " NUCLIVO_FONT_PACKAGE_VERSION
    ", in the public domain.\n";

// A usage error: what was wrong and where to read more, not the whole help,
// which would scroll the problem out of sight.
int usageError(const std::string& problem) {
    std::fprintf(stderr, "nuclivo: %s\nTry 'nuclivo --help' for more information.\n", problem.c_str());
    return 2;
}

enum class FrontEnd { Automatic, Window, Terminal, Batch };

std::optional<FrontEnd> frontEndOption(const std::string& option) {
    if (option == "--window") return FrontEnd::Window;
    if (option == "--terminal") return FrontEnd::Terminal;
    if (option == "--batch") return FrontEnd::Batch;
    return std::nullopt;
}

// A descriptor 0, 1 or 2 that the caller left closed is opened on
// /dev/null, so that no file the program opens takes its number: the log
// would otherwise be read as keys, or written to as standard output. Opened
// for reading only, a standard output or error still fails every write, so
// a program that checks its output reports the loss. Taken in order, each
// open gets the lowest free number, the one that was closed.
void claimStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        if (::fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDONLY);
}

void onInterrupt(int) { requestBreak(); }
// The run ends at its next step, with every file closed; main then dies of
// the signal, as the one who sent it expects.
void onTerminate(int signalNumber) { requestEnd(signalNumber); }

// Where the terminal front end draws: standard output, or the controlling
// terminal when only standard output is redirected; -1 for neither.
int terminalOutput() {
    if (!isatty(STDIN_FILENO)) return -1;
    if (isatty(STDOUT_FILENO)) return STDOUT_FILENO;
    return ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);  // kept open for the run
}

// Batch when the keys come from elsewhere; else a window on a desktop, the
// terminal otherwise.
std::unique_ptr<Display> automaticDisplay() {
    if (!isatty(STDIN_FILENO)) return makeBatchDisplay();
#if NUCLIVO_HAS_WINDOW
    if (windowAvailable())
        if (auto window = makeWindowDisplay()) return window;
#endif
    if (const int output = terminalOutput(); output >= 0) return makeTerminalDisplay(output);
    return makeBatchDisplay();
}

std::unique_ptr<Display> makeDisplay(FrontEnd frontEnd) {
    switch (frontEnd) {
    case FrontEnd::Window:
#if NUCLIVO_HAS_WINDOW
        if (auto window = makeWindowDisplay()) return window;
        throw std::runtime_error("nuclivo: no window can be opened (is a graphical display available?)");
#else
        throw std::runtime_error("nuclivo: this build has no window front end (SDL2 was not found)");
#endif
    case FrontEnd::Terminal:
        if (const int output = terminalOutput(); output >= 0) return makeTerminalDisplay(output);
        throw std::runtime_error("nuclivo: --terminal needs a terminal on standard input");
    case FrontEnd::Batch: return makeBatchDisplay();
    case FrontEnd::Automatic: break;
    }
    return automaticDisplay();
}

// What the failure report and "*Break*" wrote, on standard output once the
// display is set back, so that it stays readable after the run; it ends
// with a line end so that the shell's prompt starts a line of its own.
void echoReport(const std::string& reportText) {
    if (reportText.empty()) return;
    std::string text;
    for (const char c : reportText) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 128)
            text += c;  // the line ends as they are
        else
            appendUtf8(text, cp437ToUnicode(code));
    }
    if (text.back() != '\n') text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    claimStandardDescriptors();
    if (argc > 1 && std::string(argv[1]) == "calc") return runCalc(argc - 1, argv + 1);
    FrontEnd frontEnd = FrontEnd::Automatic;
    const char* frontEndOptionName = "";
    std::string snapshotDirectory;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (option == "--version") {
            std::fputs(Version, stdout);
            return 0;
        } else if (const auto chosen = frontEndOption(option)) {
            if (frontEnd != FrontEnd::Automatic && frontEnd != *chosen)
                return usageError(std::string(frontEndOptionName) + " and " + option +
                                  ": only one front end can show the program");
            frontEnd = *chosen;
            frontEndOptionName = argv[i];
        } else if (option == "--snapshots") {
            if (i + 1 == argc) return usageError("--snapshots needs a directory");
            snapshotDirectory = argv[++i];
        } else {
            return usageError("unknown option '" + option + "'");
        }
    }

    std::signal(SIGINT, onInterrupt);
    for (int signalNumber : {SIGTERM, SIGHUP}) std::signal(signalNumber, onTerminate);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);  // an over-long file then fails its write: "Disk full"

    Console console;
    std::string failure;
    int status = 1;
    try {
        std::unique_ptr<Display> display = makeDisplay(frontEnd);
        if (!snapshotDirectory.empty()) display = withSnapshots(std::move(display), snapshotDirectory);
        initConsole(console, &consoleFont, display.get());
        status = runProgram(console);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    echoReport(console.reportText);
    if (!console.reportDetail.empty()) std::fprintf(stderr, "nuclivo: %s\n", console.reportDetail.c_str());
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    if (const int signalNumber = endSignal()) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    }
    return status;
}

// The program in a real terminal: tmux at 80 x 43, keys through send-keys,
// the screen through capture-pane.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/casename.h"
#include "tests/support/filebytes.h"
#include "tests/support/logrecord.h"
#include "tests/support/tempdir.h"
#include "tests/support/virtualterminal.h"
#include "tests/support/wakeups.h"

namespace {

using namespace std::chrono_literals;

std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

bool tmuxAvailable() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

// Whether a process has ended (a zombie nobody reaps counts as ended).
bool processGone(const std::string& pid) {
    const std::string stat = readFile("/proc/" + pid + "/stat");
    const std::size_t state = stat.rfind(')');
    return state == std::string::npos || stat.compare(state, 3, ") Z") == 0;
}

// One detached tmux server of its own, its socket in `directory`, running
// `sh run.sh` there: the terminal's modes are saved before the program and
// after it.
class TmuxTerminal {
public:
    // `arguments` of the program; `before` runs in the pane's shell first.
    explicit TmuxTerminal(const std::string& directory, const std::string& arguments = "--terminal",
                          const std::string& before = "")
        : directory_(directory), socket_(directory + "/tmux.socket") {
        std::ofstream(directory + "/tmux.conf") << "set -g status off\n";
        // The shell stays, so that the pane shows what the program left.
        std::ofstream(directory + "/run.sh") << "cd " << directory << "\nstty -g > before.txt\n"
                                             << before << "\n"
                                             << NUCLIVO_BINARY << " " << arguments << "\necho $? > status.txt\n"
                                             << "stty -g > after.txt\nexec sleep 600\n";
        tmux("-f " + directory + "/tmux.conf new-session -d -s t -x 80 -y 43 'sh " + directory + "/run.sh'");
    }
    // Ends the server, and waits for the pane's shell and the program to
    // end, so that nothing writes in the directory once it is removed.
    ~TmuxTerminal() {
        const std::string shell = format("pane_pid");
        std::istringstream children(readFile("/proc/" + shell + "/task/" + shell + "/children"));
        std::vector<std::string> pids{shell};
        for (std::string pid; children >> pid;) pids.push_back(pid);
        tmux("kill-server");
        for (auto until = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < until && !std::all_of(pids.begin(), pids.end(), processGone);
             std::this_thread::sleep_for(20ms)) {}
    }

    std::string tmux(const std::string& arguments) const {
        return commandOutput("tmux -S '" + socket_ + "' " + arguments + " 2>&1");
    }
    std::string screen() const { return tmux("capture-pane -p -t t"); }
    std::string format(const std::string& name) const {
        std::string value = tmux("display -p -t t '#{" + name + "}'");
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    void keys(const std::string& arguments) const { tmux("send-keys -t t " + arguments); }
    void type(const std::string& text) const { tmux("send-keys -t t -l '" + text + "'"); }

    // Waits until the screen shows `text` (with `present` false, until it
    // no longer does); the screen is left in `shown`.
    bool waitFor(const std::string& text, std::string* shown = nullptr, bool present = true) const {
        std::string now;
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms)) {
            now = screen();
            if ((now.find(text) != std::string::npos) == present) break;
        }
        if (shown) *shown = now;
        return (now.find(text) != std::string::npos) == present;
    }
    bool waitForFormat(const std::string& name, const std::string& value) const {
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms))
            if (format(name) == value) return true;
        return false;
    }
    bool waitForFile(const std::string& name) const {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms))
            if (!readFile(directory_ + "/" + name).empty()) return true;
        return false;
    }
    // The failure report's last key wait drops keys typed before it: keeps
    // pressing `key` until the program has ended.
    void pressUntilEnded(const std::string& key) const {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until && readFile(directory_ + "/status.txt").empty();
             std::this_thread::sleep_for(300ms))
            keys(key);
    }
    // The program: the one child of the pane's shell.
    pid_t programPid() const {
        const std::string shell = format("pane_pid");
        return static_cast<pid_t>(std::atoi(readFile("/proc/" + shell + "/task/" + shell + "/children").c_str()));
    }

    // The terminal as the program left it.
    void expectRestored() const {
        ASSERT_TRUE(waitForFile("after.txt"));
        EXPECT_EQ(readFile(directory_ + "/after.txt"), readFile(directory_ + "/before.txt")) << "tty modes";
        // tmux may read the program's last bytes after the shell went on.
        EXPECT_TRUE(waitForFormat("alternate_on", "0"));
        EXPECT_TRUE(waitForFormat("cursor_flag", "1"));
    }

private:
    std::string directory_;
    std::string socket_;
};

std::string lineWith(const std::string& screen, const std::string& text) {
    const std::size_t at = screen.find(text);
    if (at == std::string::npos) return {};
    const std::size_t start = screen.rfind('\n', at) + 1;  // npos + 1 is 0
    return screen.substr(start, screen.find('\n', at) - start);
}

// The terminal column (from 0) where `text` starts on its line.
int columnOf(const std::string& screen, const std::string& text) {
    const std::string line = lineWith(screen, text);
    const std::size_t at = line.find(text);
    if (at == std::string::npos) return -1;
    int column = 0;
    for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
    return column;
}

struct Step {
    const char* typed;
    const char* key;             // a tmux key name after the text, or none
    const char* shown;           // what the screen shows next, or none
    const char* gone = nullptr;  // what it no longer shows, or none
};

// Each test starts the program in a tmux of its own and waits for the menu.
class TerminalEndToEnd : public testing::Test {
protected:
    void walk(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (*step.typed) tmux->type(step.typed);
            if (step.key) tmux->keys(step.key);
            if (step.shown) {
                ASSERT_TRUE(tmux->waitFor(step.shown, &screen)) << step.typed << "\n" << screen;
            }
            if (step.gone) {
                ASSERT_TRUE(tmux->waitFor(step.gone, &screen, false)) << step.typed << "\n" << screen;
            }
        }
    }
    void SetUp() override {
        if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: the terminal end-to-end test needs it";
        tmux = std::make_unique<TmuxTerminal>(dir, "--terminal " + options(), environment());
        started();
        ASSERT_TRUE(tmux->waitFor("Q...  Quit", &screen)) << screen;
    }
    virtual std::string options() const { return ""; }      // of the program, beside --terminal
    virtual std::string environment() const { return ""; }  // shell commands before it
    virtual void started() {}                               // once the pane runs them
    const TempDirectory temporary;
    const std::string dir = temporary.path;
    std::unique_ptr<TmuxTerminal> tmux;
    std::string screen;
};

TEST_F(TerminalEndToEnd, CalculationSaveAndQuitLeaveTheTerminalAsItWas) {
    const TmuxTerminal& terminal = *tmux;
    EXPECT_EQ(terminal.format("alternate_on"), "1");
    EXPECT_EQ(columnOf(screen, "NUCLIVO V 1.0"), 31) << screen;
    EXPECT_EQ(columnOf(screen, "D...  Calculation of Remaining Isotope after Decay"), 11) << screen;
    EXPECT_NE(screen.find("S...  Save current session"), std::string::npos);
    EXPECT_NE(screen.find("H...  Help"), std::string::npos);
    // The box's right side and corners are lines as its left ones are.
    EXPECT_EQ(lineWith(screen, "S...  Save current session"),
              std::string(6, ' ') + "\u2502    S...  Save current session" + std::string(36, ' ') + "\u2502")
        << screen;
    EXPECT_NE(screen.find("\u2510"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2518"), std::string::npos) << screen;

    ASSERT_NO_FATAL_FAILURE(walk({
        {"d", nullptr, "Half-life Selection"},
        {"p", nullptr, "Original Activity =?"},
        {"99", nullptr, "=? 99"},
        // Esc alone, after its timeout, erases the line; keys typed within
        // the timeout would be Alt with it.
        {"", "Escape", nullptr, "=? 99"},
        {"100", "Enter", "Units (XXX)?"},
        {"mCi", "Enter", "Select Function C or T"},
        {"t", nullptr, "Type in length of decay in days:?"},
        {"14.3", "Enter", "Activity remaining"},
    }));
    EXPECT_NE(lineWith(screen, "Starting activity").find(" 100 mCi"), std::string::npos) << screen;
    const std::string result = lineWith(screen, "Activity remaining");
    EXPECT_NE(result.find("50.0034"), std::string::npos) << result;
    EXPECT_NE(result.find("mCi"), std::string::npos) << result;

    ASSERT_NO_FATAL_FAILURE(walk({
        {"q", nullptr, "Q...  Quit"},
        {"s", nullptr, "Name of File"},
        {"run1", "Enter", "run1.txt    Saved"},
    }));
    ASSERT_TRUE(terminal.waitFor("Q...  Quit", &screen)) << screen;

    terminal.type("q");
    ASSERT_TRUE(terminal.waitFor("Thank You for Using Nuclivo Version 1.0", &screen)) << screen;
    terminal.keys("Escape");
    terminal.expectRestored();
    EXPECT_EQ(readFile(dir + "/status.txt"), "0\n");

    const std::string saved = readFile(dir + "/run1.txt");
    EXPECT_EQ(saved, readFile(dir + "/nuctemp.dat"));
    EXPECT_NE(saved.find("mCi"), std::string::npos);
}

// In raw mode Enter is CR; LF is Ctrl+J, which the line editor passes over.
// Waiting for a key the program sleeps until one comes: at the menu, and on
// the help page and the thank-you screen, which poll for their key.
TEST_F(TerminalEndToEnd, WaitingForAKeyTheProgramDoesNotWake) {
    const pid_t program = tmux->programPid();
    ASSERT_GT(program, 0);
    const auto wakeUpsOver = [program](std::chrono::milliseconds span) {
        std::this_thread::sleep_for(500ms);  // the screen's last frame is out
        const long before = contextSwitches(program);
        std::this_thread::sleep_for(span);
        return contextSwitches(program) - before;
    };
    // At most one a second, in three seconds.
    EXPECT_LE(wakeUpsOver(3s), 3) << "at the menu";
    tmux->type("h");
    ASSERT_TRUE(tmux->waitFor("hit any key", &screen)) << screen;
    EXPECT_LE(wakeUpsOver(3s), 3) << "on the help page";
    tmux->type(" q");
    ASSERT_TRUE(tmux->waitFor("Hit any key to exit", &screen)) << screen;
    EXPECT_LE(wakeUpsOver(3s), 3) << "on the thank-you screen";
    tmux->type(" ");
    EXPECT_TRUE(tmux->waitForFile("status.txt"));
}

// The terminal front end loads no SDL (the dynamic loader's own account).
class TerminalWithLoaderAccount : public TerminalEndToEnd {
protected:
    std::string environment() const override { return "export LD_DEBUG=files LD_DEBUG_OUTPUT=" + dir + "/loaded"; }
};

TEST_F(TerminalWithLoaderAccount, TheProgramLoadsNoSdl) {
    const std::string loaded = readFile(dir + "/loaded." + std::to_string(tmux->programPid()));
    ASSERT_NE(loaded.find("file=libc.so"), std::string::npos) << "the loader wrote no account";
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos) << loaded;
}

TEST_F(TerminalEndToEnd, CtrlJDoesNotEndTheLine) {
    ASSERT_NO_FATAL_FAILURE(walk({
        {"s", nullptr, "Name of File"},
        {"ab", "C-j", "? ab"},
        {"cd", "Enter", "abcd.txt    Saved"},
    }));
    EXPECT_FALSE(std::filesystem::exists(dir + "/ab.txt"));
}

struct ChoiceCase {
    const char* name;
    const char* redirection;  // of the program's output
    const char* file;         // that it goes to, which stays empty
};
// Shown as its name where the test is listed.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class TerminalChoice : public testing::TestWithParam<ChoiceCase> {};

// With no option and no desktop session (over SSH) the program uses the
// terminal it was started in: nothing but its screen reaches it. With
// standard output redirected and the keys still from the terminal, it draws
// on the terminal itself, and nothing of the screen goes to the file.
TEST_P(TerminalChoice, WithoutADesktopTheProgramUsesItsTerminal) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: the terminal end-to-end test needs it";
    const TempDirectory temporary;
    const std::string& dir = temporary.path;
    const TmuxTerminal terminal(dir, GetParam().redirection, "unset DISPLAY WAYLAND_DISPLAY");
    std::string screen;
    ASSERT_TRUE(terminal.waitFor("Q...  Quit", &screen)) << screen;
    terminal.type("q");
    ASSERT_TRUE(terminal.waitFor("Hit any key to exit", &screen)) << screen;
    terminal.type(" ");
    terminal.expectRestored();
    EXPECT_EQ(readFile(dir + "/status.txt"), "0\n");
    EXPECT_EQ(readFile(dir + "/" + GetParam().file), "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, TerminalChoice,
                         testing::Values(ChoiceCase{"Terminal", "2> stderr.txt", "stderr.txt"},
                                         ChoiceCase{"StandardOutputRedirected", "> out.txt", "out.txt"}),
                         caseName);

TEST_F(TerminalEndToEnd, ATooSmallTerminalShowsANoticeKeepsKeysAndRepaintsWhenLargeEnough) {
    const TmuxTerminal& terminal = *tmux;
    terminal.tmux("resize-window -t t -x 70 -y 30");
    ASSERT_TRUE(terminal.waitFor("at least 80 x 43", &screen)) << screen;
    EXPECT_NE(screen.find("70 x 30"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Ctrl+C ends the program"), std::string::npos) << screen;
    terminal.type("h");
    terminal.tmux("resize-window -t t -x 80 -y 43");
    ASSERT_TRUE(terminal.waitFor("Calculation of Remaining Radioactivity", &screen)) << screen;
    EXPECT_EQ(screen.find("at least 80 x 43"), std::string::npos) << screen;
}

TEST_F(TerminalEndToEnd, CtrlCBehindTheNoticeEndsTheProgram) {
    const TmuxTerminal& terminal = *tmux;
    terminal.tmux("resize-window -t t -x 80 -y 24");
    ASSERT_TRUE(terminal.waitFor("80 x 24", &screen)) << screen;
    terminal.keys("C-c");
    terminal.expectRestored();
    EXPECT_EQ(readFile(dir + "/status.txt"), std::to_string(128 + SIGINT) + "\n");
    EXPECT_EQ(readFile(dir + "/nuctemp.dat"), logHeader());
}

TEST_F(TerminalEndToEnd, AFailureReportIsShownAgainOnTheRestoredTerminal) {
    // The log replaced by a directory: reopening it after the save fails.
    std::filesystem::remove(dir + "/nuctemp.dat");
    std::filesystem::create_directory(dir + "/nuctemp.dat");
    ASSERT_NO_FATAL_FAILURE(walk({
        {"s", nullptr, "Name of File"},
        {"x", "Enter", "Hit any key to return to system"},
    }));
    tmux->pressUntilEnded("Enter");
    tmux->expectRestored();
    EXPECT_TRUE(tmux->waitFor("Path/File access error in line No line number in module NUCLIVOS at address", &screen))
        << screen;
    EXPECT_TRUE(tmux->waitFor("nuclivo: nuctemp.dat: Is a directory", &screen)) << screen;
}

// The screen's lines as a person reads them: trailing blanks dropped, and a
// cell of one colour a blank, whichever way the terminal was sent it.
std::vector<std::string> readableLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    const std::string fullBlock = "\u2588";
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else if (text.compare(i, fullBlock.size(), fullBlock) == 0) {
            line += ' ';
            i += fullBlock.size() - 1;
        } else {
            line += text[i];
        }
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The last snapshot the program wrote, as text.
std::string lastSnapshot(const std::string& directory) {
    std::string last;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() == ".txt" && entry.path().string() > last) last = entry.path().string();
    return last.empty() ? "" : readFile(last);
}

// The terminal shows, cell for cell, the text the snapshots classify: after
// the text window scrolled, and on a new screen after it.
class TerminalWithSnapshots : public TerminalEndToEnd {
protected:
    std::string options() const override { return "--snapshots " + dir + "/snap"; }
};

TEST_F(TerminalWithSnapshots, TheTerminalShowsWhatTheSnapshotsShow) {
    const TmuxTerminal& terminal = *tmux;
    terminal.type("dp");
    ASSERT_TRUE(terminal.waitFor("Original Activity =?", &screen)) << screen;
    for (int attempt = 0; attempt < 10; ++attempt) {  // each refusal takes three rows
        terminal.type("abc");
        terminal.keys("Enter");
    }
    // With `rows`, only once the screen has that many: the refusals arrive
    // one by one, and the first ones leave the window unscrolled.
    const auto sameAsSnapshot = [&](std::size_t rows) {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(100ms)) {
            const std::vector<std::string> shown = readableLines(terminal.screen());
            if (shown == readableLines(lastSnapshot(dir + "/snap")) && (rows == 0 || shown.size() == rows)) return true;
        }
        return false;
    };
    ASSERT_TRUE(terminal.waitFor("Redo from start", &screen)) << screen;
    EXPECT_TRUE(sameAsSnapshot(43)) << "the window scrolled to its last row\n"
                                    << terminal.screen() << "\n"
                                    << lastSnapshot(dir + "/snap");
    terminal.type("100");
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitFor("Units (XXX)?", &screen)) << screen;
    EXPECT_TRUE(sameAsSnapshot(0)) << terminal.screen() << "\n" << lastSnapshot(dir + "/snap");
}

// A failure of a front end (the next snapshot cannot be written) ends the run
// as the program's own failures do: the terminal set back, the message on
// it, status 1.
TEST_F(TerminalWithSnapshots, ASnapshotThatCannotBeWrittenSetsTheTerminalBack) {
    const TmuxTerminal& terminal = *tmux;
    int shown = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/snap"))
        shown += entry.path().extension() == ".txt" ? 1 : 0;
    char next[16];
    std::snprintf(next, sizeof next, "%04d.png", shown + 1);
    std::filesystem::create_directory(dir + "/snap/" + next);  // takes the next picture's name
    terminal.type("h");
    terminal.expectRestored();
    EXPECT_TRUE(terminal.waitFor("cannot write the snapshot", &screen)) << screen;
    EXPECT_EQ(readFile(dir + "/status.txt"), "1\n");
}

// Keys typed while the notice shows walk through no screen the user cannot
// see: they wait, and are acted on once the program shows again.
TEST_F(TerminalWithSnapshots, KeysBehindTheNoticeWaitForTheScreen) {
    const TmuxTerminal& terminal = *tmux;
    const auto snapshots = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/snap"))
            count += entry.path().extension() == ".txt" ? 1 : 0;
        return count;
    };
    terminal.tmux("resize-window -t t -x 80 -y 24");
    ASSERT_TRUE(terminal.waitFor("80 x 24", &screen)) << screen;
    const int before = snapshots();
    terminal.type("dqqx");
    // The keys are in before this resize, which the program has then seen.
    terminal.tmux("resize-window -t t -x 79 -y 43");
    ASSERT_TRUE(terminal.waitFor("79 x 43", &screen)) << screen;
    EXPECT_EQ(snapshots(), before);
    EXPECT_EQ(readFile(dir + "/status.txt"), "");
    terminal.tmux("resize-window -t t -x 80 -y 43");
    terminal.expectRestored();
    EXPECT_EQ(readFile(dir + "/status.txt"), "0\n");
    EXPECT_GT(snapshots(), before);
}

// Over a slow link the rest of a sequence may come long after its ESC:
// ESCDELAY, as curses programs take it, says how long to wait.
class TerminalWithSlowEscape : public TerminalEndToEnd {
protected:
    std::string environment() const override { return "export ESCDELAY=3000"; }
};

TEST_F(TerminalWithSlowEscape, ASplitSequenceIsStillItsKey) {
    const TmuxTerminal& terminal = *tmux;
    ASSERT_NO_FATAL_FAILURE(walk({{"dp", nullptr, "Original Activity =?"}, {"99", nullptr, "=? 99"}}));
    terminal.keys("-H 1b");
    std::this_thread::sleep_for(400ms);  // the link's delay, longer than the usual timeout
    terminal.type("[D7");
    ASSERT_TRUE(terminal.waitFor("=? 97", &screen)) << screen;
}

// What a terminal sends unasked (a colour query's replies, with either
// ending, and a report longer than any key's sequence) types nothing into
// a prompt and erases nothing of it.
TEST_F(TerminalEndToEnd, TerminalRepliesLeaveAPromptAsItWas) {
    ASSERT_NO_FATAL_FAILURE(walk({{"dp", nullptr, "Original Activity =?"}, {"99", nullptr, "=? 99"}}));
    std::string replies = "\x1b]11;rgb:0000/0000/0000\x07\x1b]10;rgb:ffff/ffff/ffff\x1b\\\x1b[";
    for (int i = 0; i < 30; ++i) replies += "1;";
    replies += "1m";
    std::string hex;
    for (const char byte : replies) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(byte));
        hex += digits;
    }
    tmux->keys("-H " + hex);
    tmux->type("5");
    ASSERT_TRUE(tmux->waitFor("=? 995", &screen)) << screen;
    EXPECT_EQ(lineWith(screen, "Original Activity").find(';'), std::string::npos) << screen;
}

// A reply in pieces, each within the timeout of the one before and all of
// them together longer: still passed over whole.
TEST_F(TerminalWithSlowEscape, AReplyInPiecesIsPassedOverWhole) {
    ASSERT_NO_FATAL_FAILURE(walk({{"dp", nullptr, "Original Activity =?"}, {"99", nullptr, "=? 99"}}));
    for (const char* piece : {"1b 5d", "31 31", "3b 72", "67 62", "3a 30", "2f 30", "2f 30", "1b", "5c"}) {
        tmux->keys(std::string("-H ") + piece);
        std::this_thread::sleep_for(500ms);
    }
    tmux->type("5");
    ASSERT_TRUE(tmux->waitFor("=? 995", &screen)) << screen;
}

// The letter under the insert mark stays readable: underlined.
TEST_F(TerminalEndToEnd, TheInsertMarkUnderlinesItsLetter) {
    const TmuxTerminal& terminal = *tmux;
    ASSERT_NO_FATAL_FAILURE(walk({{"dp", nullptr, "Original Activity =?"}, {"123", nullptr, "=? 123"}}));
    terminal.keys("Left");
    terminal.keys("IC");  // Insert: the mark over the 3 is now the insert mark
    std::string shown;
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(50ms)) {
        shown = terminal.tmux("capture-pane -p -e -t t");
        if (lineWith(shown, "Original Activity").find("\x1b[4m") != std::string::npos) break;
    }
    const std::string line = lineWith(shown, "Original Activity");
    ASSERT_NE(line.find("\x1b[4m"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find("\x1b[4m")).find('3'), line.substr(line.find("\x1b[4m")).find('m') + 1) << line;
    EXPECT_NE(terminal.screen().find("=? 123"), std::string::npos) << terminal.screen();
}

struct ColourCase {
    const char* name;
    const char* environment;
    std::vector<std::string> sent, notSent;  // in the captured screen's colour codes
};
// Shown as its name where the test is listed.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

// The symbols of the cell approximations that code page 437 lacks.
bool hasPartialBlocks(const std::string& text) {
    for (const char* block : {"\u2581", "\u2582", "\u2583", "\u2585", "\u2586", "\u2587", "\u2589", "\u258A",
                              "\u258B", "\u258D", "\u258E", "\u258F", "\u2594", "\u2595", "\u2596", "\u2597",
                              "\u2598", "\u259A", "\u259B", "\u259C", "\u259D", "\u259E", "\u259F"})
        if (text.find(block) != std::string::npos) return true;
    return false;
}

class TerminalColourDepth : public testing::TestWithParam<ColourCase> {};

// The title's emblem and the menu as each kind of terminal takes them.
TEST_P(TerminalColourDepth, SendsTheColoursAndSymbolsTheTerminalHas) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: the terminal end-to-end test needs it";
    const TempDirectory temporary;
    const TmuxTerminal terminal(temporary.path, "--terminal", GetParam().environment);
    std::string title, screen;
    ASSERT_TRUE(terminal.waitFor("NUCLIVO Version 1.0", &title)) << title;
    const std::string titleCodes = terminal.tmux("capture-pane -p -e -t t");
    ASSERT_TRUE(terminal.waitFor("Q...  Quit", &screen)) << screen;
    const std::string menuCodes = terminal.tmux("capture-pane -p -e -t t");
    for (const std::string& code : GetParam().sent)
        EXPECT_NE(menuCodes.find(code), std::string::npos) << code << "\n" << menuCodes;
    for (const std::string& code : GetParam().notSent) {
        EXPECT_EQ(menuCodes.find(code), std::string::npos) << code << "\n" << menuCodes;
        EXPECT_EQ(titleCodes.find(code), std::string::npos) << code << "\n" << titleCodes;
    }
    if (std::string(GetParam().name) == "LinuxConsole") {
        EXPECT_FALSE(hasPartialBlocks(title)) << title;
        EXPECT_FALSE(hasPartialBlocks(screen)) << screen;
    } else {
        EXPECT_TRUE(hasPartialBlocks(title)) << title;  // the emblem's curves
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalColourDepth,
                         testing::Values(ColourCase{"TrueColour", "export COLORTERM=truecolor", {"[38;2;"}, {"[38;5;"}},
                                         ColourCase{"Palette256", "unset COLORTERM", {"[38;5;"}, {"[38;2;"}},
                                         ColourCase{"LinuxConsole",
                                                    "export TERM=linux COLORTERM=truecolor",
                                                    {"[42m", "[37m"},
                                                    {"[38;2;", "[38;5;", "[48;2;", "[48;5;"}}),
                         caseName);

// Stopped from a job control shell and continued with fg: the shell's
// modes while stopped, raw mode and the whole screen again after.
TEST(TerminalStop, TheProgramTakesItsTerminalAgainAfterAStop) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed: the terminal end-to-end test needs it";
    const TempDirectory temporary;
    const std::string& dir = temporary.path;
    const TmuxTerminal terminal(dir, "", "PS1='ready> ' exec bash --norc --noprofile -i");
    std::string screen;
    ASSERT_TRUE(terminal.waitFor("ready>", &screen)) << screen;
    terminal.type(std::string(NUCLIVO_BINARY) + " --terminal");
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitFor("Q...  Quit", &screen)) << screen;
    kill(terminal.programPid(), SIGTSTP);
    ASSERT_TRUE(terminal.waitForFormat("alternate_on", "0"));
    ASSERT_TRUE(terminal.waitFor("Stopped", &screen)) << screen;
    terminal.type("fg");
    terminal.keys("Enter");
    ASSERT_TRUE(terminal.waitFor("Q...  Quit", &screen)) << screen;
    EXPECT_TRUE(terminal.waitForFormat("alternate_on", "1"));
    EXPECT_EQ(screen.find("Stopped"), std::string::npos) << screen;
    terminal.type("h");  // in cooked mode it would wait for a line end
    EXPECT_TRUE(terminal.waitFor("Calculation of Remaining Radioactivity", &screen)) << screen;
}

struct RoadOut {
    const char* name;
    void (*stop)(const TmuxTerminal&);
    const char* shownAfterwards;  // on the restored terminal, "" for nothing
};
// Shown as its name where the test is listed.
void PrintTo(const RoadOut& road, std::ostream* out) { *out << road.name; }

class TerminalRoadOut : public TerminalEndToEnd, public testing::WithParamInterface<RoadOut> {};

TEST_P(TerminalRoadOut, RestoresTheTerminal) {
    const TmuxTerminal& terminal = *tmux;
    GetParam().stop(terminal);
    terminal.expectRestored();
    if (*GetParam().shownAfterwards) {
        EXPECT_TRUE(terminal.waitFor(GetParam().shownAfterwards, &screen)) << screen;
    }
    // The scratch log is complete whatever the road.
    EXPECT_EQ(readFile(dir + "/nuctemp.dat"), logHeader());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TerminalRoadOut,
    testing::Values(RoadOut{"CtrlC",
                            [](const TmuxTerminal& pane) {
                                pane.keys("C-c");
                                ASSERT_TRUE(pane.waitFor("Hit any key to return to system"));
                                pane.pressUntilEnded("Enter");
                            },
                            "*Break*"},
                    RoadOut{"Sigint",
                            [](const TmuxTerminal& pane) {
                                kill(pane.programPid(), SIGINT);
                                ASSERT_TRUE(pane.waitFor("Hit any key to return to system"));
                                pane.pressUntilEnded("x");
                            },
                            "*Break*"},
                    RoadOut{"Sigterm", [](const TmuxTerminal& pane) { kill(pane.programPid(), SIGTERM); }, ""},
                    RoadOut{"Sighup", [](const TmuxTerminal& pane) { kill(pane.programPid(), SIGHUP); }, ""},
                    RoadOut{"Crash", [](const TmuxTerminal& pane) { kill(pane.programPid(), SIGSEGV); }, ""}),
    caseName);

// Every byte the program sends its terminal, from its start: the pane's
// output goes to a file before the program is let go.
class TerminalWithRecordedOutput : public TerminalEndToEnd {
protected:
    std::string environment() const override {
        return locale() + " COLORTERM=truecolor; while [ ! -e go ]; do sleep 0.05; done";
    }
    void started() override {
        tmux->tmux("pipe-pane -t t -o 'cat > " + dir + "/sent'");
        std::ofstream(dir + "/go");
    }
    virtual std::string locale() const { return "export"; }
    std::string sent() const { return readFile(dir + "/sent"); }
};

// On a terminal larger than the picture the picture is in its middle, on
// black, repainted there when the terminal grows; the margin is black to the
// terminal's edges (the bytes, shown on a terminal of that size).
TEST_F(TerminalWithRecordedOutput, ALargerTerminalShowsThePictureCentredOnBlack) {
    const TmuxTerminal& terminal = *tmux;
    terminal.tmux("resize-window -t t -x 120 -y 50");
    const auto titleAt = [&](int column) {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(50ms))
            if (terminal.waitFor("Q...  Quit", &screen) && columnOf(screen, "NUCLIVO V 1.0") == column) return true;
        return false;
    };
    ASSERT_TRUE(titleAt(51)) << screen;
    EXPECT_EQ(screen.substr(0, screen.find("NUCLIVO V 1.0")).find_first_not_of(" \n"), std::string::npos);
    EXPECT_EQ(
        std::count(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(screen.find("NUCLIVO V 1.0")), '\n'),
        4)
        << screen;  // row 2 of the picture, 3 rows down
    const std::string black = "\x1b[48;2;0;0;0m";
    EXPECT_EQ(lineWith(terminal.tmux("capture-pane -p -e -t t"), "NUCLIVO V 1.0").find(black + std::string(20, ' ')),
              0u);

    VirtualTerminal blank(1, 1);
    blank.feed(black + "\x1b[2J");
    const auto marginIsBlack = [&](std::string* rows) {
        const std::string bytes = sent();
        const std::size_t repaint = bytes.rfind("\x1b[0m" + black + "\x1b[2J");
        if (repaint == std::string::npos) return false;
        VirtualTerminal shown(50, 120);
        shown.feed(bytes.substr(repaint));
        rows->clear();
        for (int row = 0; row < 50; ++row)
            for (int column = 0; column < 120; ++column) {
                const bool inPicture = row >= 3 && row < 46 && column >= 20 && column < 100;
                if (!inPicture && !VirtualTerminal::looksAlike(shown.at(row, column), blank.at(0, 0)))
                    *rows += shown.describeRow(row) + "\n";
            }
        return rows->empty() && shown.faults().empty();
    };
    std::string notBlack;
    bool black50 = false;
    for (auto until = std::chrono::steady_clock::now() + 5s;
         !(black50 = marginIsBlack(&notBlack)) && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(100ms)) {}
    EXPECT_TRUE(black50) << notBlack;

    terminal.tmux("resize-window -t t -x 80 -y 43");
    EXPECT_TRUE(titleAt(31)) << screen;
}

// A locale whose codeset is not UTF-8: no byte above 127 reaches the
// terminal, from the title's emblem to the menu's box, which is drawn in
// the terminal's line drawing (tmux shows its cells after SO).
class TerminalInTheCLocale : public TerminalWithRecordedOutput {
protected:
    std::string locale() const override { return "export LC_ALL=C"; }
};

TEST_F(TerminalInTheCLocale, SendsAsciiAndTheLineDrawingSet) {
    EXPECT_NE(tmux->tmux("capture-pane -p -e -t t").find("\x0elqqqq"), std::string::npos);
    EXPECT_NE(lineWith(screen, "S...  Save current session").find("x    S...  Save current session"), std::string::npos)
        << screen;
    ASSERT_NO_FATAL_FAILURE(walk({
        {"d", nullptr, "Half-life Selection"},
        {"p", nullptr, "Original Activity =?"},
        {"100", "Enter", "Units (XXX)?"},
    }));
    const std::string bytes = sent();
    ASSERT_NE(bytes.find("Units (XXX)?"), std::string::npos);
    const auto above127 = std::find_if(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) != 0; });
    EXPECT_EQ(above127, bytes.end()) << "at byte " << above127 - bytes.begin();
    EXPECT_NE(bytes.find("\x1b(0"), std::string::npos);
}

}  // namespace

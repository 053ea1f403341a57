#include "app/program.h"

#include <cstdio>

#include "app/title.h"
#include "console/console.h"
#include "console/display.h"
#include "console/pause.h"
#include "decay/decaysession.h"
#include "help/help.h"
#include "sessionlog/savesession.h"
#include "sessionlog/sessionlog.h"
#include "system/files.h"
#include "system/runerror.h"
#include "system/stop.h"

namespace {

constexpr int ReportPauseIterations = 200 * 1000;
constexpr double ReportPauseMs = 200;

bool isKey(const std::string& key, char upper) {
    return key.size() == 1 && (key[0] == upper || key[0] == upper + ('a' - 'A'));
}

// Plain text at the cursor over whatever the screen shows; what the front
// ends echo once the display is set back is kept (`kept`) as well.
void writePlain(Console& console, const std::string& text, bool kept = false) {
    if (kept) console.reportText += text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lineEnd(console);
            ++i;
        } else {
            writeCharacter(console, static_cast<std::uint8_t>(text[i]));
        }
    }
}

std::string failureReport(const RunError& error) {
    char address[16];
    std::snprintf(address, sizeof address, "0000:%04X", static_cast<unsigned>(error.number) & 0xFFFF);
    return "\r\n" + error.message + " in " + "line " + "No line number in " + "module " + "NUCLIVOS" + " at address " +
           address + "\r\n";
}

// The common end of the failure report and of Ctrl+Break.
void endAfterStop(Console& console) {
    closeAllFiles();
    const bool interactive = console.display && console.display->interactive();
    if (interactive) writePlain(console, "\r\nHit any key to return to system");
    busyPause(console, ReportPauseIterations, ReportPauseMs);
    if (interactive) {
        discardKeys(console);
        waitKey(console);
    }
    writePlain(console, "\r\n");
}

void reportRunError(Console& console, const RunError& error) {
    console.reportDetail = error.detail;
    writePlain(console, failureReport(error), true);
    endAfterStop(console);
}

void reportBreak(Console& console) {
    clearBreakRequest();
    discardKeys(console);
    writePlain(console, "*Break*", true);
    endAfterStop(console);
}

void runMainLoop(Console& console, SessionLog& log) {
    openSessionLog(console, log);
    showTitle(console);
    pauseIterations(console, 10000);
    std::string menuKey;
    for (;;) {
        showMainMenu(console, menuKey);
        if (isKey(menuKey, 'D')) runDecaySession(console, log);
        if (isKey(menuKey, 'Q')) break;
        if (isKey(menuKey, 'S')) saveSession(console, log);
        if (isKey(menuKey, 'H')) showHelp(console);
    }
    quitProgram(console, log);
}

}  // namespace

void showMainMenu(Console& console, std::string& menuKey) {
    resetTextWindow(console);
    setTextSize(console, 80, 43);
    setScreenMode(console);
    setViewport(console, 1, 1, 639, 349, 2, std::nullopt, false);
    setColour(console, 15, 2);
    printLineAt(console, 2, 32, "NUCLIVO V 1.0 ");
    drawBox(console, 50, 50, 590, 250, 1, false);
    const struct {
        int row;
        const char* text;
    } entries[] = {
        {10, "D...  Calculation of Remaining Isotope after Decay"},
        {18, "S...  Save current session"},
        {22, "H...  Help"},
        {26, "Q...  Quit"},
    };
    for (const auto& entry : entries) printLineAt(console, entry.row, 12, entry.text);
    for (;;) {
        menuKey = waitKey(console);
        for (char accepted : {'D', 'Q', 'H', 'S'})
            if (isKey(menuKey, accepted)) return;
    }
}

void quitProgram(Console& console, SessionLog& log) {
    clearScreen(console);
    closeSessionLog(log);
    printLineAt(console, 10, 10, "Thank You for Using Nuclivo Version 1.0");
    do {
        printLineAt(console, 20, 10, " Hit any key to exit");
    } while (pollKey(console).empty());
}

// The ending every road shares: files closed, the last frame shown, the
// display set back, even when showing that frame fails.
void endRun(Console& console) {
    closeAllFiles();
    if (!console.display) return;
    try {
        presentFrame(console);
    } catch (...) {
        console.display->restore(console);
        throw;
    }
    console.display->restore(console);
}

int runProgram(Console& console) {
    SessionLog log;
    int status = 0;
    try {
        try {
            runMainLoop(console, log);
        } catch (const RunError& error) {
            status = 1;  // a failure must not look like success to a script
            reportRunError(console, error);
        } catch (const BreakStop&) {
            if (!endRequested()) reportBreak(console);
        }
    } catch (const BreakStop&) {
        // Ctrl+Break, the end of input or an end request during the report's
        // own wait: the run ends as it was going to, with its status.
    } catch (const RunError&) {
    } catch (...) {
        // A failure of a front end or the library: the same ending, then the
        // caller reports it.
        endRun(console);
        throw;
    }
    endRun(console);
    return status;
}

#include "sessionlog/savesession.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/glyphs.h"
#include "console/lineinput.h"
#include "console/pause.h"
#include "sessionlog/sessionlog.h"
#include "system/files.h"
#include "system/runerror.h"
#include "system/stop.h"

namespace {

using enum PrintSeparator;

constexpr int NameRow = 20;
constexpr int MessageRow = 22;
constexpr int MarkRow = 24;
constexpr int SavedRow = 30;
constexpr int LeftColumn = 10;
constexpr int LastColumn = 80;
constexpr char ProgressMark = static_cast<char>(Glyph::Shade);

void blankNameRow(Console& console) { printLineAt(console, NameRow, LeftColumn, std::string(55, ' ')); }

// The name, and in `lastRow` the lowest row the prompt wrote on: an answer
// it cannot read ("a,b") gets "Redo from start" and the prompt again below.
// An empty name is asked again, unless `mayGiveUp`: then it is returned.
std::string askFileBase(Console& console, int& lastRow, bool mayGiveUp) {
    for (;;) {
        blankNameRow(console);
        moveCursor(console, NameRow, LeftColumn);
        std::string fileBase = promptText(console, "Name of File ( extension will be .txt )");
        lastRow = std::max(lastRow, console.cursorRow - 1);
        if ((fileBase.empty() && mayGiveUp) || (!fileBase.empty() && fileBase.size() <= 8)) return fileBase;
    }
}

// Copies the closed log line by line into a replacement for `targetName`,
// one progress mark per line. Lines past the room of the mark row keep
// their mark in the last column, so the cursor never leaves the row.
void copyLog(Console& console, const SessionLog& log, const std::string& targetName) {
    TextFile* target = openReplacement(targetName);
    TextFile* source = nullptr;
    try {
        source = openForInput(log.fileName);
        float markColumn = LeftColumn;
        std::string line;
        while (readLine(*source, line)) {
            checkBreak();
            printList(console, OutputChannel{target}, {{line, EndOfLine}});
            printLineAt(console, MarkRow, std::min(static_cast<int>(std::lround(markColumn)), LastColumn),
                        std::string(1, ProgressMark));
            markColumn = markColumn + 1;
        }
        commitReplacement(target);
        closeFile(source);
    } catch (...) {
        closeFile(target);
        closeFile(source);
        throw;
    }
}

// Blanks a row from the left column to its end.
void blankRow(Console& console, int row) {
    printLineAt(console, row, LeftColumn, std::string(LastColumn - LeftColumn + 1, ' '));
}

void showFailure(Console& console, const RunError& error) {
    blankRow(console, MessageRow);
    printLineAt(console, MessageRow, LeftColumn, error.message);
}

}  // namespace

// A copy that cannot be made (a bad name, a missing directory, no
// permission, a full disk) is reported on the screen and the name asked for
// again; the log is reopened either way, so nothing of it is lost. Only a
// failure of the log itself ends the program. Once a copy has failed an
// empty name gives up, back to the main menu: where no name can succeed
// the dialogue would otherwise never end.
void saveSession(Console& console, SessionLog& log) {
    clearScreen(console);
    setScreenMode(console);
    setColour(console, 9, 0);
    printLineAt(console, 10, LeftColumn, "            Save Curent Session To a Text File");
    blankNameRow(console);
    for (bool failed = false;; failed = true) {
        int lastRow = NameRow;
        const std::string fileBase = askFileBase(console, lastRow, failed);
        if (fileBase.empty()) return;
        blankNameRow(console);
        // The rows the prompt wrote on below the name go whole, so that no
        // part of their messages is left.
        for (int row = NameRow + 1; row <= std::min(lastRow, console.textWindow.bottom - 1); ++row)
            printLineAt(console, row, 1, std::string(LastColumn, ' '));
        closeSessionLog(log);
        const std::string targetName = fileBase + ".txt";
        moveCursor(console, NameRow, LeftColumn);
        printList(console, Screen, {{"Saving", Adjacent}, {targetName, EndOfLine}});
        // A retry after a failure starts without its message and marks.
        blankRow(console, MessageRow);
        blankRow(console, MarkRow);
        try {
            copyLog(console, log, targetName);
        } catch (const RunError& error) {
            reopenSessionLog(log);
            showFailure(console, error);
            continue;
        }
        // The copy is in place before it is announced as saved.
        moveCursor(console, SavedRow, LeftColumn);
        printList(console, Screen, {{targetName, Adjacent}, {"    Saved", EndOfLine}});
        reopenSessionLog(log);
        pauseIterations(console, 5000);
        return;
    }
}

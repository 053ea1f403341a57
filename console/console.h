#pragma once
// The one display-and-keyboard object of the program: the surface
// (surface.h) with its clipping viewport, the text output (textoutput.h) and
// the queue of keystrokes (keyqueue.h), with the display that shows them and
// what the failure report leaves. The front end that shows it implements
// Display (display.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/keyqueue.h"
#include "console/keystroke.h"
#include "console/surface.h"
#include "console/textoutput.h"
#include "core/printitems.h"

class Display;
struct TextFile;  // an open sequential file of the file layer (system/files.h)

constexpr int ZoneWidth = 14;  // print zones of printList

struct Console : Surface, TextOutput, KeyQueue {
    Display* display = nullptr;  // none in unit tests
    // Plain text written by the failure report and "*Break*", echoed on
    // standard output once the display is set back.
    std::string reportText;
    // The file and the system's reason for the failure reported, if any
    // (RunError::detail), for standard error after the echo.
    std::string reportDetail;
    int beepCount = 0;  // refused keys so far (the front end makes the sound)
};

// Pixel rows of a text cell: 8 on the 43-row grid, 14 with 25 rows.
int cellHeight(const Console& console);

// A new console in Text mode with 25 rows, drawn with `font` on `display`.
void initConsole(Console& console, const Font* font, Display* display);

void setScreenMode(Console& console);
void setTextSize(Console& console, int columns, std::optional<int> rows = std::nullopt);
void setColour(Console& console, int foreground, std::optional<int> background = std::nullopt);
void moveCursor(Console& console, int row, int column);
void resetTextWindow(Console& console);
void clearScreen(Console& console);
void setViewport(Console& console, int x1, int y1, int x2, int y2, std::optional<int> fill, std::optional<int> border,
                 bool absolute);
void drawBox(Console& console, int x1, int y1, int x2, int y2, std::optional<int> colour, bool filled);

// The screen, or an open text file.
struct OutputChannel {
    TextFile* file = nullptr;
};
constexpr OutputChannel Screen{};

// Writes each item as itemText gives it.
void printList(Console& console, OutputChannel channel, const std::vector<PrintEntry>& items);
// The screens' usual step: one text as a line of its own from row, column.
void printLineAt(Console& console, int row, int column, const std::string& text);

// Keys: the oldest waiting keystroke. pollKey waits for one but returns ""
// when the front end's wait ends without one, "\0" + scan code for an
// extended key; waitKey blocks and returns one character ("\0" for an
// extended key).
std::string pollKey(Console& console);
std::string waitKey(Console& console);
// The line editor needs the key itself, blocking.
Key waitKeystroke(Console& console);
// waitKey's key in upper case, since the screens take letters in both cases.
char waitKeyLetter(Console& console);
// Keystrokes already waiting, without blocking (for grouping fast typing).
std::optional<Key> takeWaitingKey(Console& console);
void discardKeys(Console& console);
void beep(Console& console);

// Writing at the cursor, as text output does: the character rule (wrap from
// column 81, glyph in foreground on colour 0) and the line end with scrolling.
void writeCharacter(Console& console, std::uint8_t character);
void writeText(Console& console, const std::string& text);
void lineEnd(Console& console);
// Draws `character` into a cell by exclusive-or with the foreground (cursor marks).
void xorCharacter(Console& console, int row, int column, std::uint8_t character);

// Shows the current frame through the display (at every key wait and pause).
void presentFrame(Console& console);
// A pause of `milliseconds` in the interactive front ends, keys kept queued.
void sleepFor(Console& console, double milliseconds);

// Arcs and flood fill, in viewport coordinates.
void drawArc(Console& console, int x, int y, float radius, std::optional<int> colour,
             std::optional<float> startAngle = std::nullopt, std::optional<float> endAngle = std::nullopt);
void floodFill(Console& console, int x, int y, int paintColour, std::optional<int> borderColour = std::nullopt);

// Graphics coordinates: viewport offsets to absolute pixels, and the
// rectangle drawing is clipped to (the viewport, or the whole surface).
void toAbsolute(const Console& console, int& x, int& y);
ClipRectangle clipRectangle(const Console& console);
bool insideClip(const Console& console, int x, int y);
void plotClipped(Console& console, int x, int y, int colour);

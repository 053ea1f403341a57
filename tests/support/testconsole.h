#pragma once
// A console without a display, for driving screens in unit tests; its
// screen is read back with screentext.h.
#include <string>

#include "console/console.h"
#include "tests/support/screentext.h"

// The program's built-in console font (consolefont.h).
const Font& testFont();
// As at program start: Text mode, 25 rows.
Console makeTestConsole();
// As the title screen leaves it: Graphics, 43 rows, relative viewport
// (1, 1)-(639, 349), text window rows 1 to 43, foreground 15, cursor 1, 1.
Console makeGraphicsConsole();
// Queues keystrokes as the batch front end decodes these bytes.
void typeKeys(Console& console, const std::string& bytes);

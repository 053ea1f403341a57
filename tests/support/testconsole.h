#pragma once
// A console without a display, for driving screens in unit tests.
#include <string>

#include "console/console.h"

const Font& testFont();
// As at program start: Text mode, 25 rows.
Console makeTestConsole();
// As the title screen leaves it: Graphics, 43 rows, relative viewport
// (1, 1)-(639, 349), text window rows 1 to 43, foreground 15, cursor 1, 1.
Console makeGraphicsConsole();
// Queues keystrokes as the batch front end decodes these bytes.
void typeKeys(Console& console, const std::string& bytes);
// The code page 437 characters a row (from 1) shows, 80 of them; a cell
// whose pixels match no glyph in one colour on colour 0 reads as '?'.
std::string rowText(const Console& console, int row);
// Row text with trailing blanks removed.
std::string trimmedRow(const Console& console, int row);

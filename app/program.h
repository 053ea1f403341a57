#pragma once
#include <string>
struct Console;
struct SessionLog;

// The whole run: log, title, main menu until Q. Returns the exit status.
// Every road out closes the files and sets the display back; an exception
// other than the program's own stops passes through after that.
int runProgram(Console& console);
void showMainMenu(Console& console, std::string& menuKey);
void quitProgram(Console& console, SessionLog& log);

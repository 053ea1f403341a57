#pragma once
#include <string>
struct Console;
struct SessionLog;

// The whole run: log, title, main menu until Q. Returns the exit status.
int runProgram(Console& console);
void showMainMenu(Console& console, std::string& menuKey);
void quitProgram(Console& console, SessionLog& log);

#pragma once
struct Console;
struct SessionLog;

// The main menu's S: copies the log to a file the user names.
void saveSession(Console& console, SessionLog& log);

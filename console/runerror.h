#pragma once
// The two ways a run stops early: a failure (RunError) and Ctrl+Break
// (BreakStop). Both are thrown and caught once, at the top of the program.
#include <string>

struct RunError {
    int number = 0;
    std::string message;
};

// The failure with its standard message ("Illegal function call" for 5, ...).
RunError runError(int number);

// Thrown when Ctrl+Break (or the end of batch input) has been seen.
struct BreakStop {};

// Ctrl+Break arrives asynchronously (a signal, a key event); the flag is read
// by checkBreak before each step of the program.
void requestBreak();
bool breakRequested();
void clearBreakRequest();
// Throws BreakStop when Ctrl+Break has been requested.
void checkBreak();

#pragma once
// The two ways a run stops early: a failure (RunError) and Ctrl+Break
// (BreakStop). Both are thrown and caught once, at the top of the program.
#include <string>

// The failures the program names, by the number its report shows.
enum class ErrorNumber {
    IllegalFunctionCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    TypeMismatch = 13,
    FileNotFound = 53,
    DeviceIoError = 57,
    DiskFull = 61,
    BadFileName = 64,
    TooManyFiles = 67,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

struct RunError {
    int number = 0;
    std::string message;
    // For a failure of the system on a file, the file and the system's
    // reason ("nuctemp.dat: Permission denied"), which the message lacks.
    std::string detail;
};

// The failure with its standard message ("Illegal function call" for 5, ...).
RunError runError(ErrorNumber number);

// Thrown when Ctrl+Break (or the end of batch input) has been seen.
struct BreakStop {};

// Ctrl+Break arrives asynchronously (a signal, a key event); the flag is read
// by checkBreak before each step of the program.
void requestBreak();
bool breakRequested();
void clearBreakRequest();
// The run is to end at once, without the stop's "*Break*" and key wait: the
// window was closed, or a signal (SIGTERM, SIGHUP) asked the program to go.
// It stops the program through BreakStop like Ctrl+Break.
void requestEnd(int signalNumber);
bool endRequested();
int endSignal();  // the signal that asked, 0 for none
// Throws BreakStop when Ctrl+Break has been requested.
void checkBreak();
// A front end whose wait no signal interrupts (SDL's event wait) names the
// write end of a pipe it watches: each request above then writes a byte to
// it, from a signal handler too. -1 for none.
void setStopWakeDescriptor(int fd);

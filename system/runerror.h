#pragma once
// A run's failure (RunError), thrown and caught once, at the top of the
// program; the other way a run stops early, Ctrl+Break, is in stop.h.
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

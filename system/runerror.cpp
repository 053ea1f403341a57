/*
 * Builds the RunError for a number: the enumerator's value becomes the reported int, and a switch
 * supplies its text.
 */
#include "system/runerror.h"

namespace {
const char* messageFor(ErrorNumber number) {
    switch (number) {
    case ErrorNumber::IllegalFunctionCall: return "Illegal function call";
    case ErrorNumber::Overflow: return "Overflow";
    case ErrorNumber::OutOfMemory: return "Out of memory";
    case ErrorNumber::TypeMismatch: return "Type mismatch";
    case ErrorNumber::FileNotFound: return "File not found";
    case ErrorNumber::DeviceIoError: return "Device I/O error";
    case ErrorNumber::DiskFull: return "Disk full";
    case ErrorNumber::BadFileName: return "Bad file name";
    case ErrorNumber::TooManyFiles: return "Too many files";
    case ErrorNumber::PermissionDenied: return "Permission denied";
    case ErrorNumber::DiskNotReady: return "Disk not ready";
    case ErrorNumber::DiskMediaError: return "Disk-media error";
    case ErrorNumber::PathFileAccessError: return "Path/File access error";
    case ErrorNumber::PathNotFound: return "Path not found";
    }
    // Reached only by a value that matches no case above; without a default label, the compiler
    // can warn about an enumerator that has no text.
    return "Unprintable error";
}
}  // namespace

// The detail stays empty, for the caller to add: DiskFull gives 61, "Disk full" and "".
RunError runError(ErrorNumber number) { return RunError{static_cast<int>(number), messageFor(number), {}}; }

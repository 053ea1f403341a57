#pragma once
// The requests that stop a run early: Ctrl+Break (BreakStop, thrown and
// caught once, at the top of the program, as a failure is: runerror.h) and
// the end the window's close or a signal asks for.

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

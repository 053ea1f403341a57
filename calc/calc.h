#pragma once
// nuclivo calc: the screens' calculation from the command line.

// Runs `nuclivo calc` with its arguments (argv[0] is "calc"). Returns the
// exit status: 0, 1 when a row or file could not be processed, 2 for a
// usage error.
int runCalc(int argc, char** argv);

#pragma once
// Runs the real binary as `nuclivo calc ...` and keeps what it wrote.
#include <string>
#include <vector>

#include "calc/csv.h"
#include "tests/support/runbinary.h"

using CalcRun = ProcessRun;

// Runs `nuclivo calc <arguments>` in `directory`, standard input empty.
CalcRun runCalcBinary(const std::string& directory, const std::vector<std::string>& arguments);
// Runs the shell `script` in `directory`, the binary named by $NUCLIVO: for
// what the script sets up around the run (another standard output, a
// tracer, a namespace). Its output and errors are the script's.
CalcRun runCalcScript(const std::string& directory, const std::string& script);
// Whether the system lets a test run `command` (unshare -rm true, strace -V).
bool commandWorks(const std::string& command);

// The records of a CSV text.
std::vector<std::vector<std::string>> csvRecords(const std::string& text);

#pragma once
// Runs the real binary as `nuclivo calc ...` and keeps what it wrote.
#include <string>
#include <vector>

#include "calc/csv.h"
#include "tests/support/runbinary.h"

using CalcRun = ProcessRun;

// Runs `nuclivo calc <arguments>` in `directory`, standard input empty.
CalcRun runCalcBinary(const std::string& directory, const std::vector<std::string>& arguments);

// The records of a CSV text.
std::vector<std::vector<std::string>> csvRecords(const std::string& text);

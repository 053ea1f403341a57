#pragma once
// --snapshots DIR: NNNN.png and NNNN.txt of every new screen, wrapping the
// front end that shows it.
#include <memory>
#include <string>
#include <vector>

#include "console/display.h"

class CellTables;

std::unique_ptr<Display> withSnapshots(std::unique_ptr<Display> inner, const std::string& directory);
// 43 lines of 80 characters, UTF-8, read with tables of its own or with `tables`.
std::string frameText(const Console& console);
std::string frameText(const Console& console, CellTables& tables);

#pragma once
// --snapshots DIR: NNNN.png and NNNN.txt of every new screen, wrapping the
// front end that shows it.
#include <memory>
#include <string>
#include <vector>

#include "console/display.h"

std::unique_ptr<Display> withSnapshots(std::unique_ptr<Display> inner, const std::string& directory);
std::string frameText(const Console& console);  // 43 lines of 80 characters, UTF-8

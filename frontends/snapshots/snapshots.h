#pragma once
// --snapshots DIR: NNNN.png and NNNN.txt of every new screen, wrapping the
// front end that shows it.
#include <memory>
#include <string>
#include <vector>

#include "console/display.h"

std::unique_ptr<Display> withSnapshots(std::unique_ptr<Display> inner, const std::string& directory);
// The frame as a paletted PNG file, written as a save is (a temporary file
// renamed over `path` once whole); throws the file layer's RunError.
void writeFramePng(const Console& console, const std::string& path);
std::string frameText(const Console& console);  // 43 lines of 80 characters, UTF-8

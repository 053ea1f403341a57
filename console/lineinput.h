#pragma once
// Prompted line input: the prompt, "? ", a line editor, and the reading of
// the answer, asked again after "Redo from start" until it can be read.
#include <string>

struct Console;

float promptNumber(Console& console, const std::string& prompt);
std::string promptText(Console& console, const std::string& prompt);
// The line editor on a new line anchored at the cursor; returns at Enter.
std::string editLine(Console& console);

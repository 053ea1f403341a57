#pragma once
// The decay screens' usual step: one text written as a line of its own at a
// text position.
#include <string>

#include "console/console.h"

inline void printLineAt(Console& console, int row, int column, const std::string& text) {
    moveCursor(console, row, column);
    printList(console, Screen, {{text, PrintSeparator::EndOfLine}});
}

#pragma once
// The keystrokes the front end has handed over and the program has not yet
// read, oldest first.
#include <deque>

#include "console/keystroke.h"

struct KeyQueue {
    std::deque<Key> keys;
};

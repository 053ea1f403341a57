#pragma once
// The web front end: the surface on the page's canvas, the page's keys as PC
// keystrokes, the program's files kept in the browser's storage.
#include <memory>
#include <string>

#include "console/display.h"

// The front end of this page. The scratch log `scratchLogName` as the last
// session left it is offered on the page before the run overwrites it; every
// other file the program writes is a save, handed to the user as a download.
std::unique_ptr<Display> makeWebDisplay(const std::string& scratchLogName);
// The run is over: the page says so (with `failure`, when it failed) and
// offers a new session.
void showSessionEnded(const std::string& failure);

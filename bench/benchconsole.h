#pragma once
// The console as the program leaves it after its title screen.
#include "app/title.h"
#include "console/console.h"
#include "tests/support/testconsole.h"

inline Console titledConsole() {
    Console console = makeTestConsole();
    showTitle(console);
    return console;
}

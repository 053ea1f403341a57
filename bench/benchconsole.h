#pragma once
// The console as the program leaves it after its title screen.
#include "app/title.h"
#include "console/console.h"
#include "frontends/shared/psffont.h"

inline const Font& benchFont() {
    static const Font loaded = loadConsoleFont();
    return loaded;
}

inline Console titledConsole() {
    Console console;
    initConsole(console, &benchFont(), nullptr);
    showTitle(console);
    return console;
}

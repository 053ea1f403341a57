#include "app/title.h"
#include "console/console.h"
// placeholder until written: sets up the mode every later screen relies on
void showTitle(Console& console) {
    clearScreen(console);
    setTextSize(console, 80, 43);
    setScreenMode(console);
    setViewport(console, 1, 1, 639, 349, std::nullopt, std::nullopt, false);
    resetTextWindow(console);
}
void drawEmblem(Console&) {}

#include "app/title.h"

#include "console/console.h"

namespace {

constexpr int CentreX = 320, CentreY = 175;  // relative to the viewport corner (1, 1)
constexpr float BladeRadius = 150;
constexpr float HubRadius = 30;
constexpr int Yellow = 14;
constexpr int Black = 0;

}  // namespace

void drawEmblem(Console& console) {
    // Three pie slices of 60 degrees; -0.0001 rather than 0 so that the
    // first edge is closed by a radius line too.
    drawArc(console, CentreX, CentreY, BladeRadius, Yellow, -0.0001f, -1.047f);
    drawArc(console, CentreX, CentreY, BladeRadius, Yellow, -2.096f, -3.14f);
    drawArc(console, CentreX, CentreY, BladeRadius, Yellow, -4.188f, -5.235f);
    floodFill(console, 310, 165, Yellow);
    floodFill(console, 330, 165, Yellow);
    floodFill(console, 320, 185, Yellow);
    // The six radius lines meet at the centre in yellow; filling from there
    // up to the black outline and the black gaps leaves a black hub.
    drawArc(console, CentreX, CentreY, HubRadius, Black);
    floodFill(console, CentreX, CentreY, Black);
}

void showEmblem(Console& console) {
    clearScreen(console);
    setTextSize(console, 80, 43);
    setScreenMode(console);
    setViewport(console, 1, 1, 639, 349, std::nullopt, std::nullopt, false);
    resetTextWindow(console);
    drawEmblem(console);
}

void showTitle(Console& console) {
    showEmblem(console);
    printLineAt(console, 24, 29, "   NUCLIVO Version 1.0   ");
}

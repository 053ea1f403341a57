/*
 * Shows the current frame, sleeps, then counts the steps with a break check before each.
 */
#include "console/pause.h"

#include "console/console.h"
#include "console/display.h"
#include "system/stop.h"

void busyPause(Console& console, int count, double milliseconds) {
    presentFrame(console);
    sleepFor(console, milliseconds);
    // A count of 0 or less runs no step and checks no break.
    for (volatile float counter = 1; counter <= static_cast<float>(count);) {
        checkBreak();
        counter = counter + 1;
    }
}

void pauseIterations(Console& console, int count) {
    const double iterationMs = console.display ? console.display->pauseIterationMs() : 0;
    busyPause(console, count, count * iterationMs);
}

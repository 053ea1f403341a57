#pragma once
// The pieces of drawArc that can be checked on their own.
#include "console/console.h"

// The place of an angle's end on the circle walk of radius r whose eighth
// spans e positions: 0 to the right, 2e straight up, 8e at the full turn.
// Only the absolute value of the angle counts.
int arcPosition(float angle, int r, int e);

// The straight line of the radius lines, in absolute pixels, each pixel
// clipped to the viewport. Its k-th pixel lies floor(k * minor / major + 3/4)
// off the major axis, so it is the same line whichever end comes first.
void drawLine(Console& console, int x1, int y1, int x2, int y2, int colour);

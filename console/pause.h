#pragma once
// The program's busy pauses: a fixed number of empty counting steps, which
// read no clock and no key (keys typed meanwhile stay queued).
struct Console;

// A pause of `count` steps; in the interactive front ends it lasts as long
// as that many steps took on the machine the program was made for.
void pauseIterations(Console& console, int count);
// A pause of `count` steps that lasts `milliseconds` in the interactive
// front ends, whatever the count.
void busyPause(Console& console, int count, double milliseconds);

#pragma once
struct Console;

// The isotope table; leaves halfLifeDays unchanged on Q.
void selectHalfLife(Console& console, float& halfLifeDays);
void askUserDefinedHalfLife(Console& console, float& halfLifeDays);

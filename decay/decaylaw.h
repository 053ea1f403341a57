#pragma once
// The decay law in single precision: every step computed in extended
// precision from stored single values and rounded to single when stored.

// False when a step's result lies beyond the single-precision range; then
// remainingActivity is not written. startingActivity must be positive.
bool applyDecayLaw(float halfLifeDays, float decayDays, float startingActivity, float& remainingActivity);

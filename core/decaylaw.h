#pragma once
// The decay law in single precision: every step computed in extended
// precision from stored single values and rounded to single when stored.
#include <optional>

#include "core/decayrecord.h"

// False when a step's result lies beyond the single-precision range; then
// remainingActivity is not written. startingActivity must be positive.
bool applyDecayLaw(float halfLifeDays, float decayDays, float startingActivity, float& remainingActivity);

// The given record with its remaining activity by the decay law. None when a
// step of the law leaves the single range (as a starting activity or a
// half-life of 0 makes it); the result screen then says "Overflow" and
// nothing is logged.
std::optional<DecayRecord> decayResult(DecayRecord calculation);

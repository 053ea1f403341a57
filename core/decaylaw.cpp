#include "core/decaylaw.h"

#include <cmath>  // logl, expl, std::isfinite

namespace {
// 0.301 rather than log10(2) = 0.30103: the results depend on this constant.
constexpr float Log10OfTwo = 0.301f;
constexpr float Ten = 10.0f;

// Rounds one step's extended result to single precision; a result past the
// single range becomes infinite, which ends the calculation.
bool store(long double result, float& stored) {
    stored = static_cast<float>(result);
    return std::isfinite(stored);
}
}  // namespace

bool applyDecayLaw(float halfLifeDays, float decayDays, float startingActivity, float& remainingActivity) {
    float decayExponent = 0, log10Start = 0, log10Remaining = 0, lnRemaining = 0, remaining = 0;
    const long double days = decayDays, halfLife = halfLifeDays;
    if (!store(days * Log10OfTwo / halfLife, decayExponent)) return false;
    if (!store(logl(startingActivity) / logl(Ten), log10Start)) return false;
    if (!store(static_cast<long double>(log10Start) - decayExponent, log10Remaining)) return false;
    if (!store(logl(Ten) * log10Remaining, lnRemaining)) return false;
    if (!store(expl(lnRemaining), remaining)) return false;
    remainingActivity = remaining;
    return true;
}

std::optional<DecayRecord> decayResult(DecayRecord calculation) {
    if (!applyDecayLaw(calculation.halfLifeDays, calculation.decayDays, calculation.startingActivity,
                       calculation.remainingActivity))
        return std::nullopt;
    return calculation;
}

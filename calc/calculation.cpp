#include "calc/calculation.h"

#include <cmath>

#include "console/format.h"
#include "decay/halflife.h"

const char* const NoResult = "no result: a step of the decay law leaves the single-precision range";

Reading readNumberText(const std::string& text) {
    const NumberAnswer answer = readNumberAnswer(text);
    if (answer.refusal != NumberRefusal::None)
        return {0, "'" + text + "' cannot be read: " + refusalMessage(answer.refusal)};
    return {answer.value, {}};
}

Reading readActivityText(const std::string& text) {
    Reading reading = readNumberText(text);
    if (reading.problem.empty() && reading.value < 0)
        reading.problem = "'" + text + "': an activity cannot be negative";
    return reading;
}

Reading readIsotopeText(const std::string& text) {
    if (const auto halfLife = isotopeHalfLife(text)) return {*halfLife, {}};
    return {0, "'" + text + "' is no isotope: H, P, S, C, I or 3-H, 32-P, 35-S, 51-Cr, 125-I"};
}

std::vector<float> tableDays(float periodDays, float stepDays) {
    const long double period = std::fabs(static_cast<long double>(periodDays));
    if (period / stepDays >= MaxTableRows) return {};
    std::vector<float> days;
    for (long double row = 0;; ++row) {
        const float day = static_cast<float>(row * stepDays);
        if (day >= period) break;
        days.push_back(periodDays < 0 ? 0 - day : day);  // 0 - 0 is 0, not -0
    }
    days.push_back(periodDays);
    return days;
}

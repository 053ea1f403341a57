#include "calc/calculation.h"

#include <cmath>

#include "core/decaylaw.h"
#include "core/isotopes.h"
#include "core/numbertext.h"

const char* const NoResult = "no result: the decay law leaves the single-precision range (overflow)";

std::string echoed(std::string_view text) {
    if (text.size() <= MaxQuotedLength) return "'" + std::string(text) + "'";
    std::size_t cut = MaxQuotedLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    return "'" + std::string(text.substr(0, cut)) + "...'";
}

Reading readNumberText(const std::string& text) {
    const NumberAnswer answer = readNumberAnswer(text);
    if (answer.refusal == NumberRefusal::RedoFromStart) return {0, echoed(text) + " is not a number"};
    if (answer.refusal != NumberRefusal::None)
        return {0, echoed(text) + " cannot be read: " + refusalMessage(answer.refusal)};
    return {answer.value, {}};
}

Reading readActivityText(const std::string& text) {
    Reading reading = readNumberText(text);
    if (reading.problem.empty() && reading.value < 0)
        reading.problem = echoed(text) + ": an activity cannot be negative";
    return reading;
}

Reading readIsotopeText(const std::string& text) {
    if (const auto halfLife = isotopeHalfLife(text)) return {*halfLife, {}};
    return {0, echoed(text) + " is no isotope: H, P, S, C, I or 3-H, 32-P, 35-S, 51-Cr, 125-I"};
}

std::optional<DecayRecord> calculateDecay(const DecayRecord& calculation, std::string& problem) {
    // Either makes a step of the law leave the single range; the reason is the input's.
    if (calculation.halfLifeDays == 0) {
        problem = "no result: the half-life is 0";
        return std::nullopt;
    }
    if (calculation.startingActivity == 0) {
        problem = "no result: the activity is 0";
        return std::nullopt;
    }
    std::optional<DecayRecord> result = decayResult(calculation);
    if (!result) problem = NoResult;
    return result;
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

#include "calc/calculation.h"

#include <charconv>
#include <cmath>

#include "calc/nuclides.h"
#include "calc/units.h"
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

const char* lawName(Law law) { return law == Law::Exact ? "exact" : "screens"; }

std::optional<Law> readLaw(const std::string& text) {
    if (text == "exact") return Law::Exact;
    if (text == "screens") return Law::Screens;
    return std::nullopt;
}

Reading readLawNumber(const std::string& text, Law law) {
    if (law == Law::Screens) return readNumberText(text);
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    double value = 0;
    if (first != std::string::npos) {
        const char* const end = text.data() + last + 1;
        const auto [at, error] = std::from_chars(text.data() + first, end, value);
        if (error == std::errc::result_out_of_range) return {0, echoed(text) + " cannot be read: Overflow"};
        if (error == std::errc() && at == end) return {value, {}};
    }
    return {0, echoed(text) + " is not a number"};
}

Reading readLawActivity(const std::string& text, Law law) {
    Reading reading = readLawNumber(text, law);
    if (reading.problem.empty() && reading.value < 0)
        reading.problem = echoed(text) + ": an activity cannot be negative";
    return reading;
}

IsotopeReading readIsotopeText(const NuclideTable& table, const std::string& text) {
    // A letter alone is a key of the screens' table; a name is always the nuclide's.
    // The key's single value as its decimal, so that the exact law takes 14.3 for 14.3.
    if (text.size() == 1)
        if (const auto halfLife = isotopeHalfLife(text))
            return {readLawNumber(screenNumber(*halfLife), Law::Exact).value, Law::Screens, {}};
    if (const Nuclide* nuclide = table.find(text)) return {halfLifeDays(*nuclide), Law::Exact, {}};
    return {0, Law::Exact,
            echoed(text) + " is no isotope: H, P, S, C, I or a nuclide of the table (nuclivo calc --list-nuclides)"};
}

Reading readHalfLifeText(const std::string& text, Law law) {
    const TypedHalfLife typed = readHalfLife(text);
    if (law == Law::Screens && (typed.bare || !typed.problem.empty())) return readNumberText(text);
    return {typed.days, typed.problem};
}

std::optional<ReleaseRule> readReleaseRule(const std::string& until, const std::string& hold, std::string& problem) {
    if (!hold.empty()) {
        const Reading count = readLawNumber(hold, Law::Exact);
        problem = !count.problem.empty() ? "--hold: " + count.problem
                  : count.value > 0      ? ""
                                         : "--hold: the number of half-lives must be above 0";
        return ReleaseRule{true, count.value};
    }
    if (until.empty()) return std::nullopt;
    const std::size_t unitAt = until.find_last_of("0123456789.") + 1;  // 0 when there is no digit
    const Reading level = readLawNumber(until.substr(0, unitAt), Law::Exact);
    std::string unit(until.substr(unitAt));
    unit.erase(0, unit.find_first_not_of(' '));
    problem = !level.problem.empty() ? "--until: " + echoed(until) + " is not a number with an optional unit"
              : level.value > 0      ? ""
                                     : "--until: the level must be above 0";
    return ReleaseRule{false, level.value, unit};
}

namespace {

// The date whole `days` after a Gregorian start; "" for an MMDDYY one or none,
// which the screens' calendar would have to count.
std::string gregorianDateAfter(const std::optional<CalcDate>& start, double days) {
    if (!start || start->form != DateForm::Iso) return {};
    CalcDate date = *start;
    date.iso += std::chrono::days{static_cast<long>(days)};
    return dateText(date);
}

// The days from the start to the release by its rule; "" or the problem.
std::string release(Decay& decay) {
    const ReleaseRule& rule = *decay.release;
    double level = rule.value;
    if (!rule.halfLives && !rule.unit.empty() && rule.unit != decay.unit) {
        const std::optional<double> from = becquerelsPer(rule.unit), to = becquerelsPer(decay.unit);
        if (!from || !to)
            return "--until: " + echoed(from ? decay.unit : rule.unit) + " is no activity unit calc knows";
        level *= *from / *to;
    }
    decay.releaseDays = decay.halfLifeDays * (rule.halfLives ? rule.value : std::log2(decay.activity / level));
    decay.releaseDate = gregorianDateAfter(decay.start, std::ceil(decay.releaseDays));
    return {};
}

}  // namespace

DecayRecord screensRecord(const Decay& decay) {
    return {.halfLifeDays = static_cast<float>(decay.halfLifeDays),
            .decayDays = static_cast<float>(decay.decayDays),
            .startingActivity = static_cast<float>(decay.activity),
            .unitsText = decay.unit,
            .remainingActivity = static_cast<float>(decay.remaining)};
}

std::optional<Decay> calculate(const Decay& inputs, std::string& problem) {
    // Either makes a step of the screens' law leave the single range; the reason is the input's.
    if (inputs.halfLifeDays == 0) {
        problem = "no result: the half-life is 0";
        return std::nullopt;
    }
    if (inputs.law == Law::Screens && static_cast<float>(inputs.activity) == 0) {
        problem = "no result: the activity is 0";
        return std::nullopt;
    }
    Decay result = inputs;
    if (inputs.law == Law::Screens) {
        const std::optional<DecayRecord> screens = decayResult(screensRecord(inputs));
        if (screens) result.remaining = screens->remainingActivity;
        if (!screens) problem = NoResult;
    } else {
        result.remaining = inputs.activity * std::exp2(-inputs.decayDays / inputs.halfLifeDays);
        if (!std::isfinite(result.remaining))
            problem = "no result: the decay law leaves the double-precision range (overflow)";
    }
    if (!problem.empty()) return std::nullopt;
    if (!inputs.toUnit.empty()) {
        const std::optional<double> from = becquerelsPer(inputs.unit), to = becquerelsPer(inputs.toUnit);
        if (!from || !to) {
            problem = "--to-unit: " + echoed(from ? inputs.toUnit : inputs.unit) + " is no activity unit calc knows";
            return std::nullopt;
        }
        result.converted = result.remaining * (*from / *to);
    }
    if (result.dated) result.date = gregorianDateAfter(result.start, std::floor(result.decayDays));
    if (result.release) problem = release(result);
    if (!problem.empty()) return std::nullopt;
    return result;
}

bool tableFits(double periodDays, double stepDays) {
    return std::fabs(static_cast<long double>(periodDays)) / stepDays < MaxTableRows;
}

void forEachTableDay(double periodDays, double stepDays, Law law, const std::function<void(double)>& row) {
    const long double period = std::fabs(static_cast<long double>(periodDays));
    for (long double count = 0;; ++count) {
        const double day =
            law == Law::Screens ? static_cast<float>(count * stepDays) : static_cast<double>(count * stepDays);
        if (day >= period) break;
        row(periodDays < 0 ? 0 - day : day);  // 0 - 0 is 0, not -0
    }
    row(periodDays);
}

/*
 * Reads the typed numbers, half-lives and release rules, works out one decay calculation and walks
 * the days of a table. The readers hand back a value together with a problem text, and the value
 * counts only while that text is empty. The law runs through all of it: it picks the number
 * reader, the decay formula and the rounding of table days. What the readers give goes into a
 * Decay record, which calculate fills in place, taking the conversion and the release after the
 * remaining activity.
 */
#include "calc/calculation.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "calc/csv.h"
#include "calc/nuclides.h"
#include "calc/units.h"
#include "core/decaylaw.h"
#include "core/isotopes.h"
#include "core/numbertext.h"

const char* const NoResult = "no result: the decay law leaves the single-precision range (overflow)";

std::string echoed(std::string_view text) {
    if (text.size() <= MaxQuotedLength) return "'" + std::string(text) + "'";
    // text[cut] is the first byte left out. With a two-byte character at bytes 39 and 40 the cut
    // moves from 40 to 39, so the character is dropped whole.
    std::size_t cut = MaxQuotedLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    return "'" + std::string(text.substr(0, cut)) + "...'";
}

Reading readNumberText(std::string_view text) {
    const NumberAnswer answer = readNumberAnswer(std::string(text));
    if (answer.refusal == NumberRefusal::RedoFromStart) return {0, echoed(text) + " is not a number"};
    if (answer.refusal != NumberRefusal::None)
        return {0, echoed(text) + " cannot be read: " + refusalMessage(answer.refusal)};
    return {answer.value, {}};
}

std::optional<Law> readLaw(const std::string& text) {
    if (text == "exact") return Law::Exact;
    if (text == "screens") return Law::Screens;
    return std::nullopt;
}

namespace {

// The double nearest a plain decimal, [-]digits[.digits][(e|E)[+|-]digits],
// when its digits make a whole number of at most 2^53 and its power of ten
// is within 10^22 either way: both are exact doubles then, so one
// multiplication or division rounds their exact product once, as
// from_chars does (Clinger's fast road). None for any other text, which is
// left to from_chars. LawNumbers.PlainDecimalsReadAsFromCharsReadsThem holds
// the two together.
std::optional<double> quickDecimal(std::string_view text) {
    // Indexed by the power itself, so its 23 entries and the limit of 22 tested below must change
    // together.
    static constexpr std::array<double, 23> Powers{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* at = text.data();
    const char* const end = at + text.size();
    const auto digitHere = [&at, end] { return at < end && *at >= '0' && *at <= '9'; };
    const bool negative = at < end && *at == '-';
    // Only a minus is passed over; a leading plus fails the digit test and goes to from_chars,
    // which refuses it as well.
    at += negative;
    std::uint64_t digits = 0;
    int significant = 0, power = 0;
    // The digits from `at` on into `digits`; how many were read.
    const auto readDigits = [&] {
        const char* const first = at;
        for (; digitHere(); ++at) {
            digits = digits * 10 + static_cast<unsigned>(*at - '0');
            // Leading zeros do not count: 0.0025 gives digits 25, significant 2 and power -4.
            significant += digits > 0;  // past 19 the digits wrap, but past 16 they are too many anyway
        }
        return static_cast<int>(at - first);
    };
    // A text such as .5, or 5. below, gives none here although it is a number; from_chars reads
    // both.
    if (readDigits() == 0) return std::nullopt;
    if (at < end && *at == '.') {
        ++at;
        const int fraction = readDigits();
        if (fraction == 0) return std::nullopt;
        power = -fraction;
    }
    // The count has to be tested too, since a wrapped value could look small. 2^53 has 16 digits,
    // so no number the fast road could take is lost by it.
    if (significant > 16 || digits > std::uint64_t{1} << 53) return std::nullopt;
    if (at < end && (*at == 'e' || *at == 'E')) {
        ++at;
        const bool below = at < end && *at == '-';
        at += at < end && (*at == '-' || *at == '+');
        const char* const first = at;
        int exponent = 0;
        // Three digits at most keep the int from overflowing; a fourth stays unread and fails the
        // end test below.
        for (; digitHere() && at - first < 3; ++at) exponent = exponent * 10 + (*at - '0');
        if (at == first) return std::nullopt;
        power += below ? -exponent : exponent;
    }
    // The limit is on the exponent less the fraction's digits: 1.5e23 passes as 15 times 10^22.
    if (at != end || power < -22 || power > 22) return std::nullopt;
    const auto magnitude = static_cast<double>(digits);
    // A negative power divides because 10^-n is not an exact double, while 10^n is: 1.5e-3 becomes
    // 15 / 10^4.
    const double value = power < 0 ? magnitude / Powers[static_cast<std::size_t>(-power)]
                                   : magnitude * Powers[static_cast<std::size_t>(power)];
    return negative ? -value : value;
}

}  // namespace

Reading readLawNumber(std::string_view text, Law law) {
    if (law == Law::Screens) return readNumberText(text);
    const std::string_view number = trimmed(text);
    if (const std::optional<double> quick = quickDecimal(number)) return {*quick, {}};
    double value = 0;
    if (!number.empty()) {
        const char* const end = number.data() + number.size();
        const auto [at, error] = std::from_chars(number.data(), end, value);
        if (error == std::errc::result_out_of_range) return {0, echoed(text) + " cannot be read: Overflow"};
        // The whole text must be used up, so 12abc is refused though from_chars reads its 12.
        if (error == std::errc() && at == end) return {value, {}};
    }
    return {0, echoed(text) + " is not a number"};
}

Reading readLawActivity(std::string_view text, Law law) {
    Reading reading = readLawNumber(text, law);
    // The value stays in the reading beside the problem, so a caller must look at the problem
    // first.
    if (reading.problem.empty() && reading.value < 0)
        reading.problem = echoed(text) + ": an activity cannot be negative";
    return reading;
}

IsotopeReading readIsotopeText(const NuclideTable& table, std::string_view text) {
    // A letter alone is a key of the screens' table; a name is always the nuclide's.
    // The key's single value as its decimal, so that the exact law takes 14.3 for 14.3.
    if (text.size() == 1)
        if (const auto halfLife = isotopeHalfLife(text))
            return {readLawNumber(screenNumber(*halfLife), Law::Exact).value, Law::Screens, {}};
    if (const Nuclide* nuclide = table.find(text)) return {halfLifeDays(*nuclide), Law::Exact, {}};
    return {0, Law::Exact,
            echoed(text) + " is no isotope: H, P, S, C, I or a nuclide of the table (nuclivo calc --list-nuclides)"};
}

Reading readHalfLifeText(std::string_view text, Law law) {
    const TypedHalfLife typed = readHalfLife(text);
    // A text readHalfLife refuses may still be one the prompt takes, so its problem is dropped and
    // the prompt's answer stands.
    if (law == Law::Screens && (typed.bare || !typed.problem.empty())) return readNumberText(text);
    return {typed.days, typed.problem};
}

// A hold wins over a level when both are given. A rule comes back even when its number is bad, so
// the problem decides; with neither text the problem is left untouched.
std::optional<ReleaseRule> readReleaseRule(const std::string& until, const std::string& hold, std::string& problem) {
    if (!hold.empty()) {
        const Reading count = readLawNumber(hold, Law::Exact);
        problem = !count.problem.empty() ? "--hold: " + count.problem
                  : count.value > 0      ? ""
                                         : "--hold: the number of half-lives must be above 0";
        return ReleaseRule{true, count.value};
    }
    if (until.empty()) return std::nullopt;
    // Splits after the last digit or point: 3.7MBq gives 3.7 and MBq. Without a digit, npos + 1
    // wraps to 0, the number is empty and is refused.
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
    // Equal units need no conversion, so a unit becquerelsPer does not know still works when the
    // level has the same one or none.
    if (!rule.halfLives && !rule.unit.empty() && rule.unit != decay.unit) {
        const std::optional<double> from = becquerelsPer(rule.unit), to = becquerelsPer(decay.unit);
        if (!from || !to)
            return "--until: " + echoed(from ? decay.unit : rule.unit) + " is no activity unit calc knows";
        // Brings the level into the activity's unit: 2 in a unit a thousand times larger becomes
        // 2000.
        level *= *from / *to;
    }
    // From 100 down to 25 is log2(4) = 2 half-lives. A level above the activity gives negative
    // days, a release before the start.
    decay.releaseDays = decay.halfLifeDays * (rule.halfLives ? rule.value : std::log2(decay.activity / level));
    // Rounded up, so that the level is reached by that date: 16.2 days give the 17th day after the
    // start.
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

// The problem must be empty on entry: it is not cleared here, and text left in it counts as a
// failure.
bool calculate(Decay& decay, std::string& problem) {
    // Either makes a step of the screens' law leave the single range; the reason is the input's.
    if (decay.halfLifeDays == 0) {
        problem = "no result: the half-life is 0";
        return false;
    }
    // Tested after rounding to single, so 1e-50 counts as 0 here; the exact law takes an activity
    // of 0.
    if (decay.law == Law::Screens && static_cast<float>(decay.activity) == 0) {
        problem = "no result: the activity is 0";
        return false;
    }
    if (decay.law == Law::Screens) {
        float remaining = 0;
        if (!applyDecayLaw(static_cast<float>(decay.halfLifeDays), static_cast<float>(decay.decayDays),
                           static_cast<float>(decay.activity), remaining))
            problem = NoResult;
        decay.remaining = remaining;
    } else {
        // With a half-life of 14 days, 100 after 28 days gives 100 * 2^-2 = 25. Negative days make
        // the activity grow, which can pass the double range.
        decay.remaining = decay.activity * std::exp2(-decay.decayDays / decay.halfLifeDays);
        if (!std::isfinite(decay.remaining))
            problem = "no result: the decay law leaves the double-precision range (overflow)";
    }
    if (!problem.empty()) return false;
    if (!decay.toUnit.empty()) {
        const std::optional<double> from = becquerelsPer(decay.unit), to = becquerelsPer(decay.toUnit);
        if (!from || !to) {
            problem = "--to-unit: " + echoed(from ? decay.toUnit : decay.unit) + " is no activity unit calc knows";
            return false;
        }
        decay.converted = decay.remaining * (*from / *to);
    }
    // Rounded down, unlike the release date: day 2.7 still falls on the second day after the
    // start.
    if (decay.dated) decay.date = gregorianDateAfter(decay.start, std::floor(decay.decayDays));
    if (decay.release) problem = release(decay);
    return problem.empty();
}

bool tableFits(double periodDays, double stepDays) {
    // The period's sign only gives the direction, so its size is compared. forEachTableDay has no
    // row limit of its own.
    return std::fabs(static_cast<long double>(periodDays)) / stepDays < MaxTableRows;
}

// The step must be above 0, or the walk never reaches the period. A period of 10 by 3 gives 0, 3,
// 6, 9, 10; a period of 0 gives one row.
void forEachTableDay(double periodDays, double stepDays, Law law, const std::function<void(double)>& row) {
    const long double period = std::fabs(static_cast<long double>(periodDays));
    for (long double count = 0;; ++count) {
        // Each day is multiplied out from the count, not added to the last, so rounding errors do
        // not pile up.
        const double day =
            law == Law::Screens ? static_cast<float>(count * stepDays) : static_cast<double>(count * stepDays);
        // Compared after rounding, so a day that rounds to the period is not given twice: 10 by 5
        // gives 0, 5 and then the period.
        if (day >= period) break;
        row(periodDays < 0 ? 0 - day : day);  // 0 - 0 is 0, not -0
    }
    row(periodDays);
}

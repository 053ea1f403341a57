#pragma once
// The values of nuclivo calc as the screens take them: numbers by the number
// prompt's rules, half-lives by the isotope keys, and the days of a table.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/dates.h"
#include "core/decayrecord.h"

// A value read from a text, or what is wrong with the text.
struct Reading {
    double value = 0;
    std::string problem;  // "" when read
};

// The longest input a message echoes whole.
constexpr std::size_t MaxQuotedLength = 40;
// An input as a message echoes it: in quotes, cut after MaxQuotedLength
// bytes with "...".
std::string echoed(std::string_view text);

// A number as the number prompt reads the line; the problem says what
// the prompt refuses.
Reading readNumberText(std::string_view text);

// The two decay laws: the screens' single-precision steps, bit for bit, and
// A = A0 2^(-t/T) in double precision, which gives A0 at day 0 and A0/2 at
// one half-life.
enum class Law { Exact, Screens };
constexpr std::string_view lawName(Law law) { return law == Law::Exact ? "exact" : "screens"; }
// "exact" or "screens"; none for another text.
std::optional<Law> readLaw(const std::string& text);

// A number under a law: as the number prompt reads it for the screens', a
// decimal in double precision for the exact one.
Reading readLawNumber(std::string_view text, Law law);
// A starting activity under a law: a number, and not negative.
Reading readLawActivity(std::string_view text, Law law);

// The half-life of an isotope's key or nuclide's name, and the law it
// calls for: the screens' for their keys H, P, S, C, I (the screens'
// half-lives), the exact one for a nuclide of the table.
struct IsotopeReading {
    double halfLifeDays = 0;
    Law law = Law::Exact;
    std::string problem;  // "" when read
};
class NuclideTable;
// A typed half-life under a law: with a unit as readHalfLife reads it, and
// otherwise a number as readLawNumber reads it (the number prompt's forms,
// &H10 or 2.5D-3, under the screens' law).
Reading readHalfLifeText(std::string_view text, Law law);
IsotopeReading readIsotopeText(const NuclideTable& table, std::string_view text);

// One calculation under either law; under the screens' law every number is
// a single value.
// When an activity may be released: once down to a level (--until), or
// after a number of half-lives (--hold, the decay-in-storage rule).
struct ReleaseRule {
    bool halfLives = false;  // value is a number of half-lives, not a level
    double value = 0;
    std::string unit{};  // the level's, "" for the activity's own
};
// The rule of --until LEVEL ("0.1", "3.7MBq") or --hold N; none for
// neither, and a problem for a text that cannot be read.
std::optional<ReleaseRule> readReleaseRule(const std::string& until, const std::string& hold, std::string& problem);

struct Decay {
    Law law = Law::Exact;
    double halfLifeDays = 0, decayDays = 0, activity = 0, remaining = 0;
    std::string unit{};
    std::string toUnit{};  // "" unless converted
    double converted = 0;  // the remaining activity in toUnit
    std::optional<ReleaseRule> release{};
    std::optional<CalcDate> start{};  // of the period, for the release date
    bool dated = false;               // a date column: the start's date plus the whole days
    std::string date{};               // "" without a Gregorian start
    double releaseDays = 0;           // from the start, with a release rule
    std::string releaseDate{};        // "" without a Gregorian start
};
// The screens' record of a calculation, its numbers rounded to single.
DecayRecord screensRecord(const Decay& decay);
// The calculation of the inputs in `decay` (law, half-life, days, activity,
// unit and toUnit), its results written into it, with its release when it
// has a rule; false with the problem: a half-life of 0, a unit that cannot
// be converted, a result beyond the law's range, and under the screens' law
// an activity of 0. The release days are T log2(A0 / level) or N T, in
// double precision under either law; the release date is the first whole
// day at or after them. The results are never read as inputs, so a record
// may be calculated again for another day.
bool calculate(Decay& decay, std::string& problem);

// The longest unit: the longest line the prompt takes.
constexpr std::size_t MaxUnitLength = 255;
// The most rows a table may have.
constexpr std::size_t MaxTableRows = 1000000;

// Whether a table of the period by the step (above 0) has at most
// MaxTableRows rows.
bool tableFits(double periodDays, double stepDays);
// Calls `row` with the days of a table, one at a time: 0, step, 2 step, ...
// toward the period (each the product rounded to the law's precision), then
// the period itself.
void forEachTableDay(double periodDays, double stepDays, Law law, const std::function<void(double)>& row);

// Why a calculation has no result when its inputs allow one: a step of the
// law beyond its range, where the screen says Overflow.
extern const char* const NoResult;

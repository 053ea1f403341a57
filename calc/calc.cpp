/*
 * Turns the arguments of nuclivo calc into one of three jobs: a single calculation with an
 * optional table and plot, a CSV inventory decayed to a date, or a listing of the nuclide table.
 * runCalc declares the options, runParsed parses them into Options and picks runOne, runInventory
 * or listNuclides. The helpers in between turn option texts into values and throw UsageError for a
 * bad command line or CalcFailure for a request without a result, which runParsed maps to exit
 * status 2 and 1. Results go to one stream over standard output, and finishOutput flushes and
 * closes that last, so that a failed write still changes the exit status.
 */
#include "calc/calc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/csv.h"
#include "calc/dates.h"
#include "calc/inventory.h"
#include "calc/nuclides.h"
#include "calc/output.h"
#include "calc/plot/plot.h"
#include "calc/units.h"
#include "core/numbertext.h"
#include "system/runerror.h"

#include <CLI/CLI.hpp>

namespace {

const char* const Usage =
    "Usage: nuclivo calc (--isotope NAME | --half-life T) --activity A [--unit TEXT]\n"
    "                    (--days D | --from DATE [--to DATE]) [--every STEP] [--until LEVEL | --hold [N]]\n"
    "                    [--law exact|screens] [--to-unit UNIT] [--format text|csv|json] [--plot FILE.png]\n"
    "       nuclivo calc --inventory FILE.csv|- [--on DATE] [--law exact|screens] [--to-unit UNIT]\n"
    "                    [--until LEVEL | --hold [N]] [--summary [FILE]] [--format csv|json]\n"
    "       nuclivo calc --list-nuclides\n";
// Follows the message only where the command line itself is at fault (status 2); a calculation
// that fails (status 1) is reported without it.
const char* const TryHelp = "Try 'nuclivo calc --help' for more information.\n";

// A command line that asks for no calculation, or one that cannot be made.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A calculation that was asked for and has no result.
struct CalcFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Help shows the usage above instead of CLI11's one-line summary.
class UsageFormatter : public CLI::Formatter {
public:
    // Replaces the usage block alone: CLI11's base formatter still lists the options under it,
    // from the descriptions given in runCalc.
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string(Usage) +
               "A nuclide is named as labs write it (P-32, 32P, Phosphorus-32, 99mTc); H, P, S, C, I are the\n"
               "screens' keys with the screens' half-lives. A half-life may carry its unit (8.02d, 6.0067h,\n"
               "109.77min, 12.32y; a bare number is days). The law is exact (double precision) for a nuclide or\n"
               "a typed half-life and the screens' for their keys. DATE is MMDDYY, counted by the screen's\n"
               "calendar, or YYYY-MM-DD, counted by the Gregorian calendar.\n";
    }
};

// The option values as typed, still text, because how a number is read depends on the law, which
// is known only after parsing. An empty string means the option was not given; where that differs
// from given without a value (--hold, --summary), the code asks CLI11 for the option's count
// instead.
struct Options {
    std::string isotope, halfLife, activity, unit, days, from, to, every, format, plot, inventory, on, law, toUnit,
        until, hold, summary;
    // One entry for each --nuclides, in the order given; nuclideTable reads them in that order.
    std::vector<std::string> nuclides;
    bool listNuclides = false;
};

// Gives the value of a reading, or turns its problem into a UsageError that starts with the
// option's name. An empty problem is what marks a good reading, so the value is not looked at
// before that test.
double readOption(const std::string& option, const Reading& reading) {
    if (!reading.problem.empty()) throw UsageError(option + ": " + reading.problem);
    return reading.value;
}

// The date keeps the form it was typed in, which periodDays needs in order to refuse a mix of the
// two calendars.
CalcDate readDateOption(const std::string& option, const std::string& text) {
    const std::optional<CalcDate> date = readDate(text);
    if (!date) throw UsageError(option + ": " + echoed(text) + " is no date (" + DateForms + ")");
    return *date;
}

// Any other name, the empty one of a missing --format included, gives Text. The IsMember check in
// runCalc has already refused unknown names, and runInventory puts csv in place of an empty one
// before it calls this.
OutputFormat outputFormat(const std::string& name) {
    if (name == "csv") return OutputFormat::Csv;
    if (name == "json") return OutputFormat::Json;
    return OutputFormat::Text;
}

// Empty when --law was not given, so that each caller can apply its own default: the isotope's law
// or the exact one in halfLifeAndLaw, while runInventory passes the empty value on.
std::optional<Law> lawOption(const Options& options) {
    return options.law.empty() ? std::nullopt : readLaw(options.law);
}

// The table in force: the built-in one, the site files that exist, then --nuclides.
NuclideTable nuclideTable(const Options& options) {
    NuclideTable table;
    // A site file that does not exist is skipped, but one that exists is read even if it may turn
    // out unreadable, since F_OK tests for existence only. The files of --nuclides are read
    // without that test.
    for (const std::string& file : siteFiles())
        if (::access(file.c_str(), F_OK) == 0) table.readSiteFile(file);
    for (const std::string& file : options.nuclides) table.readSiteFile(file);
    return table;
}

// Builds the whole CSV text first and writes it in one go. An uncertainty of 0 becomes an empty
// field rather than a 0, and the half-life appears twice: in the nuclide's own unit and converted
// to days.
void listNuclides(const NuclideTable& table, std::ostream& out) {
    std::string text;
    appendCsvRecord(text, {"name", "half_life", "uncertainty", "unit", "half_life_days", "source", "from"});
    for (const Nuclide& nuclide : table.nuclides())
        appendCsvRecord(
            text, {nuclide.name, lawNumber(nuclide.halfLife, Law::Exact),
                   nuclide.uncertainty == 0 ? std::string() : lawNumber(nuclide.uncertainty, Law::Exact), nuclide.unit,
                   lawNumber(halfLifeDays(nuclide), Law::Exact), nuclide.source, nuclide.origin});
    out << text;
}

// The half-life in days and the law of the calculation.
std::pair<double, Law> halfLifeAndLaw(const Options& options, const NuclideTable& table) {
    // An explicit --law wins over the law that comes with the isotope's reading; without it, a
    // screen key such as P brings the screens' law and a nuclide such as P-32 the exact one.
    const std::optional<Law> law = lawOption(options);
    if (!options.isotope.empty()) {
        const IsotopeReading reading = readIsotopeText(table, options.isotope);
        if (!reading.problem.empty()) throw UsageError("--isotope: " + reading.problem);
        return {reading.halfLifeDays, law.value_or(reading.law)};
    }
    // The law is settled before the text is read, because readHalfLifeText takes it as an
    // argument.
    const Law chosen = law.value_or(Law::Exact);
    return {readOption("--half-life", readHalfLifeText(options.halfLife, chosen)), chosen};
}

// Empty when neither --until nor --hold was given. The problem text already stands for itself, so
// no option name is put before it as readOption would do.
std::optional<ReleaseRule> releaseRule(const Options& options) {
    std::string problem;
    std::optional<ReleaseRule> rule = readReleaseRule(options.until, options.hold, problem);
    if (!problem.empty()) throw UsageError(problem);
    return rule;
}

// The days of the period; none when a release rule stands for it.
std::optional<double> periodDays(const Options& options, Law law) {
    // The order of the tests decides the period. --days comes first; the empty result needs a
    // release option and no dates at all, so --from with --hold and no --to still gives a period,
    // from that date to today. With none of these the command line is refused.
    if (!options.days.empty()) return readOption("--days", readLawNumber(options.days, law));
    if (options.from.empty() && options.to.empty() && (!options.until.empty() || !options.hold.empty()))
        return std::nullopt;
    if (options.from.empty()) throw UsageError("--days or --from and --to are required");
    const CalcDate from = readDateOption("--from", options.from);
    // Today is asked for in the form of --from, so that leaving out --to does not run into the
    // refusal of mixed forms below.
    const CalcDate to = options.to.empty() ? today(from.form) : readDateOption("--to", options.to);
    if (from.form != to.form)
        throw UsageError("--from and --to are of two date forms, which count differently: use one");
    return daysFromTo(from, to);
}

// The calculation of `day`'s inputs for a number of days, into it.
void calculateDay(Decay& day, double days) {
    // Under the screens' law the number of days is rounded to single precision before it is used,
    // as runOne does with the half-life and the activity: 14.3 becomes the float nearest to it,
    // while the exact law keeps the double. Only the NoResult problem gets the day added to its
    // message; other problems are passed on as they are.
    std::string problem;
    day.decayDays = day.law == Law::Screens ? static_cast<float>(days) : days;
    // An overflow is the day's: in a table, the row's.
    if (!calculate(day, problem))
        throw CalcFailure(problem == NoResult ? problem + " at day " + screenNumber(static_cast<float>(days))
                                              : problem);
}

// The result, written out, then the plot: a plot that cannot be written
// leaves the result. 1 when standard output has failed, which the caller
// names.
int runOne(const Options& options, std::ostream& out) {
    // Equal emptiness means both are missing or both given. CLI11 has already refused the pair, so
    // in practice this catches the case of neither.
    if (options.isotope.empty() == options.halfLife.empty()) throw UsageError("--isotope or --half-life is required");
    if (options.activity.empty()) throw UsageError("--activity is required");
    const auto [halfLife, law] = halfLifeAndLaw(options, nuclideTable(options));
    const double activity = readOption("--activity", readLawActivity(options.activity, law));
    if (options.unit.size() > MaxUnitLength)
        throw UsageError("--unit: longer than " + std::to_string(MaxUnitLength) + " characters");
    // Conversion needs both units to be known, and the message quotes the one that is not:
    // --to-unit's when --unit is known, otherwise --unit's.
    if (!options.toUnit.empty() && (!becquerelsPer(options.unit) || !becquerelsPer(options.toUnit)))
        throw UsageError("--to-unit: " + echoed(becquerelsPer(options.unit) ? options.toUnit : options.unit) +
                         " is no activity unit calc knows");
    const Decay inputs{
        .law = law,
        .halfLifeDays = law == Law::Screens ? static_cast<float>(halfLife) : halfLife,
        .activity = law == Law::Screens ? static_cast<float>(activity) : activity,
        .unit = options.unit,
        .toUnit = options.toUnit,
        .release = releaseRule(options),
        .start = options.from.empty() ? std::nullopt : std::optional(readDateOption("--from", options.from)),
        .dated = !options.from.empty() && !options.every.empty()};
    // Without a period, the day of the release is the period.
    const std::optional<double> givenPeriod = periodDays(options, law);
    // The inputs stay const and are copied, once for the period's result and once for the table's
    // rows, so that what one calculation leaves behind does not reach the other.
    Decay result = inputs;
    // Without a period, a calculation for day 0 is made only to obtain releaseDays; the same
    // object is calculated again below for the period found this way.
    if (!givenPeriod) calculateDay(result, 0);
    const double period = givenPeriod ? *givenPeriod : result.releaseDays;
    // 0 stands for no table. A typed step can't collide with it, since --every must be above 0.
    double step = 0;
    if (!options.every.empty()) {
        step = readOption("--every", readLawNumber(options.every, law));
        // Written as a negation so that a NaN, which compares false with everything, is refused
        // along with 0 and negative steps.
        if (!(step > 0)) throw UsageError("--every: the step must be above 0");
        // The row limit is tested before anything is written, so an oversized table ends as a
        // usage error with no partial output.
        if (!tableFits(period, step))
            throw UsageError("--every: more than " + std::to_string(MaxTableRows) + " rows up to the period");
    }
    const OutputFormat format = outputFormat(options.format);
    // The period's row first: a table's rows are written as they are
    // calculated, and one that grows past the range is the period's.
    calculateDay(result, period);
    if (step == 0) {
        writeResult(out, format, result);
    } else {
        // The same finished result goes to the start and the end of the table, which is another
        // reason why it has to be calculated before the first row.
        TableWriter table{out, format};
        beginTable(table, result);
        Decay row = inputs;
        // One row object serves the days in turn: calculateDay sets its period and recalculates it
        // before it is written. A failure here leaves through runParsed's handlers, and the rows
        // already in the stream are still flushed by finishOutput.
        forEachTableDay(period, step, law, [&](double day) {
            calculateDay(row, day);
            writeTableRow(table, row);
        });
        endTable(table, result);
    }
    // The flush comes before the plot so that the result is out even if drawing throws. If the
    // flush fails, no plot is made and finishOutput names the reason.
    if (!out.flush()) return 1;
    if (!options.plot.empty()) writeDecayPlot(screensRecord(result), options.plot);
    return 0;
}

// The inventory file, open for reading: a directory is refused at once.
int openInventory(const std::string& name) {
    // The caller owns the descriptor returned and has to close it.
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    // Opening a directory for reading succeeds on POSIX systems and only a later read would fail,
    // so the type is tested here and reported as EISDIR. The error number is copied at once, which
    // keeps it from being changed by the close below.
    const int error = descriptor < 0                      ? errno
                      : ::fstat(descriptor, &status) != 0 ? errno
                      : S_ISDIR(status.st_mode)           ? EISDIR
                                                          : 0;
    if (error == 0) return descriptor;
    if (descriptor >= 0) ::close(descriptor);
    throw CalcFailure("cannot read " + name + ": " + std::strerror(error));
}

// The summary flag says whether --summary was given at all; options.summary is empty both for a
// bare --summary and for none, so the text alone could not tell them apart.
int runInventory(const Options& options, bool summary, std::ostream& out) {
    const NuclideTable table = nuclideTable(options);
    const bool standardInput = options.inventory == "-";
    // The run holds a pointer to the local table, which therefore has to stay alive until
    // decayInventory returns. The values follow the order of InventoryRun's members.
    InventoryRun run{standardInput ? "standard input" : options.inventory,
                     std::nullopt,
                     outputFormat(options.format.empty() ? "csv" : options.format),
                     &table,
                     lawOption(options),
                     options.toUnit};
    // Text can come only from an explicit --format text, as a missing format has been replaced by
    // csv above.
    if (run.format == OutputFormat::Text) throw UsageError("--inventory writes csv or json");
    if (!options.on.empty()) run.on = readDateOption("--on", options.on);
    if (!options.toUnit.empty() && !becquerelsPer(options.toUnit))
        throw UsageError("--to-unit: " + echoed(options.toUnit) + " is no activity unit calc knows");
    // --summary alone: the totals instead of the rows; with a file, the totals there.
    std::ofstream summaryFile;
    if (summary) {
        if (!options.summary.empty()) {
            summaryFile.open(options.summary, std::ios::binary | std::ios::trunc);
            if (!summaryFile) throw CalcFailure("cannot write " + options.summary + ": " + std::strerror(errno));
        }
        // A bare --summary sends the totals to the output stream and turns the rows off. With a
        // file name the totals go to that file and the rows stay on the output stream, so the two
        // never share one destination.
        run.summary = options.summary.empty() ? &out : &summaryFile;
        run.rows = !options.summary.empty();
    }
    const int descriptor = standardInput ? STDIN_FILENO : openInventory(options.inventory);
    int status = decayInventory(descriptorSource(descriptor), run, out, std::cerr);
    // The stream buffers, so a full disk may show only at this flush. It raises the status to 1
    // even when the decay itself went well.
    if (summaryFile.is_open() && !summaryFile.flush()) {
        std::cerr << "nuclivo calc: " << options.summary << ": cannot be written\n";
        status = 1;
    }
    // Only a descriptor opened here is closed; standard input was not opened by this function.
    if (!standardInput) ::close(descriptor);
    return status;
}

// Writes out what standard output holds and closes it. On a failure of the
// writes or of the close, names the system's reason and gives 1.
int finishOutput(std::ostream& out, const DescriptorBuffer& buffer, int status) {
    out.flush();
    // The stream only knows that a write failed, while the buffer keeps the system's error number.
    // That is why the functions above can return a plain 1 on a failed flush and leave the message
    // to this one.
    int error = buffer.error();
    // A close that fails reports a write that failed late (a full disk over NFS).
    if (error == 0 && buffer.wrote() && ::close(STDOUT_FILENO) != 0 && errno != EINTR) error = errno;
    // Without an output error the status of the run passes through unchanged, so an earlier 1 or 2
    // is kept.
    if (error == 0) return status;
    std::cerr << "nuclivo calc: standard output: " << std::strerror(error) << '\n';
    return 1;
}

// Options given with an empty value are refused by name, as missing ones are.
void refuseEmptyValues(const CLI::App& app, const Options& options) {
    // Options left out of this list are not refused here: --unit may be empty, and an empty --hold
    // gets its default afterwards. A name added here must also be declared in runCalc, because
    // CLI11's count throws for an option it does not know.
    const std::pair<const char*, const std::string*> values[] = {{"--isotope", &options.isotope},
                                                                 {"--half-life", &options.halfLife},
                                                                 {"--activity", &options.activity},
                                                                 {"--days", &options.days},
                                                                 {"--from", &options.from},
                                                                 {"--to", &options.to},
                                                                 {"--every", &options.every},
                                                                 {"--plot", &options.plot},
                                                                 {"--inventory", &options.inventory},
                                                                 {"--on", &options.on},
                                                                 {"--law", &options.law},
                                                                 {"--to-unit", &options.toUnit}};
    for (const auto& [name, value] : values)
        if (app.count(name) > 0 && value->empty()) throw UsageError(std::string(name) + ": the value is empty");
}

// What "--name=" stands for while CLI11 parses: it would take the next
// argument for an empty value.
const std::string EmptyValue(1, '\0');

// The arguments as CLI11 parses them, last first.
std::vector<std::string> parsedArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    // Runs from the last argument down to index 1, leaving out the program name, since CLI11's
    // parse of a vector takes the arguments in reverse.
    for (int index = argc - 1; index > 0; --index) {
        std::string argument = argv[index];
        // The first equals sign has to be the last character: "--days=" (7 characters, sign at
        // index 6) gets the marker, while "--unit=a=" has its first sign at index 6 of 9
        // characters and stays as typed. An argument from argv cannot contain a zero byte itself,
        // so the marker is never mistaken for a real value.
        if (argument.starts_with("--") && argument.find('=') == argument.size() - 1) argument += EmptyValue;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Undoes the marker of parsedArguments after parsing. It has to run before refuseEmptyValues,
// which would otherwise see a value one character long and let it pass.
void emptyTheEmptyValues(Options& options) {
    for (std::string* value :
         {&options.isotope, &options.halfLife, &options.activity, &options.unit, &options.days, &options.from,
          &options.to, &options.every, &options.format, &options.plot, &options.inventory, &options.on, &options.law,
          &options.toUnit, &options.until, &options.hold})
        if (*value == EmptyValue) value->clear();
    for (std::string& file : options.nuclides)
        if (file == EmptyValue) file.clear();
}

// Holds the whole run between parsing and the exit status. The order of the handlers matters:
// CLI11's help and version requests derive from ParseError and would end as status 2 if that came
// first, and UsageError and CalcFailure derive from std::exception through runtime_error, so the
// general handler has to follow them.
int runParsed(CLI::App& app, Options& options, std::ostream& out, int argc, char** argv) {
    try {
        app.parse(parsedArguments(argc, argv));
        emptyTheEmptyValues(options);
        refuseEmptyValues(app, options);
        // Both "--hold" and "--hold=" arrive here as an empty text with a count above 0, and both
        // mean 10 half-lives. Without --hold the count is 0 and the text stays empty, which
        // releaseRule and periodDays take as not given.
        if (app.count("--hold") > 0 && options.hold.empty()) options.hold = "10";
        if (options.listNuclides) {
            listNuclides(nuclideTable(options), out);
            // --list-nuclides goes before the other jobs, so options for a calculation given
            // beside it are parsed but not used.
            return out.flush() ? 0 : 1;
        }
        return options.inventory.empty() ? runOne(options, out)
                                         : runInventory(options, app.count("--summary") > 0, out);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out << "nuclivo calc " NUCLIVO_VERSION "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "nuclivo calc: " << error.what() << '\n' << TryHelp;
        return 2;
    } catch (const UsageError& error) {
        std::cerr << "nuclivo calc: " << error.what() << '\n' << TryHelp;
        return 2;
    } catch (const CalcFailure& error) {
        std::cerr << "nuclivo calc: " << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';  // the picture's, which names the program
        return 1;
    } catch (const RunError& error) {
        std::cerr << "nuclivo calc: " << error.message << '\n';
        return 1;
    }
}

}  // namespace

// CLI11 keeps references to the members of options and fills them during the parse, so options has
// to live as long as the parsing does. Conflicts between options are declared here, while missing
// ones are found in runOne.
int runCalc(int argc, char** argv) {
    CLI::App app("Remaining activity of a radioisotope, as the screens calculate it.", "nuclivo calc");
    app.formatter(std::make_shared<UsageFormatter>());
    Options options;
    app.set_version_flag("--version", std::string("nuclivo calc ") + NUCLIVO_VERSION);
    CLI::Option* isotope =
        app.add_option("--isotope", options.isotope, "H, P, S, C, I (the screens' keys) or a nuclide (P-32, 99mTc)")
            ->option_text("NAME");
    CLI::Option* halfLife =
        app.add_option("--half-life", options.halfLife, "the half-life, days unless a unit follows (8.02d, 6h, 12.3y)")
            ->option_text("T");
    CLI::Option* activity = app.add_option("--activity", options.activity, "the starting activity")->option_text("A");
    CLI::Option* unit =
        app.add_option("--unit", options.unit, "the activity's unit, shown as given")->option_text("TEXT");
    CLI::Option* days = app.add_option("--days", options.days, "the decay period in days")->option_text("D");
    CLI::Option* from = app.add_option("--from", options.from, "the start of the decay period")->option_text("DATE");
    CLI::Option* to = app.add_option("--to", options.to, "the end of the decay period")->option_text("DATE");
    CLI::Option* every =
        app.add_option("--every", options.every, "a table: the activity every STEP days")->option_text("STEP");
    app.add_option("--format", options.format, "text (the result screen's lines), csv or json")
        ->option_text("text|csv|json")
        ->check(CLI::IsMember({"text", "csv", "json"}));
    CLI::Option* plot =
        app.add_option("--plot", options.plot, "a picture of the decay curve (640 x 350 PNG)")->option_text("FILE.png");
    CLI::Option* inventory =
        app.add_option("--inventory", options.inventory, "decay every row of a CSV inventory")->option_text("FILE.csv");
    app.add_option("--on", options.on, "the date to decay the inventory to (default: today)")
        ->option_text("DATE")
        ->needs(inventory);
    app.add_option("--law", options.law, "the decay law (default: exact, screens for H, P, S, C, I)")
        ->option_text("exact|screens")
        ->check(CLI::IsMember({"exact", "screens"}));
    app.add_option("--to-unit", options.toUnit, "the remaining activity in another activity unit too")
        ->option_text("UNIT");
    // An option bound to a vector would otherwise take the arguments that follow it as more files;
    // this way each --nuclides takes one, and the option is repeated for more.
    app.add_option("--nuclides", options.nuclides, "a site's nuclide table (CSV: name, half-life, unit, source)")
        ->option_text("FILE")
        ->allow_extra_args(false);
    CLI::Option* until =
        app.add_option("--until", options.until, "the days (and date) until the activity is down to LEVEL")
            ->option_text("LEVEL");
    // The value may be left out, which leaves the text empty; the default of 10 is filled in by
    // runParsed and not by CLI11.
    CLI::Option* hold = app.add_option("--hold", options.hold, "the days (and date) after N half-lives (default 10)")
                            ->option_text("[N]")
                            ->expected(0, 1);
    until->excludes(hold);
    app.add_option("--summary", options.summary,
                   "the inventory's totals per nuclide and unit: alone, or in FILE beside the rows")
        ->option_text("[FILE]")
        ->expected(0, 1)
        ->needs(inventory);
    app.add_flag("--list-nuclides", options.listNuclides, "the nuclide table in force, with each value's source");
    // In CLI11 an exclusion works both ways, so one call for a pair is enough, whichever of the
    // two is typed first.
    isotope->excludes(halfLife);
    days->excludes(from)->excludes(to);
    to->needs(from);
    // These options describe a single calculation, which an inventory replaces with its rows.
    // --law, --to-unit, --until, --hold, --format and --nuclides are left out because they serve
    // both kinds of run.
    for (CLI::Option* single : {isotope, halfLife, activity, unit, days, from, to, every, plot})
        inventory->excludes(single);
    // The buffer is declared before the stream that writes through it, so it is destroyed after
    // it.
    DescriptorBuffer standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    // runParsed is an argument of the call, so it has finished, its exceptions already turned into
    // a status, before finishOutput flushes and closes standard output.
    return finishOutput(out, standardOutput, runParsed(app, options, out, argc, argv));
}

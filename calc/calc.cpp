#include "calc/calc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/dates.h"
#include "calc/inventory.h"
#include "calc/output.h"
#include "calc/plot/plot.h"
#include "core/numbertext.h"
#include "system/runerror.h"

#include <CLI/CLI.hpp>

namespace {

const char* const Usage =
    "Usage: nuclivo calc (--isotope KEY | --half-life DAYS) --activity A [--unit TEXT]\n"
    "                    (--days D | --from DATE --to DATE) [--every STEP]\n"
    "                    [--format text|csv|json] [--plot FILE.png]\n"
    "       nuclivo calc --inventory FILE.csv [--on DATE] [--format csv|json]\n";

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
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string(Usage) +
               "Numbers are read as the number prompt reads them; DATE is MMDDYY, counted by the screen's\n"
               "calendar, or YYYY-MM-DD, counted by the Gregorian calendar.\n";
    }
};

struct Options {
    std::string isotope, halfLife, activity, unit, days, from, to, every, format, plot, inventory, on;
};

float readOption(const std::string& option, const Reading& reading) {
    if (!reading.problem.empty()) throw UsageError(option + ": " + reading.problem);
    return reading.value;
}

CalcDate readDateOption(const std::string& option, const std::string& text) {
    const std::optional<CalcDate> date = readDate(text);
    if (!date) throw UsageError(option + ": " + echoed(text) + " is no date (MMDDYY or YYYY-MM-DD)");
    return *date;
}

OutputFormat outputFormat(const std::string& name) {
    if (name == "csv") return OutputFormat::Csv;
    if (name == "json") return OutputFormat::Json;
    return OutputFormat::Text;
}

float periodDays(const Options& options) {
    if (!options.days.empty()) return readOption("--days", readNumberText(options.days));
    if (options.from.empty()) throw UsageError("--days or --from and --to are required");
    const CalcDate from = readDateOption("--from", options.from), to = readDateOption("--to", options.to);
    if (from.form != to.form)
        throw UsageError("--from and --to are of two date forms, which count differently: use one");
    return daysFromTo(from, to);
}

DecayRecord calculate(float halfLifeDays, float startingActivity, const std::string& unit, float days) {
    std::string problem;
    const std::optional<DecayRecord> result = calculateDecay(
        {.halfLifeDays = halfLifeDays, .decayDays = days, .startingActivity = startingActivity, .unitsText = unit},
        problem);
    // An overflow is the day's: in a table, the row's.
    if (!result) throw CalcFailure(problem == NoResult ? problem + " at day " + screenNumber(days) : problem);
    return *result;
}

// The result, written out, then the plot: a plot that cannot be written
// leaves the result. 1 when standard output has failed, which the caller
// names.
int runOne(const Options& options, std::ostream& out) {
    if (options.isotope.empty() == options.halfLife.empty()) throw UsageError("--isotope or --half-life is required");
    if (options.activity.empty()) throw UsageError("--activity is required");
    const float halfLife = options.isotope.empty() ? readOption("--half-life", readNumberText(options.halfLife))
                                                   : readOption("--isotope", readIsotopeText(options.isotope));
    const float activity = readOption("--activity", readActivityText(options.activity));
    if (options.unit.size() > MaxUnitLength)
        throw UsageError("--unit: longer than " + std::to_string(MaxUnitLength) + " characters");
    const float period = periodDays(options);
    std::vector<float> days;
    if (!options.every.empty()) {
        const float step = readOption("--every", readNumberText(options.every));
        if (!(step > 0)) throw UsageError("--every: the step must be above 0");
        days = tableDays(period, step);
        if (days.empty())
            throw UsageError("--every: more than " + std::to_string(MaxTableRows) + " rows up to the period");
    }
    const OutputFormat format = outputFormat(options.format);
    const DecayRecord result = calculate(halfLife, activity, options.unit, period);
    if (days.empty()) {
        writeResult(out, format, result);
    } else {
        std::vector<DecayRecord> rows;
        rows.reserve(days.size());
        for (const float day : days) rows.push_back(calculate(halfLife, activity, options.unit, day));
        writeTable(out, format, rows);
    }
    if (!out.flush()) return 1;
    if (!options.plot.empty()) writeDecayPlot(result, options.plot);
    return 0;
}

// The inventory file, open for reading: a directory is refused at once.
int openInventory(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    const int error = descriptor < 0                      ? errno
                      : ::fstat(descriptor, &status) != 0 ? errno
                      : S_ISDIR(status.st_mode)           ? EISDIR
                                                          : 0;
    if (error == 0) return descriptor;
    if (descriptor >= 0) ::close(descriptor);
    throw CalcFailure("cannot read " + name + ": " + std::strerror(error));
}

int runInventory(const Options& options, std::ostream& out) {
    InventoryRun run{options.inventory, std::nullopt, outputFormat(options.format.empty() ? "csv" : options.format)};
    if (run.format == OutputFormat::Text) throw UsageError("--inventory writes csv or json");
    if (!options.on.empty()) run.on = readDateOption("--on", options.on);
    const int descriptor = openInventory(options.inventory);
    const int status = decayInventory(descriptorSource(descriptor), run, out, std::cerr);
    ::close(descriptor);
    return status;
}

// Writes out what standard output holds and closes it. On a failure of the
// writes or of the close, names the system's reason and gives 1.
int finishOutput(std::ostream& out, const DescriptorBuffer& buffer, int status) {
    out.flush();
    int error = buffer.error();
    // A close that fails reports a write that failed late (a full disk over NFS).
    if (error == 0 && buffer.wrote() && ::close(STDOUT_FILENO) != 0 && errno != EINTR) error = errno;
    if (error == 0) return status;
    std::cerr << "nuclivo calc: standard output: " << std::strerror(error) << '\n';
    return 1;
}

// Options given with an empty value are refused by name, as missing ones are.
void refuseEmptyValues(const CLI::App& app, const Options& options) {
    const std::pair<const char*, const std::string*> values[] = {
        {"--isotope", &options.isotope},     {"--half-life", &options.halfLife},
        {"--activity", &options.activity},   {"--days", &options.days},
        {"--from", &options.from},           {"--to", &options.to},
        {"--every", &options.every},         {"--plot", &options.plot},
        {"--inventory", &options.inventory}, {"--on", &options.on}};
    for (const auto& [name, value] : values)
        if (app.count(name) > 0 && value->empty()) throw UsageError(std::string(name) + ": the value is empty");
}

int runParsed(CLI::App& app, const Options& options, std::ostream& out, int argc, char** argv) {
    try {
        app.parse(argc, argv);
        refuseEmptyValues(app, options);
        return options.inventory.empty() ? runOne(options, out) : runInventory(options, out);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "nuclivo calc: " << error.what() << '\n' << Usage;
        return 2;
    } catch (const UsageError& error) {
        std::cerr << "nuclivo calc: " << error.what() << '\n' << Usage;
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

int runCalc(int argc, char** argv) {
    CLI::App app("Remaining activity of a radioisotope, as the screens calculate it.", "nuclivo calc");
    app.formatter(std::make_shared<UsageFormatter>());
    Options options;
    CLI::Option* isotope =
        app.add_option("--isotope", options.isotope, "H, P, S, C, I or an isotope's name (32-P)")->option_text("KEY");
    CLI::Option* halfLife =
        app.add_option("--half-life", options.halfLife, "the half-life in days")->option_text("DAYS");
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
    isotope->excludes(halfLife);
    days->excludes(from)->excludes(to);
    from->needs(to);
    to->needs(from);
    for (CLI::Option* single : {isotope, halfLife, activity, unit, days, from, to, every, plot})
        inventory->excludes(single);
    DescriptorBuffer standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    return finishOutput(out, standardOutput, runParsed(app, options, out, argc, argv));
}

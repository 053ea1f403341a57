#include "calc/nuclides.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "calc/csv.h"
#include "system/runerror.h"

namespace {

// The recommended half-lives of NuDat 3 (NNDC, Brookhaven), from the Evaluated
// Nuclear Structure Data File as distributed in 2024; the uncertainty is the
// evaluation's one standard deviation.
const char* const Ensdf = "ENSDF, NNDC NuDat 3 (2024)";

struct BuiltIn {
    const char* name;
    double halfLife, uncertainty;
    const char* unit;
};

constexpr std::array<BuiltIn, 43> BuiltIns{{
    {"H-3", 12.32, 0.02, "y"},      {"C-14", 5700, 30, "y"},         {"Na-22", 2.6018, 0.0022, "y"},
    {"Na-24", 14.997, 0.012, "h"},  {"P-32", 14.268, 0.005, "d"},    {"P-33", 25.35, 0.11, "d"},
    {"S-35", 87.37, 0.04, "d"},     {"Ca-45", 162.61, 0.09, "d"},    {"Cr-51", 27.704, 0.003, "d"},
    {"Mn-54", 312.20, 0.20, "d"},   {"Fe-55", 2.744, 0.009, "y"},    {"Fe-59", 44.495, 0.009, "d"},
    {"Co-57", 271.74, 0.06, "d"},   {"Co-60", 1925.28, 0.14, "d"},   {"Ni-63", 101.2, 1.5, "y"},
    {"Cu-64", 12.701, 0.002, "h"},  {"Zn-65", 243.93, 0.09, "d"},    {"Ga-67", 3.2617, 0.0005, "d"},
    {"Ga-68", 67.71, 0.09, "min"},  {"F-18", 109.77, 0.05, "min"},   {"Rb-86", 18.642, 0.018, "d"},
    {"Sr-89", 50.563, 0.025, "d"},  {"Sr-90", 28.79, 0.06, "y"},     {"Y-90", 64.053, 0.020, "h"},
    {"Zr-89", 78.41, 0.12, "h"},    {"Mo-99", 65.976, 0.024, "h"},   {"Tc-99m", 6.0067, 0.0010, "h"},
    {"Cd-109", 461.4, 1.2, "d"},    {"In-111", 2.8047, 0.0005, "d"}, {"I-123", 13.2235, 0.0019, "h"},
    {"I-125", 59.407, 0.010, "d"},  {"I-131", 8.0252, 0.0006, "d"},  {"Xe-133", 5.2475, 0.0005, "d"},
    {"Ba-133", 10.551, 0.011, "y"}, {"Cs-137", 30.08, 0.09, "y"},    {"Lu-177", 6.647, 0.004, "d"},
    {"Ir-192", 73.829, 0.011, "d"}, {"Tl-201", 3.0421, 0.0017, "d"}, {"Po-210", 138.376, 0.002, "d"},
    {"Ra-223", 11.43, 0.03, "d"},   {"Ra-226", 1600, 7, "y"},        {"Ac-225", 9.920, 0.003, "d"},
    {"Am-241", 432.6, 0.6, "y"},
}};

// Every element's symbol, so that a site file may name any nuclide and "99mTc"
// is told from "99Mo".
constexpr std::string_view Symbols =
    " H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As Se Br Kr Rb Sr Y"
    " Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re"
    " Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr ";

// The element names labs write out, for the elements of the built-in table.
constexpr std::array<std::pair<std::string_view, std::string_view>, 37> ElementNames{{
    {"hydrogen", "H"},   {"tritium", "H"},     {"carbon", "C"},      {"sodium", "Na"},    {"phosphorus", "P"},
    {"sulfur", "S"},     {"sulphur", "S"},     {"calcium", "Ca"},    {"chromium", "Cr"},  {"manganese", "Mn"},
    {"iron", "Fe"},      {"cobalt", "Co"},     {"nickel", "Ni"},     {"copper", "Cu"},    {"zinc", "Zn"},
    {"gallium", "Ga"},   {"fluorine", "F"},    {"rubidium", "Rb"},   {"strontium", "Sr"}, {"yttrium", "Y"},
    {"zirconium", "Zr"}, {"molybdenum", "Mo"}, {"technetium", "Tc"}, {"cadmium", "Cd"},   {"indium", "In"},
    {"iodine", "I"},     {"xenon", "Xe"},      {"barium", "Ba"},     {"cesium", "Cs"},    {"caesium", "Cs"},
    {"lutetium", "Lu"},  {"iridium", "Ir"},    {"thallium", "Tl"},   {"polonium", "Po"},  {"radium", "Ra"},
    {"actinium", "Ac"},  {"americium", "Am"},
}};

// The element's symbol for lower-case letters that are a symbol or a name; "" for none.
std::string symbolOf(std::string_view letters) {
    if (letters.empty()) return {};
    for (const auto& [name, symbol] : ElementNames)
        if (letters == name) return std::string(symbol);
    if (letters.size() > 2) return {};
    std::string symbol(letters);
    symbol[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[0])));
    return Symbols.find(" " + symbol + " ") == std::string_view::npos ? std::string() : symbol;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<double> readDecimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> halfLifeDays(double value, std::string_view unit) {
    // Units shorter than a day are divided, so that 6h is 6 / 24 days to the last bit.
    struct Unit {
        std::string_view name;
        double perDay, days;
    };
    constexpr std::array<Unit, 5> Units{
        {{"s", 86400, 1}, {"min", 1440, 1}, {"h", 24, 1}, {"d", 1, 1}, {"y", 1, DaysPerYear}}};
    for (const Unit& known : Units)
        if (unit == known.name) return value * known.days / known.perDay;
    return std::nullopt;
}

double halfLifeDays(const Nuclide& nuclide) { return *halfLifeDays(nuclide.halfLife, nuclide.unit); }

std::optional<std::string> nuclideName(std::string_view text) {
    std::string letters, mass;
    bool metastable = false;
    std::string key;
    for (const char c : text)
        if (c != ' ' && c != '-' && c != '_') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = 0;
    if (!key.empty() && isDigit(key[0])) {
        // 32P, 99mTc, 99Mo: the mass first.
        while (at < key.size() && isDigit(key[at])) mass += key[at++];
        letters = key.substr(at);
        if (symbolOf(letters).empty() && letters.size() > 1 && letters[0] == 'm') {
            metastable = true;
            letters.erase(0, 1);
        }
    } else {
        // P32, Tc99m, Phosphorus 32: the element first.
        while (at < key.size() && !isDigit(key[at])) letters += key[at++];
        while (at < key.size() && isDigit(key[at])) mass += key[at++];
        if (at < key.size() && key[at] == 'm') metastable = (++at, true);
        if (at != key.size()) return std::nullopt;
    }
    const std::string symbol = symbolOf(letters);
    if (symbol.empty() || mass.empty() || mass.size() > 3 || mass[0] == '0') return std::nullopt;
    return symbol + "-" + mass + (metastable ? "m" : "");
}

TypedHalfLife readHalfLife(std::string_view text) {
    const std::string_view typed = trimmed(text);
    std::size_t unitAt = typed.size();
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (unitAt > 0 && letter(typed[unitAt - 1])) --unitAt;
    const std::string_view unit = typed.substr(unitAt);
    const std::optional<double> value = readDecimal(trimmed(typed.substr(0, unitAt)));
    const auto quoted = [text] { return "'" + std::string(text) + "'"; };
    if (!value) return {0, false, quoted() + " is not a number"};
    if (unit.empty()) return {*value, true, {}};
    const std::optional<double> days = halfLifeDays(*value, unit);
    if (!days) return {0, false, quoted() + ": the unit is none of s, min, h, d, y"};
    return {*days, false, {}};
}

NuclideTable::NuclideTable() {
    for (const BuiltIn& entry : BuiltIns)
        nuclides_.push_back({entry.name, entry.halfLife, entry.uncertainty, entry.unit, Ensdf, "built-in"});
}

void NuclideTable::put(Nuclide nuclide) {
    const auto same = std::ranges::find(nuclides_, nuclide.name, &Nuclide::name);
    if (same == nuclides_.end()) {
        nuclides_.push_back(std::move(nuclide));
    } else {
        *same = std::move(nuclide);
    }
}

const Nuclide* NuclideTable::find(std::string_view text) const {
    const std::optional<std::string> name = nuclideName(text);
    if (!name) return nullptr;
    const auto found = std::ranges::find(nuclides_, *name, &Nuclide::name);
    return found == nuclides_.end() ? nullptr : &*found;
}

void NuclideTable::readSiteFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw RunError{0, "cannot read " + path + ": " + std::strerror(errno), {}};
    CsvReader reader{descriptorSource(descriptor)};
    CsvRecord record;
    std::string problem;
    while (problem.empty() && readCsvRecord(reader, record)) {
        const std::vector<std::string_view>& fields = record.fields;
        if (fields.size() == 1 && trimmed(fields[0]).empty()) continue;
        if (record.line == 1 && !fields.empty() && trimmed(fields[0]) == "name") continue;
        const std::optional<std::string> name = fields.empty() ? std::nullopt : nuclideName(fields[0]);
        const double value = fields.size() < 3 ? 0 : readDecimal(trimmed(fields[1])).value_or(0);
        const std::string unit = fields.size() < 3 ? std::string() : std::string(trimmed(fields[2]));
        if (!record.problem.empty())
            problem = record.problem;
        else if (fields.size() < 3 || fields.size() > 4)
            problem = "a row is name, half-life, unit, source";
        else if (!name)
            problem = "'" + std::string(fields[0]) + "' names no nuclide";
        else if (!(value > 0))
            problem = "'" + std::string(fields[1]) + "' is no half-life above 0";
        else if (!halfLifeDays(value, unit))
            problem = "'" + unit + "' is none of the units s, min, h, d, y";
        else
            put({*name, value, 0, unit, fields.size() == 4 ? std::string(trimmed(fields[3])) : std::string(),
                 path + " line " + std::to_string(record.line)});
    }
    ::close(descriptor);
    if (reader.readError) problem = std::strerror(reader.readError);
    if (!problem.empty()) throw RunError{0, path + " line " + std::to_string(record.line) + ": " + problem, {}};
}

std::vector<std::string> siteFiles() {
    std::vector<std::string> files{"/etc/nuclivo/nuclides.csv"};
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && *config)
        files.push_back(std::string(config) + "/nuclivo/nuclides.csv");
    else if (home && *home)
        files.push_back(std::string(home) + "/.config/nuclivo/nuclides.csv");
    return files;
}

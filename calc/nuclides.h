#pragma once
// The nuclides nuclivo calc knows by name: a built-in table of evaluated
// half-lives, which a site's files may extend or override, and the half-lives
// typed with a unit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Days in a year when a half-life in years becomes days: the mean tropical
// year, as ENSDF converts its years.
constexpr double DaysPerYear = 365.2422;

struct Nuclide {
    std::string name;         // "P-32", "Tc-99m"
    double halfLife = 0;      // in `unit`, as published
    double uncertainty = 0;   // in `unit`; 0 when the source gives none
    std::string unit;         // s, min, h, d or y
    std::string source;       // the evaluation the value is taken from
    std::string origin = "";  // "built-in", or the file and line that gave it
};

// The days of a half-life in one of the units above; none for another unit.
std::optional<double> halfLifeDays(double value, std::string_view unit);
double halfLifeDays(const Nuclide& nuclide);

// A nuclide's name as labs write it (P-32, P32, 32P, 32-P, p-32,
// Phosphorus-32, phosphorus 32, Tc-99m, 99mTc) in the table's form "P-32";
// none for a text that names no nuclide.
std::optional<std::string> nuclideName(std::string_view text);

// A half-life typed with its unit ("8.02d", "6.0067h", "109.77min",
// "12.32y", "30s"; a bare number is days) in days, or what is wrong.
struct TypedHalfLife {
    double days = 0;
    bool bare = false;    // no unit: the number alone, read as days
    std::string problem;  // "" when read
};
TypedHalfLife readHalfLife(std::string_view text);

// The table in force: the built-in nuclides, then each site file's rows in
// turn, a later row replacing an earlier one of the same nuclide.
class NuclideTable {
public:
    NuclideTable();
    // Adds or overrides from a site file (CSV: name, half-life, unit, source;
    // a first line "name,..." is a header). Throws RunError naming the file
    // and line of a row that cannot be read, or a file that cannot be read.
    void readSiteFile(const std::string& path);
    const Nuclide* find(std::string_view text) const;
    const std::vector<Nuclide>& nuclides() const { return nuclides_; }

private:
    void put(Nuclide nuclide);
    std::vector<Nuclide> nuclides_;
};

// The site files read when they exist: /etc/nuclivo/nuclides.csv, then
// $XDG_CONFIG_HOME/nuclivo/nuclides.csv ($HOME/.config when unset).
std::vector<std::string> siteFiles();

#pragma once
// nuclivo calc --inventory: a CSV of activities measured on reference dates,
// each decayed to one date; read, calculated and written a record at a time,
// so that a file of any length takes the memory of one record.
#include <optional>
#include <ostream>
#include <string>

#include "calc/csv.h"
#include "calc/dates.h"
#include "calc/nuclides.h"
#include "calc/output.h"

struct InventoryRun {
    std::string name;            // the file's, for the messages
    std::optional<CalcDate> on;  // the date to decay to; none: today, in each row's form
    OutputFormat format = OutputFormat::Csv;
    const NuclideTable* table = nullptr;   // none: the built-in one
    std::optional<Law> law{};              // none: each row's own (the screens' for their keys)
    std::string toUnit{};                  // "" for no conversion
    std::optional<ReleaseRule> release{};  // adds each row's release from its reference date
    std::ostream* summary = nullptr;       // the totals per nuclide and unit, in the format
    bool rows = true;                      // false: the totals alone
};

// Writes the input's columns and the results, a row for each input row in
// its order. Header names are matched whatever their case, blanks, "_" and
// "-", and a unit in parentheses after them ("Activity (mCi)", which gives
// the unit of rows without one); isotope is also nuclide or radionuclide,
// half_life_days also half_life (with a unit, as --half-life), and
// reference_date also date or assay_date. A row with both a nuclide and a
// half-life uses the half-life. Returns 0, or 1 when the file or a row could not be processed;
// each such row names its problem in the error column and on `errors`, as
// does a failed read, which ends the rows. Every input column is kept, in
// order: a name that calc's own columns (decayed_to, decay_days,
// remaining, remaining_text, law, converted, converted_unit, error) or an earlier column have already is NAME_2, or
// the first of NAME_3, ... that is free, in the CSV header and the JSON keys
// alike; calc's own names are never changed. Rows stop when `out` goes bad.
// A summary totals the rows calculated by nuclide (the table's name, or
// the half-life as given) and unit (the converted one with toUnit), in the
// order first met: nuclide, unit, rows, remaining.
int decayInventory(CsvSource in, const InventoryRun& run, std::ostream& out, std::ostream& errors);

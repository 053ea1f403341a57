#pragma once
// nuclivo calc --inventory: a CSV of activities measured on reference dates,
// each decayed to one date; read, calculated and written a record at a time,
// so that a file of any length takes the memory of one record.
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "calc/dates.h"
#include "calc/output.h"

struct InventoryRun {
    std::string name;            // the file's, for the messages
    std::optional<CalcDate> on;  // the date to decay to; none: today, in each row's form
    OutputFormat format = OutputFormat::Csv;
};

// Writes the input's columns and the results, a row for each input row in
// its order. Returns 0, or 1 when the file or a row could not be processed;
// each such row names its problem in the error column and on `errors`.
int decayInventory(std::istream& in, const InventoryRun& run, std::ostream& out, std::ostream& errors);

#pragma once
// What nuclivo calc writes of its results: the result screen's lines, CSV
// records and JSON objects, every number from the single value the screen
// shows.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "sessionlog/sessionlog.h"

#include <nlohmann/json.hpp>

enum class OutputFormat { Text, Csv, Json };

// The number as the screen shows it, without the blank that stands for a
// plus sign: "14.3", "-.5", "1.234568E+07".
std::string screenNumber(float value);
// The shortest decimal that reads back to the same single value:
// "50.00345", "1e+20".
std::string exactNumber(float value);
// The value of a number text as a double; a JSON writer writes it with the
// text's own digits when they are at most 15.
double textValue(const std::string& numberText);

// The result columns that follow a calculation's inputs.
constexpr std::array<const char*, 3> ResultColumns{"decay_days", "remaining", "remaining_exact"};
void appendResultFields(std::vector<std::string>& fields, const DecayRecord& result);

// A JSON array written an element at a time, each on a line of its own.
struct JsonArrayWriter {
    std::ostream& out;
    bool empty = true;
};
using Json = nlohmann::ordered_json;
void writeJsonElement(JsonArrayWriter& writer, const Json& element);
void closeJsonArray(JsonArrayWriter& writer);

// One calculation, or a table of them toward the last row's period: the
// result screen's lines, a CSV header and records, or JSON (an array for a
// table).
void writeResult(std::ostream& out, OutputFormat format, const DecayRecord& result);
void writeTable(std::ostream& out, OutputFormat format, const std::vector<DecayRecord>& rows);

#pragma once
// What nuclivo calc writes of its results: the result screen's lines, CSV
// records and JSON objects, every number from the single value the screen
// shows.
#include <array>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/decayrecord.h"

#include <nlohmann/json.hpp>

enum class OutputFormat { Text, Csv, Json };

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
// The compact text of a JSON value; bytes that are not UTF-8 (a unit typed
// in another code) become U+FFFD.
std::string jsonText(const Json& json);
void writeJsonElement(JsonArrayWriter& writer, std::string_view element);
void closeJsonArray(JsonArrayWriter& writer);

// The bytes of a stream written to a file descriptor by write(2). The first
// write that fails is kept and nothing is written after it, so the stream
// goes bad at once and stays so.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor);
    ~DescriptorBuffer() override;
    // The errno of the failed write, 0 while none has failed.
    int error() const { return error_; }
    // Whether any byte has been handed to the system.
    bool wrote() const { return wrote_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool writeOut();
    int descriptor_;
    int error_ = 0;
    bool wrote_ = false;
    std::vector<char> buffer_;
};

// One calculation, or a table of them toward the last row's period: the
// result screen's lines, a CSV header and records, or JSON (an array for a
// table).
void writeResult(std::ostream& out, OutputFormat format, const DecayRecord& result);
void writeTable(std::ostream& out, OutputFormat format, const std::vector<DecayRecord>& rows);

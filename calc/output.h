#pragma once
// What nuclivo calc writes of its results: the result screen's lines, CSV
// records and JSON objects. Every number is the shortest decimal that reads
// back to the value (single under the screens' law, double under the exact
// one); the screens' number text has a column of its own.
#include <array>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"

#include <nlohmann/json.hpp>

enum class OutputFormat { Text, Csv, Json };

// The shortest decimal that reads back to the same single value:
// "50.00345", "1e+20".
std::string exactNumber(float value);
// The shortest decimal of a value under a law: of its single value under the
// screens' law, of the double under the exact one. A JSON number as well.
std::string lawNumber(double value, Law law);

// The result columns that follow a calculation's inputs: ResultColumns,
// then ConversionColumns for a conversion and ReleaseColumns for a release
// rule.
constexpr std::array<const char*, 4> ResultColumns{"decay_days", "remaining", "remaining_text", "law"};
constexpr std::array<const char*, 2> ConversionColumns{"converted", "converted_unit"};
constexpr std::array<const char*, 2> ReleaseColumns{"release_days", "release_date"};
// With a start date, "date" (the row's) ends them.
std::vector<std::string> resultColumns(bool converted, bool released, bool dated);
// The most bytes writeResultFields writes of a result.
std::size_t resultFieldsRoom(const Decay& result);
// Writes the fields of a result's columns from `at` on, a comma before each:
// remaining_text is the screens' number text, "" under the exact law;
// release_date "" without one. Returns the end.
char* writeResultFields(char* at, const Decay& result);
// The room writeLawNumber takes.
constexpr std::size_t LawNumberRoom = 32;
// Writes the shortest decimal of a value under a law from `at` on; returns the end.
char* writeLawNumber(char* at, double value, Law law);
// Appends the shortest decimal of a value under a law.
void appendLawNumber(std::string& out, double value, Law law);

// Copies `text` to `at`; returns its end there.
inline char* putText(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// Text gathered for one write and put in place through a pointer: a writer
// makes room once for the most its pieces may take, writes them on from
// room()'s place and ends the text where they end. A check of the room and
// a call for each piece would cost more than a short piece's bytes.
class TextBlock {
public:
    // The end of the text, with room for `bytes` more after it.
    char* room(std::size_t bytes) {
        if (bytes_.size() - size_ < bytes) bytes_.resize(size_ + bytes);
        return bytes_.data() + size_;
    }
    // The text now ends at `end`, within the room last made.
    void endAt(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }
    void append(std::string_view text) { endAt(putText(room(text.size()), text)); }
    std::string_view text() const { return {bytes_.data(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    std::string bytes_{};  // as many as the most room made; the text is the first size_
    std::size_t size_ = 0;
};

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
// Appends `"key":value` to an object's text, a comma before all but the first.
void appendJsonMember(std::string& object, std::string_view key, std::string_view value);
// The JSON members of the result columns, as writeResultFields: numbers as
// numbers, a text that is "" (remaining_text under the exact law, a
// missing release date) null.
void appendResultMembers(std::string& object, const Decay& result);
void closeJsonArray(JsonArrayWriter& writer);

// Writes bytes as out.write does, straight to the stream's buffer: the
// sentry of a formatted write costs more than a short row. A short write
// makes the stream bad, and a bad stream takes nothing.
void writeBytes(std::ostream& out, std::string_view bytes);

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
    // A block as large as half the buffer goes to the descriptor as it is,
    // after the bytes before it, rather than copied through the buffer.
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

private:
    bool writeOut();
    bool writeAll(const char* bytes, std::size_t count);
    int descriptor_;
    int error_ = 0;
    bool wrote_ = false;
    std::vector<char> buffer_;
};

// One calculation, or a table of them toward the last row's period: the
// result screen's lines, a CSV header and records, or JSON (an array for a
// table).
void writeResult(std::ostream& out, OutputFormat format, const Decay& result);
// A table is written a row at a time, so that its memory stays that of one
// row: begun and ended with its last row, the period's.
struct TableWriter {
    std::ostream& out;
    OutputFormat format;
    JsonArrayWriter json{out};
    std::string inputs{};  // a CSV row's first fields, the same on every row
    TextBlock line{};      // kept from row to row
};
void beginTable(TableWriter& table, const Decay& last);
void writeTableRow(TableWriter& table, const Decay& row);
void endTable(TableWriter& table, const Decay& last);

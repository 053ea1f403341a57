#include "calc/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "calc/csv.h"
#include "core/numbertext.h"
#include "core/printitems.h"
#include "core/resultlines.h"
#include "core/shortest.h"

namespace {

// The text of a line as printList writes it to the screen, without its end.
std::string lineText(const std::vector<PrintEntry>& entries) {
    std::string text;
    for (const PrintEntry& entry : entries) text += itemText(entry.item);
    return text;
}

// The shortest decimal that reads back to the value, into `text`; its end.
// From 2^24 (single) or 2^53 (double) on, where integers are no longer all
// held, in scientific form: 350487904256 is only as close as 3.504879e+11.
template <typename Number>
char* writeNumber(char (&text)[32], Number value) {
    constexpr Number Exact = std::is_same_v<Number, float> ? 16777216.0f : 9007199254740992.0;
    // A whole number below them whose last digit is not 0, days most often,
    // is its integer's digits: shorter than any scientific form (1e+06 is
    // shorter than 1000000, so a last 0 is left to the shortest decimal, as
    // is -0). output_test holds this road to std::to_chars.
    if (std::abs(value) < Exact && value == std::trunc(value)) {
        const auto whole = static_cast<std::int64_t>(value);
        if (whole % 10 != 0) return std::to_chars(text, text + sizeof text, whole).ptr;
    }
    return writeShortest(text, value, std::abs(value) >= Exact);
}

// A result's column, the text of its value, whether that is a text rather
// than a number, and whether it is the user's text, which may hold what
// CSV quotes (calc's own texts never do).
struct ResultField {
    std::string_view column, text;
    bool isText = false;
    bool typed = false;
};

// Calls `field` with each of a result's fields in the order of its columns
// (resultColumns): the one list that CSV records and JSON objects follow.
template <typename Field>
void forEachResultField(const Decay& result, Field&& field) {
    char number[32];
    const auto lawField = [&](std::string_view column, double value, Law law) {
        const char* const end =
            law == Law::Screens ? writeNumber(number, static_cast<float>(value)) : writeNumber(number, value);
        field(ResultField{column, std::string_view(number, static_cast<std::size_t>(end - number))});
    };
    lawField(ResultColumns[0], result.decayDays, result.law);
    lawField(ResultColumns[1], result.remaining, result.law);
    field(ResultField{ResultColumns[2],
                      result.law == Law::Screens ? screenNumber(static_cast<float>(result.remaining)) : "", true});
    field(ResultField{ResultColumns[3], lawName(result.law), true});
    if (!result.toUnit.empty()) {
        lawField(ConversionColumns[0], result.converted, result.law);
        field(ResultField{ConversionColumns[1], result.toUnit, true, true});
    }
    if (result.release) {
        lawField(ReleaseColumns[0], result.releaseDays, Law::Exact);
        field(ResultField{ReleaseColumns[1], result.releaseDate, true});
    }
    if (result.dated) field(ResultField{"date", result.date, true});
}

// A number of a text line: the screens' number text, or the exact law's
// shortest decimal with the blanks the screens' text has around it.
PrintItem lineNumber(double value, Law law) {
    if (law == Law::Screens) return static_cast<float>(value);
    return (value < 0 ? "" : " ") + lawNumber(value, law) + " ";
}

// The result screen's three lines, in the screens' text under their law.
std::array<std::string, 3> resultText(const Decay& result) {
    if (result.law == Law::Screens) {
        const auto lines = resultLines(screensRecord(result));
        return {lineText(lines[0]), lineText(lines[1]), lineText(lines[2])};
    }
    using enum PrintSeparator;
    const Law law = result.law;
    return {
        lineText({{"Half-life", Adjacent},
                  {lineNumber(result.halfLifeDays, law), Adjacent},
                  {"   Original", Adjacent},
                  {lineNumber(result.activity, law), Adjacent},
                  {result.unit, Adjacent},
                  {"   Decay time", Adjacent},
                  {lineNumber(result.decayDays, law), Adjacent},
                  {"days", EndOfLine}}),
        lineText(
            {{"Starting activity", Adjacent}, {lineNumber(result.activity, law), Adjacent}, {result.unit, EndOfLine}}),
        lineText({{"Activity remaining", Adjacent},
                  {lineNumber(result.remaining, law), Adjacent},
                  {result.unit, EndOfLine}})};
}

// The lines after the result: the conversion, then the law.
void writeLawLines(std::ostream& out, const Decay& result) {
    if (result.release) {
        out << "Release after " << lawNumber(result.releaseDays, Law::Exact) << " days";
        if (!result.releaseDate.empty()) out << ", on " << result.releaseDate;
        out << '\n';
    }
    if (!result.toUnit.empty())
        out << "Converted " << lawNumber(result.converted, result.law) << " " << result.toUnit << '\n';
    out << "Law " << lawName(result.law) << '\n';
}

// A table row in the result screen's words.
std::string rowLine(const Decay& row) {
    using enum PrintSeparator;
    return lineText({{"Decay time", Adjacent},
                     {lineNumber(row.decayDays, row.law), Adjacent},
                     {"days   Activity remaining", Adjacent},
                     {lineNumber(row.remaining, row.law), Adjacent},
                     {row.unit, EndOfLine}});
}

std::vector<std::string> csvHeader(const Decay& result) {
    std::vector<std::string> columns{"half_life_days", "activity", "unit"};
    const std::vector<std::string> results =
        resultColumns(!result.toUnit.empty(), result.release.has_value(), result.dated);
    columns.insert(columns.end(), results.begin(), results.end());
    return columns;
}

// The fields of a calculation's inputs: the same on every row of a table.
std::string inputFields(const Decay& result) {
    std::string fields;
    appendLawNumber(fields, result.halfLifeDays, result.law);
    fields += ',';
    appendLawNumber(fields, result.activity, result.law);
    fields += ',';
    appendCsvField(fields, result.unit);
    return fields;
}

// A CSV record of a calculation into `record`, after its inputs' fields.
void writeCsvRow(std::string& record, const std::string& inputs, const Decay& result) {
    record = inputs;
    appendResultFields(record, result);
    record += "\r\n";
}

std::string jsonObject(const Decay& result) {
    std::string object = "{";
    appendJsonMember(object, "half_life_days", lawNumber(result.halfLifeDays, result.law));
    appendJsonMember(object, "activity", lawNumber(result.activity, result.law));
    appendJsonMember(object, "unit", jsonText(result.unit));
    appendResultMembers(object, result);
    return object + "}";
}

void writeCsvHeader(std::ostream& out, const Decay& result) {
    std::string header;
    appendCsvRecord(header, csvHeader(result));
    out << header;
}

}  // namespace

std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string exactNumber(float value) {
    char text[32];
    return {text, writeNumber(text, value)};
}

void appendLawNumber(std::string& out, double value, Law law) {
    char text[32];
    out.append(text, law == Law::Screens ? writeNumber(text, static_cast<float>(value)) : writeNumber(text, value));
}

std::string lawNumber(double value, Law law) {
    std::string text;
    appendLawNumber(text, value, law);
    return text;
}

std::vector<std::string> resultColumns(bool converted, bool released, bool dated) {
    std::vector<std::string> columns(ResultColumns.begin(), ResultColumns.end());
    if (converted) columns.insert(columns.end(), ConversionColumns.begin(), ConversionColumns.end());
    if (released) columns.insert(columns.end(), ReleaseColumns.begin(), ReleaseColumns.end());
    if (dated) columns.emplace_back("date");
    return columns;
}

void appendResultFields(std::string& record, const Decay& result) {
    forEachResultField(result, [&record](const ResultField& field) {
        record += ',';
        if (field.typed) {
            appendCsvField(record, field.text);
        } else {
            record += field.text;
        }
    });
}

void appendJsonMember(std::string& object, std::string_view key, std::string_view value) {
    if (object.size() > 1) object += ',';
    object += jsonText(key);
    object += ':';
    object += value;
}

void appendResultMembers(std::string& object, const Decay& result) {
    forEachResultField(result, [&object](const ResultField& field) {
        appendJsonMember(object, field.column,
                         !field.isText        ? std::string(field.text)
                         : field.text.empty() ? std::string("null")
                                              : jsonText(field.text));
    });
}

void writeResult(std::ostream& out, OutputFormat format, const Decay& result) {
    switch (format) {
    case OutputFormat::Text:
        for (const std::string& line : resultText(result)) out << line << '\n';
        writeLawLines(out, result);
        break;
    case OutputFormat::Csv: {
        writeCsvHeader(out, result);
        std::string record;
        writeCsvRow(record, inputFields(result), result);
        out << record;
        break;
    }
    case OutputFormat::Json: out << jsonObject(result) << '\n'; break;
    }
}

void beginTable(TableWriter& table, const Decay& last) {
    if (table.format == OutputFormat::Text) {
        // The calculation's first two lines, then a line a row.
        const auto lines = resultText(last);
        table.out << lines[0] << '\n' << lines[1] << '\n';
    }
    if (table.format == OutputFormat::Csv) {
        writeCsvHeader(table.out, last);
        table.inputs = inputFields(last);
    }
}

void writeTableRow(TableWriter& table, const Decay& row) {
    switch (table.format) {
    case OutputFormat::Text: table.out << rowLine(row) << '\n'; break;
    case OutputFormat::Csv:
        writeCsvRow(table.line, table.inputs, row);
        writeBytes(table.out, table.line);
        break;
    case OutputFormat::Json: writeJsonElement(table.json, jsonObject(row)); break;
    }
}

void endTable(TableWriter& table, const Decay& last) {
    if (table.format == OutputFormat::Text) writeLawLines(table.out, last);
    if (table.format == OutputFormat::Json) closeJsonArray(table.json);
}

void writeBytes(std::ostream& out, std::string_view bytes) {
    const auto size = static_cast<std::streamsize>(bytes.size());
    if (out && out.rdbuf()->sputn(bytes.data(), size) != size) out.setstate(std::ios::badbit);
}

void writeJsonElement(JsonArrayWriter& writer, std::string_view element) {
    writer.out << (writer.empty ? "[\n" : ",\n") << element;
    writer.empty = false;
}

void closeJsonArray(JsonArrayWriter& writer) { writer.out << (writer.empty ? "[]\n" : "\n]\n"); }

DescriptorBuffer::DescriptorBuffer(int descriptor) : descriptor_(descriptor), buffer_(64 * 1024) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() { writeOut(); }

bool DescriptorBuffer::writeAll(const char* bytes, std::size_t count) {
    for (const char* const end = bytes + count; error_ == 0 && bytes < end;) {
        const ssize_t written = ::write(descriptor_, bytes, static_cast<std::size_t>(end - bytes));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        wrote_ = true;
        bytes += written;
    }
    return error_ == 0;
}

bool DescriptorBuffer::writeOut() {
    writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

std::streamsize DescriptorBuffer::xsputn(const char* bytes, std::streamsize count) {
    if (static_cast<std::size_t>(count) < buffer_.size() / 2) return std::streambuf::xsputn(bytes, count);
    return writeOut() && writeAll(bytes, static_cast<std::size_t>(count)) ? count : 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!writeOut()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return writeOut() ? 0 : -1; }

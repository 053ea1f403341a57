#include "calc/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <type_traits>

#include "calc/csv.h"
#include "core/numbertext.h"
#include "core/printitems.h"
#include "core/resultlines.h"

namespace {

// The text of a line as printList writes it to the screen, without its end.
std::string lineText(const std::vector<PrintEntry>& entries) {
    std::string text;
    for (const PrintEntry& entry : entries) text += itemText(entry.item);
    return text;
}

// The shortest decimal that reads back to the value. From 2^24 (single) or
// 2^53 (double) on, where integers are no longer all held, in scientific
// form: 350487904256 is only as close as 3.504879e+11.
template <typename Number>
std::string shortestText(Number value) {
    constexpr Number Exact = std::is_same_v<Number, float> ? 16777216.0f : 9007199254740992.0;
    char text[32];
    const auto written = std::abs(value) >= Exact
                             ? std::to_chars(text, text + sizeof text, value, std::chars_format::scientific)
                             : std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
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

std::string csvRecord(const Decay& result) {
    std::vector<std::string> fields{lawNumber(result.halfLifeDays, result.law), lawNumber(result.activity, result.law),
                                    result.unit};
    const std::vector<std::string> results = resultFields(result);
    fields.insert(fields.end(), results.begin(), results.end());
    std::string record;
    appendCsvRecord(record, fields);
    return record;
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

std::string exactNumber(float value) { return shortestText(value); }

std::string lawNumber(double value, Law law) {
    return law == Law::Screens ? shortestText(static_cast<float>(value)) : shortestText(value);
}

std::vector<std::string> resultColumns(bool converted, bool released, bool dated) {
    std::vector<std::string> columns(ResultColumns.begin(), ResultColumns.end());
    if (converted) columns.insert(columns.end(), ConversionColumns.begin(), ConversionColumns.end());
    if (released) columns.insert(columns.end(), ReleaseColumns.begin(), ReleaseColumns.end());
    if (dated) columns.emplace_back("date");
    return columns;
}

std::vector<std::string> resultFields(const Decay& result) {
    std::vector<std::string> fields{
        lawNumber(result.decayDays, result.law), lawNumber(result.remaining, result.law),
        result.law == Law::Screens ? screenNumber(static_cast<float>(result.remaining)) : std::string(),
        lawName(result.law)};
    if (!result.toUnit.empty()) fields.insert(fields.end(), {lawNumber(result.converted, result.law), result.toUnit});
    if (result.release) fields.insert(fields.end(), {lawNumber(result.releaseDays, Law::Exact), result.releaseDate});
    if (result.dated) fields.push_back(result.date);
    return fields;
}

void appendJsonMember(std::string& object, std::string_view key, std::string_view value) {
    if (object.size() > 1) object += ',';
    object += jsonText(key);
    object += ':';
    object += value;
}

void appendResultMembers(std::string& object, const Decay& result) {
    const std::vector<std::string> columns =
        resultColumns(!result.toUnit.empty(), result.release.has_value(), result.dated);
    const std::vector<std::string> fields = resultFields(result);
    // The texts among the columns: the rest are numbers.
    const std::array<std::string_view, 5> texts{ResultColumns[2], ResultColumns[3], ConversionColumns[1],
                                                ReleaseColumns[1], "date"};
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const bool text = std::ranges::find(texts, columns[index]) != texts.end();
        appendJsonMember(object, columns[index],
                         !text                   ? fields[index]
                         : fields[index].empty() ? std::string("null")
                                                 : jsonText(fields[index]));
    }
}

void writeResult(std::ostream& out, OutputFormat format, const Decay& result) {
    switch (format) {
    case OutputFormat::Text:
        for (const std::string& line : resultText(result)) out << line << '\n';
        writeLawLines(out, result);
        break;
    case OutputFormat::Csv:
        writeCsvHeader(out, result);
        out << csvRecord(result);
        break;
    case OutputFormat::Json: out << jsonObject(result) << '\n'; break;
    }
}

void beginTable(TableWriter& table, const Decay& last) {
    if (table.format == OutputFormat::Text) {
        // The calculation's first two lines, then a line a row.
        const auto lines = resultText(last);
        table.out << lines[0] << '\n' << lines[1] << '\n';
    }
    if (table.format == OutputFormat::Csv) writeCsvHeader(table.out, last);
}

void writeTableRow(TableWriter& table, const Decay& row) {
    switch (table.format) {
    case OutputFormat::Text: table.out << rowLine(row) << '\n'; break;
    case OutputFormat::Csv: table.out << csvRecord(row); break;
    case OutputFormat::Json: writeJsonElement(table.json, jsonObject(row)); break;
    }
}

void endTable(TableWriter& table, const Decay& last) {
    if (table.format == OutputFormat::Text) writeLawLines(table.out, last);
    if (table.format == OutputFormat::Json) closeJsonArray(table.json);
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

bool DescriptorBuffer::writeOut() {
    const char* at = pbase();
    while (error_ == 0 && at < pptr()) {
        const ssize_t count = ::write(descriptor_, at, static_cast<std::size_t>(pptr() - at));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            error_ = count < 0 ? errno : EIO;
            break;
        }
        wrote_ = true;
        at += count;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!writeOut()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return writeOut() ? 0 : -1; }

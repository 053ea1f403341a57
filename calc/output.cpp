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

// The shortest decimal that reads back to the value, from `at` on, which has
// LawNumberRoom characters; its end. From 2^24 (single) or 2^53 (double)
// on, where integers are no longer all held, in scientific form:
// 350487904256 is only as close as 3.504879e+11.
template <typename Number>
char* writeNumber(char* at, Number value) {
    constexpr Number Exact = std::is_same_v<Number, float> ? 16777216.0f : 9007199254740992.0;
    // A whole number below them whose last digit is not 0, days most often,
    // is its integer's digits: shorter than any scientific form (1e+06 is
    // shorter than 1000000, so a last 0 is left to the shortest decimal, as
    // is -0). output_test holds this road to std::to_chars.
    if (std::abs(value) < Exact && value == std::trunc(value)) {
        const auto whole = static_cast<std::int64_t>(value);
        if (whole % 10 != 0) return std::to_chars(at, at + LawNumberRoom, whole).ptr;
    }
    return writeShortest(at, value, std::abs(value) >= Exact);
}

// A result's column and its value: a number under a law; the screens' text
// of a number, none under the exact law; calc's own text; or the user's
// text, which may hold what CSV quotes (calc's own texts never do).
struct ResultField {
    enum class Kind { Number, ScreenText, Text, TypedText };
    std::string_view column;
    Kind kind;
    double number = 0;
    Law law = Law::Exact;
    std::string_view text{};
};

// Calls `field` with each of a result's fields in the order of its columns
// (resultColumns): the one list that CSV records and JSON objects follow.
template <typename Field>
void forEachResultField(const Decay& result, Field&& field) {
    using enum ResultField::Kind;
    field(ResultField{ResultColumns[0], Number, result.decayDays, result.law});
    field(ResultField{ResultColumns[1], Number, result.remaining, result.law});
    field(ResultField{ResultColumns[2], ScreenText, result.remaining, result.law});
    field(ResultField{ResultColumns[3], Text, 0, result.law, lawName(result.law)});
    if (!result.toUnit.empty()) {
        field(ResultField{ConversionColumns[0], Number, result.converted, result.law});
        field(ResultField{ConversionColumns[1], TypedText, 0, result.law, result.toUnit});
    }
    if (result.release) {
        field(ResultField{ReleaseColumns[0], Number, result.releaseDays, Law::Exact});
        field(ResultField{ReleaseColumns[1], Text, 0, result.law, result.releaseDate});
    }
    if (result.dated) field(ResultField{"date", Text, 0, result.law, result.date});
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
void writeCsvRow(TextBlock& record, const std::string& inputs, const Decay& result) {
    record.clear();
    char* at = putText(record.room(inputs.size() + resultFieldsRoom(result) + 2), inputs);
    at = writeResultFields(at, result);
    *at++ = '\r';
    *at++ = '\n';
    record.endAt(at);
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
    char text[LawNumberRoom];
    return {text, writeNumber(text, value)};
}

char* writeLawNumber(char* at, double value, Law law) {
    return law == Law::Screens ? writeNumber(at, static_cast<float>(value)) : writeNumber(at, value);
}

void appendLawNumber(std::string& out, double value, Law law) {
    char text[LawNumberRoom];
    out.append(text, writeLawNumber(text, value, law));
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

std::size_t resultFieldsRoom(const Decay& result) {
    // A comma and the most text of each field a result may have: four
    // numbers, the screens' text, the longer law's name and three texts.
    return 4 * (1 + LawNumberRoom) + 1 + ScreenNumberRoom + 1 + lawName(Law::Screens).size() + 1 +
           csvFieldRoom(result.toUnit.size()) + 1 + result.releaseDate.size() + 1 + result.date.size();
}

char* writeResultFields(char* at, const Decay& result) {
    forEachResultField(result, [&at](const ResultField& field) {
        *at++ = ',';
        switch (field.kind) {
        case ResultField::Kind::Number: at = writeLawNumber(at, field.number, field.law); break;
        case ResultField::Kind::ScreenText:
            if (field.law == Law::Screens) at = writeScreenNumber(at, static_cast<float>(field.number));
            break;
        case ResultField::Kind::Text: at = putText(at, field.text); break;
        case ResultField::Kind::TypedText: at = writeCsvField(at, field.text); break;
        }
    });
    return at;
}

void appendJsonMember(std::string& object, std::string_view key, std::string_view value) {
    if (object.size() > 1) object += ',';
    object += jsonText(key);
    object += ':';
    object += value;
}

void appendResultMembers(std::string& object, const Decay& result) {
    forEachResultField(result, [&object](const ResultField& field) {
        using enum ResultField::Kind;
        const std::string text = field.kind == ScreenText && field.law == Law::Screens
                                     ? screenNumber(static_cast<float>(field.number))
                                     : std::string(field.text);
        appendJsonMember(object, field.column,
                         field.kind == Number ? lawNumber(field.number, field.law)
                         : text.empty()       ? std::string("null")
                                              : jsonText(text));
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
        TextBlock record;
        writeCsvRow(record, inputFields(result), result);
        out << record.text();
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
        writeBytes(table.out, table.line.text());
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

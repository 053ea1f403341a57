#include "calc/output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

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

// A table row in the result screen's words.
std::string rowLine(const DecayRecord& row) {
    using enum PrintSeparator;
    return lineText({{"Decay time", Adjacent},
                     {row.decayDays, Adjacent},
                     {"days   Activity remaining", Adjacent},
                     {row.remainingActivity, Adjacent},
                     {row.unitsText, EndOfLine}});
}

const std::vector<std::string>& csvHeader() {
    static const std::vector<std::string> header = [] {
        std::vector<std::string> columns{"half_life_days", "activity", "unit"};
        columns.insert(columns.end(), ResultColumns.begin(), ResultColumns.end());
        return columns;
    }();
    return header;
}

std::string csvRecord(const DecayRecord& result) {
    std::vector<std::string> fields{screenNumber(result.halfLifeDays), screenNumber(result.startingActivity),
                                    result.unitsText};
    appendResultFields(fields, result);
    std::string record;
    appendCsvRecord(record, fields);
    return record;
}

Json jsonObject(const DecayRecord& result) {
    return Json{{"half_life_days", textValue(exactNumber(result.halfLifeDays))},
                {"activity", textValue(exactNumber(result.startingActivity))},
                {"unit", result.unitsText},
                {ResultColumns[0], textValue(exactNumber(result.decayDays))},
                {ResultColumns[1], textValue(screenNumber(result.remainingActivity))},
                {ResultColumns[2], textValue(exactNumber(result.remainingActivity))}};
}

void writeCsvHeader(std::ostream& out) {
    std::string header;
    appendCsvRecord(header, csvHeader());
    out << header;
}

}  // namespace

std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string exactNumber(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

double textValue(const std::string& numberText) {
    double value = 0;
    std::from_chars(numberText.data(), numberText.data() + numberText.size(), value);
    return value;
}

void appendResultFields(std::vector<std::string>& fields, const DecayRecord& result) {
    fields.push_back(screenNumber(result.decayDays));
    fields.push_back(screenNumber(result.remainingActivity));
    fields.push_back(exactNumber(result.remainingActivity));
}

void writeResult(std::ostream& out, OutputFormat format, const DecayRecord& result) {
    switch (format) {
    case OutputFormat::Text:
        for (const auto& line : resultLines(result)) out << lineText(line) << '\n';
        break;
    case OutputFormat::Csv:
        writeCsvHeader(out);
        out << csvRecord(result);
        break;
    case OutputFormat::Json: out << jsonText(jsonObject(result)) << '\n'; break;
    }
}

void writeTable(std::ostream& out, OutputFormat format, const std::vector<DecayRecord>& rows) {
    switch (format) {
    case OutputFormat::Text: {
        // The calculation's first two lines, then a line a row.
        const auto lines = resultLines(rows.back());
        out << lineText(lines[0]) << '\n' << lineText(lines[1]) << '\n';
        for (const DecayRecord& row : rows) out << rowLine(row) << '\n';
        break;
    }
    case OutputFormat::Csv:
        writeCsvHeader(out);
        for (const DecayRecord& row : rows) out << csvRecord(row);
        break;
    case OutputFormat::Json: {
        JsonArrayWriter writer{out};
        for (const DecayRecord& row : rows) writeJsonElement(writer, jsonText(jsonObject(row)));
        closeJsonArray(writer);
        break;
    }
    }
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

#include "calc/csv.h"

namespace {

enum class FieldState { Start, Unquoted, Quoted, AfterQuote };

}  // namespace

bool readCsvRecord(CsvReader& reader, CsvRecord& record) {
    if (!std::getline(reader.in, reader.line)) return false;
    record.line = reader.nextLine++;
    record.problem.clear();
    // The field strings are kept from record to record, so that reading
    // allocates only when a field grows past any before it.
    std::size_t count = 1;
    if (record.fields.empty()) record.fields.emplace_back();
    record.fields[0].clear();
    FieldState state = FieldState::Start;
    for (std::size_t at = 0;;) {
        const std::string& line = reader.line;
        const bool quoted = state == FieldState::Quoted;
        // A CR just before the line end goes with it, unless it is quoted.
        if (at == line.size() || (!quoted && at + 1 == line.size() && line[at] == '\r')) {
            if (!quoted) break;
            if (!std::getline(reader.in, reader.line)) {
                record.problem = "a quoted field is not closed";
                break;
            }
            ++reader.nextLine;  // the line end is the quoted field's
            record.fields[count - 1] += '\n';
            at = 0;
            continue;
        }
        const char c = line[at++];
        std::string& field = record.fields[count - 1];
        if (quoted) {
            if (c == '"')
                state = FieldState::AfterQuote;
            else
                field += c;
        } else if (c == ',') {
            if (count == record.fields.size()) record.fields.emplace_back();
            record.fields[count++].clear();
            state = FieldState::Start;
        } else if (state == FieldState::AfterQuote && c == '"') {
            field += '"';  // a doubled quote
            state = FieldState::Quoted;
        } else if (state == FieldState::Start && c == '"') {
            state = FieldState::Quoted;
        } else {
            // A quote inside an unquoted field is taken as it is.
            if (state == FieldState::AfterQuote && record.problem.empty())
                record.problem = "text after the closing quote of field " + std::to_string(count);
            field += c;
            state = FieldState::Unquoted;
        }
    }
    record.fields.resize(count);
    return true;
}

void appendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        appendCsvField(out, fields[i]);
    }
    out += "\r\n";
}

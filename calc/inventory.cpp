#include "calc/inventory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "calc/calculation.h"
#include "calc/csv.h"
#include "core/numbertext.h"

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);

// Where the columns the calculation reads are; None for one the header lacks.
struct Columns {
    std::size_t isotope = None, halfLife = None, activity = None, unit = None, referenceDate = None;
};

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Finds the columns by name, in any case; "" or what is wrong with the header.
std::string findColumns(const std::vector<std::string>& header, Columns& columns) {
    const std::array<std::pair<const char*, std::size_t*>, 5> named{{{"isotope", &columns.isotope},
                                                                     {"half_life_days", &columns.halfLife},
                                                                     {"activity", &columns.activity},
                                                                     {"unit", &columns.unit},
                                                                     {"reference_date", &columns.referenceDate}}};
    for (std::size_t index = 0; index < header.size(); ++index) {
        const std::string name = lowered(trimmed(header[index]));
        for (const auto& [columnName, at] : named) {
            if (name != columnName) continue;
            if (*at != None) return std::string("the header names ") + columnName + " twice";
            *at = index;
        }
    }
    if (columns.isotope == None && columns.halfLife == None)
        return "the header has no isotope or half_life_days column";
    if (columns.activity == None) return "the header has no activity column";
    if (columns.referenceDate == None) return "the header has no reference_date column";
    return {};
}

const std::string& field(const CsvRecord& record, std::size_t index) {
    static const std::string empty;
    return index < record.fields.size() ? record.fields[index] : empty;
}

struct Today {
    CalcDate typed = today(DateForm::Typed);
    CalcDate iso = today(DateForm::Iso);
};

// The half-life of a row from the one of its two columns that is given.
Reading rowHalfLife(const CsvRecord& record, const Columns& columns) {
    const std::string isotope(trimmed(field(record, columns.isotope)));
    const std::string halfLife(trimmed(field(record, columns.halfLife)));
    if (!isotope.empty() && !halfLife.empty()) return {0, "both isotope and half_life_days are given"};
    if (isotope.empty() && halfLife.empty()) return {0, "isotope or half_life_days is missing"};
    Reading reading = isotope.empty() ? readNumberText(halfLife) : readIsotopeText(isotope);
    if (!reading.problem.empty()) reading.problem.insert(0, isotope.empty() ? "half_life_days: " : "isotope: ");
    return reading;
}

// The row's calculation into `result`; "" or what is wrong with the row.
std::string calculateRow(const CsvRecord& record, const Columns& columns, std::size_t width, const InventoryRun& run,
                         const Today& now, DecayRecord& result) {
    if (!record.problem.empty()) return record.problem;
    if (record.fields.size() != width)
        return std::to_string(record.fields.size()) + " fields where the header has " + std::to_string(width);
    const Reading halfLife = rowHalfLife(record, columns);
    if (!halfLife.problem.empty()) return halfLife.problem;
    const std::string& activityText = field(record, columns.activity);
    if (trimmed(activityText).empty()) return "activity is missing";
    const Reading activity = readActivityText(activityText);
    if (!activity.problem.empty()) return "activity: " + activity.problem;
    const std::string& unit = field(record, columns.unit);
    if (unit.size() > MaxUnitLength) return "unit: longer than " + std::to_string(MaxUnitLength) + " characters";
    const std::string_view dateText = trimmed(field(record, columns.referenceDate));
    if (dateText.empty()) return "reference_date is missing";
    const std::optional<CalcDate> reference = readDate(dateText);
    if (!reference) return "reference_date: " + echoed(dateText) + " is no date (MMDDYY or YYYY-MM-DD)";
    const CalcDate on = run.on ? *run.on : reference->form == DateForm::Typed ? now.typed : now.iso;
    if (on.form != reference->form)
        return "reference_date: " + echoed(dateText) + " is not of the form of the date to decay to";
    std::string problem;
    const std::optional<DecayRecord> calculated = calculateDecay({.halfLifeDays = halfLife.value,
                                                                  .decayDays = daysFromTo(*reference, on),
                                                                  .startingActivity = activity.value,
                                                                  .unitsText = unit},
                                                                 problem);
    if (calculated) result = *calculated;
    return problem;
}

// calc's own columns, after the input's.
const std::array<std::string, 4> OwnColumns{ResultColumns[0], ResultColumns[1], ResultColumns[2], "error"};

// The output's names of the input's columns: each as it is, unless calc's
// own columns or an earlier column have it; then the first of NAME_2,
// NAME_3, ... that is free.
std::vector<std::string> uniqueNames(const std::vector<std::string>& header) {
    std::unordered_set<std::string> taken(OwnColumns.begin(), OwnColumns.end());
    std::unordered_map<std::string, int> nextSuffix;  // so that many alike are named in linear time
    std::vector<std::string> names;
    names.reserve(header.size());
    for (const std::string& name : header) {
        if (taken.insert(name).second) {
            names.push_back(name);
            continue;
        }
        int& suffix = nextSuffix.try_emplace(name, 2).first->second;
        std::string unique;
        do unique = name + "_" + std::to_string(suffix++);
        while (!taken.insert(unique).second);
        names.push_back(std::move(unique));
    }
    return names;
}

// The writing of the output rows, in either format.
struct RowWriter {
    const InventoryRun& run;
    std::vector<std::string> names;  // of the input's columns
    std::ostream& out;
    JsonArrayWriter json{out};
    std::vector<std::string> jsonKeys{};  // each name as a JSON key, with its colon
    std::vector<std::string> fields{};    // kept from row to row
    std::string line{};
};

void writeHeader(RowWriter& writer) {
    if (writer.run.format == OutputFormat::Json) {
        for (const std::string& name : writer.names) writer.jsonKeys.push_back(jsonText(name) + ':');
        for (const std::string& name : OwnColumns) writer.jsonKeys.push_back(jsonText(name) + ':');
        return;
    }
    writer.fields = writer.names;
    writer.fields.insert(writer.fields.end(), OwnColumns.begin(), OwnColumns.end());
    writer.line.clear();
    appendCsvRecord(writer.line, writer.fields);
    writer.out << writer.line;
}

// A row's object, written key by key: a JSON library's object would look up
// each key among those before it.
void writeJsonRow(RowWriter& writer, const DecayRecord* result, const std::string& problem) {
    const auto number = [result](auto value) { return result ? Json(textValue(value)) : Json(); };
    const std::array<Json, 4> own{number(exactNumber(result ? result->decayDays : 0)),
                                  number(screenNumber(result ? result->remainingActivity : 0)),
                                  number(exactNumber(result ? result->remainingActivity : 0)),
                                  result ? Json() : Json(problem)};
    std::string& line = writer.line;
    line = '{';
    for (std::size_t index = 0; index < writer.jsonKeys.size(); ++index) {
        if (index > 0) line += ',';
        line += writer.jsonKeys[index];
        line += jsonText(index < writer.fields.size() ? Json(writer.fields[index]) : own[index - writer.fields.size()]);
    }
    line += '}';
    writeJsonElement(writer.json, line);
}

// The input fields, as many as the header has columns, then the results or
// the problem.
void writeRow(RowWriter& writer, const CsvRecord& record, const DecayRecord* result, const std::string& problem) {
    const std::size_t width = writer.names.size();
    writer.fields.resize(width);
    for (std::size_t index = 0; index < width; ++index) writer.fields[index] = field(record, index);
    if (writer.run.format == OutputFormat::Json) {
        writeJsonRow(writer, result, problem);
        return;
    }
    if (result) {
        appendResultFields(writer.fields, *result);
    } else {
        writer.fields.insert(writer.fields.end(), ResultColumns.size(), std::string());
    }
    writer.fields.push_back(problem);
    writer.line.clear();
    appendCsvRecord(writer.line, writer.fields);
    writer.out << writer.line;
}

bool isBlankLine(const CsvRecord& record) {
    return record.problem.empty() && record.fields.size() == 1 && record.fields[0].empty();
}

}  // namespace

int decayInventory(CsvSource in, const InventoryRun& run, std::ostream& out, std::ostream& errors) {
    CsvReader reader{std::move(in)};
    CsvRecord header;
    const std::string where = "nuclivo calc: " + run.name;
    const auto readFailed = [&](const CsvRecord& at) {
        errors << where << " line " << at.line << ": " << std::strerror(reader.readError) << '\n';
        return 1;
    };
    if (!readCsvRecord(reader, header)) {
        if (reader.readError) return readFailed(header);
        errors << where << ": no header line\n";
        return 1;
    }
    Columns columns;
    std::string problem = header.problem.empty() ? findColumns(header.fields, columns) : header.problem;
    if (!problem.empty()) {
        errors << where << " line " << header.line << ": " << problem << '\n';
        return 1;
    }
    const Today now;
    RowWriter writer{run, uniqueNames(header.fields), out};
    writeHeader(writer);
    int status = 0;
    CsvRecord record;
    DecayRecord result;
    // Rows stop at the first failed write: the caller names it.
    while (out && readCsvRecord(reader, record)) {
        if (isBlankLine(record)) continue;
        problem = calculateRow(record, columns, header.fields.size(), run, now, result);
        writeRow(writer, record, problem.empty() ? &result : nullptr, problem);
        if (!problem.empty()) {
            errors << where << " line " << record.line << ": " << problem << '\n';
            status = 1;
        }
    }
    if (reader.readError) return readFailed(record);
    if (run.format == OutputFormat::Json) closeJsonArray(writer.json);
    return status;
}

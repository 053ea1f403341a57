#include "calc/inventory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "calc/calculation.h"
#include "calc/csv.h"

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);

// Where the columns the calculation reads are; None for one the header lacks.
struct Columns {
    std::size_t isotope = None, halfLife = None, activity = None, unit = None, referenceDate = None;
    std::string headerUnit{};  // of "Activity (mCi)", for rows without a unit
};

std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A header name as matched: lower case, without blanks, "_" and "-", and
// without a unit in parentheses at its end, which goes to `unit`.
std::string headerKey(std::string_view name, std::string& unit) {
    std::string_view text = trimmed(name);
    if (!text.empty() && text.back() == ')') {
        if (const std::size_t open = text.rfind('('); open != std::string_view::npos) {
            unit = trimmed(text.substr(open + 1, text.size() - open - 2));
            text = text.substr(0, open);
        }
    }
    std::string key;
    for (const char c : lowered(text))
        if (c != ' ' && c != '\t' && c != '_' && c != '-') key += c;
    return key;
}

// Finds the columns by name and their synonyms; "" or what is wrong with the header.
std::string findColumns(const std::vector<std::string_view>& header, Columns& columns) {
    struct Name {
        const char* key;
        std::size_t* at;
        const char* column;  // as messages name it
    };
    const std::array<Name, 10> named{{{"isotope", &columns.isotope, "isotope"},
                                      {"nuclide", &columns.isotope, "isotope"},
                                      {"radionuclide", &columns.isotope, "isotope"},
                                      {"halflifedays", &columns.halfLife, "half_life_days"},
                                      {"halflife", &columns.halfLife, "half_life_days"},
                                      {"activity", &columns.activity, "activity"},
                                      {"unit", &columns.unit, "unit"},
                                      {"referencedate", &columns.referenceDate, "reference_date"},
                                      {"date", &columns.referenceDate, "reference_date"},
                                      {"assaydate", &columns.referenceDate, "reference_date"}}};
    for (std::size_t index = 0; index < header.size(); ++index) {
        std::string unit;
        const std::string name = headerKey(header[index], unit);
        for (const auto& [key, at, column] : named) {
            if (name != key) continue;
            if (*at != None) return std::string("the header names ") + column + " twice";
            *at = index;
            if (at == &columns.activity) columns.headerUnit = unit;
        }
    }
    if (columns.isotope == None && columns.halfLife == None)
        return "the header has no isotope or half_life_days column";
    if (columns.activity == None) return "the header has no activity column";
    if (columns.referenceDate == None) return "the header has no reference_date column";
    return {};
}

std::string_view field(const CsvRecord& record, std::size_t index) {
    return index < record.fields.size() ? record.fields[index] : std::string_view();
}

// A date rows are decayed to, and its text in the decayed_to column, kept
// in a block of fixed size that a row copies in one move.
struct Target {
    static constexpr std::size_t Room = 16;  // more than dateText writes
    explicit Target(const CalcDate& on) : date(on) {
        const std::string written = dateText(date);
        size = std::min(written.size(), Room);
        std::copy_n(written.begin(), size, padded.begin());
    }
    std::string_view text() const { return {padded.data(), size}; }
    CalcDate date;
    std::array<char, Room> padded{};
    std::size_t size = 0;
};
// The date to decay to for each form of reference date: the run's, or today.
struct Targets {
    Target typed, iso;
};
Targets decayTargets(const InventoryRun& run) {
    if (run.on) return {Target{*run.on}, Target{*run.on}};
    return {Target{today(DateForm::Typed)}, Target{today(DateForm::Iso)}};
}

// The half-lives of the isotope and half-life columns' texts, kept as
// they are met: an inventory names few nuclides, and types few half-lives,
// on many rows. Each text has one place of Places by its hash, where it
// replaces whatever text was there, so that memory stays the same
// whatever the file.
struct HalfLives {
    struct Kept {
        std::string text;  // "" for a place not yet taken: no text looked up is blank
        IsotopeReading reading;
    };
    static constexpr std::size_t Places = 256;
    const NuclideTable& table;
    Law typedLaw;  // of a typed half-life's reading
    std::array<Kept, Places> isotopes{}, typed{};
};

// FNV-1a, of the few bytes of a text.
std::size_t placeOf(std::string_view text) {
    std::uint64_t hash = 14695981039346656037U;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211U;
    return static_cast<std::size_t>(hash % HalfLives::Places);
}

template <typename Read>
const IsotopeReading& keptReading(std::array<HalfLives::Kept, HalfLives::Places>& places, std::string_view text,
                                  Read read) {
    HalfLives::Kept& kept = places[placeOf(text)];
    if (!sameText(kept.text, text)) kept = {std::string(text), read(text)};
    return kept.reading;
}

// The half-life of a row and its law: the half-life column's when it is
// given, else the nuclide's.
const IsotopeReading& rowHalfLife(const CsvRecord& record, const Columns& columns, HalfLives& halfLives) {
    static const IsotopeReading missing{0, Law::Exact, "isotope or half_life_days is missing"};
    const std::string_view isotope = trimmed(field(record, columns.isotope));
    const std::string_view halfLife = trimmed(field(record, columns.halfLife));
    if (isotope.empty() && halfLife.empty()) return missing;
    if (halfLife.empty()) {
        return keptReading(halfLives.isotopes, isotope, [&](std::string_view text) {
            IsotopeReading reading = readIsotopeText(halfLives.table, text);
            if (!reading.problem.empty()) reading.problem.insert(0, "isotope: ");
            return reading;
        });
    }
    return keptReading(halfLives.typed, halfLife, [&](std::string_view text) {
        const Reading reading = readHalfLifeText(text, halfLives.typedLaw);
        if (!reading.problem.empty()) return IsotopeReading{0, Law::Exact, "half_life_days: " + reading.problem};
        return IsotopeReading{reading.value, Law::Exact, {}};
    });
}

// The row's calculation into `result` (whose unit, conversion and release
// are the run's) and the date it is decayed to; false, with `problem` what
// is wrong with the row, when it has none.
bool calculateRow(const CsvRecord& record, const Columns& columns, std::size_t width, const InventoryRun& run,
                  const Targets& targets, HalfLives& halfLives, Decay& result, const Target*& on,
                  std::string& problem) {
    problem.clear();
    const auto fail = [&problem](std::string why) {
        problem = std::move(why);
        return false;
    };
    if (!record.problem.empty()) return fail(record.problem);
    if (record.fields.size() != width)
        return fail(std::to_string(record.fields.size()) + " fields where the header has " + std::to_string(width));
    const IsotopeReading& halfLife = rowHalfLife(record, columns, halfLives);
    if (!halfLife.problem.empty()) return fail(halfLife.problem);
    const Law law = run.law.value_or(halfLife.law);
    const std::string_view activityText = field(record, columns.activity);
    if (isBlank(activityText)) return fail("activity is missing");
    const Reading activity = readLawActivity(activityText, law);
    if (!activity.problem.empty()) return fail("activity: " + activity.problem);
    const std::string_view unitField = field(record, columns.unit);
    const std::string_view unit = isBlank(unitField) ? columns.headerUnit : unitField;
    if (unit.size() > MaxUnitLength) return fail("unit: longer than " + std::to_string(MaxUnitLength) + " characters");
    const std::string_view referenceField = field(record, columns.referenceDate);
    if (isBlank(referenceField)) return fail("reference_date is missing");
    const std::optional<CalcDate> reference = readDate(referenceField);
    const auto referenceText = [referenceField] { return echoed(trimmed(referenceField)); };
    if (!reference) return fail("reference_date: " + referenceText() + " is no date (" + DateForms + ")");
    on = reference->form == DateForm::Typed ? &targets.typed : &targets.iso;
    if (on->date.form != reference->form)
        return fail("reference_date: " + referenceText() +
                    (reference->form == DateForm::Typed ? " is MMDDYY (the screens' calendar) and the date to decay to "
                                                          "Gregorian: the one is not counted against the other"
                                                        : " is Gregorian and the date to decay to MMDDYY (the screens' "
                                                          "calendar): the one is not counted against the other"));
    const auto single = [law](double value) { return law == Law::Screens ? static_cast<float>(value) : value; };
    result.law = law;
    result.halfLifeDays = single(halfLife.halfLifeDays);
    result.decayDays = daysFromTo(*reference, on->date);
    result.activity = single(activity.value);
    // Rows mostly share their units, or their units' lengths: a string's
    // assignment costs more than a few bytes' copy.
    if (!sameText(result.unit, unit)) {
        result.unit.resize(unit.size());
        for (std::size_t at = 0; at < unit.size(); ++at) result.unit[at] = unit[at];
    }
    result.start = reference;
    return calculate(result, problem);
}

// A row's nuclide as the summary groups it: the table's name or the key, or
// the half-life as given.
std::string nuclideOf(const CsvRecord& record, const Columns& columns) {
    const std::string_view halfLife = trimmed(field(record, columns.halfLife));
    if (!halfLife.empty()) return "half-life " + std::string(halfLife);
    std::string isotope(trimmed(field(record, columns.isotope)));
    if (isotope.size() == 1) isotope[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(isotope[0])));
    return nuclideName(isotope).value_or(isotope);
}

struct Total {
    std::string nuclide, unit;
    long rows = 0;
    double remaining = 0;
};

void addToSummary(std::vector<Total>& totals, std::string nuclide, const Decay& result) {
    std::string unit = result.toUnit.empty() ? result.unit : result.toUnit;
    const double remaining = result.toUnit.empty() ? result.remaining : result.converted;
    const auto same = std::ranges::find_if(
        totals, [&](const Total& total) { return total.nuclide == nuclide && total.unit == unit; });
    Total& total = same == totals.end() ? totals.emplace_back(Total{std::move(nuclide), std::move(unit)}) : *same;
    ++total.rows;
    total.remaining += remaining;
}

void writeSummary(std::ostream& out, OutputFormat format, const std::vector<Total>& totals) {
    std::string text;
    if (format == OutputFormat::Csv) appendCsvRecord(text, {"nuclide", "unit", "rows", "remaining"});
    JsonArrayWriter json{out};
    for (const Total& total : totals) {
        if (format == OutputFormat::Csv) {
            appendCsvRecord(
                text, {total.nuclide, total.unit, std::to_string(total.rows), lawNumber(total.remaining, Law::Exact)});
            continue;
        }
        std::string object = "{";
        appendJsonMember(object, "nuclide", jsonText(total.nuclide));
        appendJsonMember(object, "unit", jsonText(total.unit));
        appendJsonMember(object, "rows", std::to_string(total.rows));
        appendJsonMember(object, "remaining", lawNumber(total.remaining, Law::Exact));
        writeJsonElement(json, object + "}");
    }
    out << text;
    if (format == OutputFormat::Json) closeJsonArray(json);
}

// calc's own columns, after the input's: the date decayed to, the results
// and the conversion's, then the error.
std::vector<std::string> ownColumns(const InventoryRun& run) {
    std::vector<std::string> columns{"decayed_to"};
    const std::vector<std::string> results = resultColumns(!run.toUnit.empty(), run.release.has_value(), false);
    columns.insert(columns.end(), results.begin(), results.end());
    columns.push_back("error");
    return columns;
}

// The output's names of the input's columns: each as it is, unless calc's
// own columns or an earlier column have it; then the first of NAME_2,
// NAME_3, ... that is free.
std::vector<std::string> uniqueNames(const std::vector<std::string_view>& header, const std::vector<std::string>& own) {
    std::unordered_set<std::string> taken(own.begin(), own.end());
    std::unordered_map<std::string, int> nextSuffix;  // so that many alike are named in linear time
    std::vector<std::string> names;
    names.reserve(header.size());
    for (const std::string_view view : header) {
        const std::string name(view);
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
    const Columns& columns;
    std::vector<std::string> own;    // calc's columns
    std::vector<std::string> names;  // of the input's columns
    std::ostream& out;
    JsonArrayWriter json{out};
    std::vector<std::string> fields{};  // kept from row to row
    std::string line{};                 // a JSON row, or a CSV row's input fields written again
    TextBlock rows{};                   // CSV rows not yet handed to `out`
};

// CSV rows are handed to the stream in blocks of up to about this many
// bytes, and whenever the input is to be read: a write for each row would
// cost as much as its text, and each row is out before the next is waited for.
constexpr std::size_t RowBlockBytes = 64 * 1024;

void flushRows(RowWriter& writer) {
    writeBytes(writer.out, writer.rows.text());
    writer.rows.clear();
}

void writeHeader(RowWriter& writer) {
    if (writer.run.format == OutputFormat::Json) return;
    writer.fields = writer.names;
    writer.fields.insert(writer.fields.end(), writer.own.begin(), writer.own.end());
    appendCsvRecord(writer.line, writer.fields);
    writer.rows.append(writer.line);
}

// The JSON value of an input field: the number calc read from it, or its text.
std::string jsonField(const RowWriter& writer, std::size_t index, const Decay* result) {
    const std::string& text = writer.fields[index];
    if (result && index == writer.columns.activity) return lawNumber(result->activity, result->law);
    if (result && index == writer.columns.halfLife && readHalfLife(text).bare)
        return lawNumber(result->halfLifeDays, result->law);
    return jsonText(text);
}

// A row's object, written member by member: a JSON library's object would
// look up each key among those before it.
void writeJsonRow(RowWriter& writer, const Decay* result, const Target* on, const std::string& problem) {
    std::string& line = writer.line;
    line = '{';
    for (std::size_t index = 0; index < writer.fields.size(); ++index)
        appendJsonMember(line, writer.names[index], jsonField(writer, index, result));
    appendJsonMember(line, "decayed_to", on ? jsonText(on->text()) : "null");
    if (result) {
        appendResultMembers(line, *result);
    } else {
        for (std::size_t index = 1; index + 1 < writer.own.size(); ++index)
            appendJsonMember(line, writer.own[index], "null");
    }
    appendJsonMember(line, "error", result ? "null" : jsonText(problem));
    line += '}';
    writeJsonElement(writer.json, line);
}

// The input fields, as many as the header has columns, then the results or
// the problem.
void writeRow(RowWriter& writer, const CsvRecord& record, const Decay* result, const Target* on,
              const std::string& problem) {
    const std::size_t width = writer.names.size();
    if (writer.run.format == OutputFormat::Json) {
        writer.fields.resize(width);
        for (std::size_t index = 0; index < width; ++index) writer.fields[index] = field(record, index);
        writeJsonRow(writer, result, on, problem);
        return;
    }
    // The input's fields: the record's own bytes when they write back as they are.
    std::string_view inputs = record.text;
    if (!record.verbatim || record.fields.size() != width) {
        std::string& line = writer.line;
        line.clear();
        for (std::size_t index = 0; index < width; ++index) {
            if (index > 0) line += ',';
            appendCsvField(line, field(record, index));
        }
        inputs = line;
    }
    const std::size_t own = result ? Target::Room + resultFieldsRoom(*result) : writer.own.size();
    char* at = putText(writer.rows.room(inputs.size() + own + csvFieldRoom(problem.size()) + 4), inputs);
    *at++ = ',';
    if (result) {
        std::memcpy(at, on->padded.data(), Target::Room);  // a date: never quoted
        at += on->size;
        at = writeResultFields(at, *result);
    } else {
        at = std::fill_n(at, writer.own.size() - 2, ',');  // the empty fields up to the error's
    }
    *at++ = ',';
    if (!problem.empty()) at = writeCsvField(at, problem);
    *at++ = '\r';
    *at++ = '\n';
    writer.rows.endAt(at);
    if (writer.rows.size() >= RowBlockBytes) flushRows(writer);
}

bool isBlankLine(const CsvRecord& record) {
    return record.problem.empty() && record.fields.size() == 1 && record.fields[0].empty();
}

}  // namespace

int decayInventory(CsvSource in, const InventoryRun& run, std::ostream& out, std::ostream& errors) {
    RowWriter* rows = nullptr;  // once the header is read
    CsvReader reader{[&rows, source = std::move(in)](char* buffer, std::size_t size) {
        if (rows) flushRows(*rows);
        return source(buffer, size);
    }};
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
    const Targets targets = decayTargets(run);
    static const NuclideTable builtIn;
    HalfLives halfLives{run.table ? *run.table : builtIn, run.law.value_or(Law::Exact)};
    const std::vector<std::string> own = ownColumns(run);
    std::ostringstream noRows;
    noRows.setstate(std::ios::badbit);  // takes nothing, and is no failed output
    // The header's fields are not kept past the next read.
    const std::size_t width = header.fields.size();
    RowWriter writer{run, columns, own, uniqueNames(header.fields, own), run.rows ? out : noRows};
    writeHeader(writer);
    rows = &writer;
    std::vector<Total> totals;
    int status = 0;
    CsvRecord record;
    Decay result{.toUnit = run.toUnit, .release = run.release};
    const Target* on = nullptr;
    // Rows stop at the first failed write: the caller names it.
    while (out && readCsvRecord(reader, record)) {
        if (isBlankLine(record)) continue;
        const bool calculated = calculateRow(record, columns, width, run, targets, halfLives, result, on, problem);
        writeRow(writer, record, calculated ? &result : nullptr, calculated ? on : nullptr, problem);
        if (run.summary && calculated) addToSummary(totals, nuclideOf(record, columns), result);
        if (!calculated) {
            errors << where << " line " << record.line << ": " << problem << '\n';
            status = 1;
        }
    }
    if (run.format == OutputFormat::Csv) flushRows(writer);  // the rows before a failed read too
    if (reader.readError) return readFailed(record);
    if (run.format == OutputFormat::Json) closeJsonArray(writer.json);
    if (run.summary) writeSummary(*run.summary, run.format, totals);
    return status;
}

#include "calc/csv.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

enum class FieldState { Start, Unquoted, Quoted, AfterQuote };
// What a byte of a record does to its field.
enum class Action { Keep, Drop, NextField, TextAfterQuote };

struct Step {
    FieldState state;
    Action action;
};

Step step(FieldState state, char c) {
    if (state == FieldState::Quoted)
        return c == '"' ? Step{FieldState::AfterQuote, Action::Drop} : Step{FieldState::Quoted, Action::Keep};
    if (c == ',') return {FieldState::Start, Action::NextField};
    if (c == '"' && state == FieldState::AfterQuote) return {FieldState::Quoted, Action::Keep};  // a doubled quote
    if (c == '"' && state == FieldState::Start) return {FieldState::Quoted, Action::Drop};
    // A quote inside an unquoted field is taken as it is.
    return {FieldState::Unquoted, state == FieldState::AfterQuote ? Action::TextAfterQuote : Action::Keep};
}

// After the bytes read, the buffer holds Padding zero bytes, so that the
// whole-line walk reads eight at a time from anywhere among them and stops
// at the first zero after them.
constexpr std::size_t Padding = 8;

// Reads the next block after the buffer's bytes, dropping those before the
// record being read. False when nothing more came: the end, or a failure.
bool fill(CsvReader& reader) {
    if (reader.ended) return false;
    reader.buffer.erase(0, reader.position);
    reader.filled -= reader.position;
    reader.position = 0;
    const std::size_t kept = reader.filled;
    reader.buffer.resize(kept + MaxRecordBytes);
    long count;
    do count = reader.source(reader.buffer.data() + kept, MaxRecordBytes);
    while (count < 0 && errno == EINTR);
    if (count < 0) reader.readError = errno;
    reader.filled = kept + static_cast<std::size_t>(std::max(count, 0L));
    reader.buffer.resize(reader.filled);
    reader.buffer.append(Padding, '\0');
    reader.ended = count <= 0;
    return count > 0;
}

// The first block read tells the line ends (one read: a row is written
// before the next is waited for); a byte order mark is passed over.
void startInput(CsvReader& reader) {
    fill(reader);
    const std::string_view first(reader.buffer.data(), reader.filled);
    reader.lineEnd =
        first.find('\n') == std::string_view::npos && first.find('\r') != std::string_view::npos ? '\r' : '\n';
    if (first.starts_with("\xEF\xBB\xBF")) reader.position = 3;
}

// Where the record at the reader's position ends, in bytes from there.
struct Extent {
    std::size_t content = 0;   // the record's bytes, without its line end
    std::size_t consumed = 0;  // with it
    int lines = 0;             // the physical lines read
    std::string problem{};
    bool passOverLine = false;  // too long: the rest up to a line end is passed over
};

// 1 for the CR of a CR LF line end at `at`.
std::size_t carriageReturnBefore(const CsvReader& reader, std::size_t at) {
    return reader.lineEnd == '\n' && at > 0 && reader.buffer[reader.position + at - 1] == '\r' ? 1 : 0;
}

// The record ended at the line end `at`, the `lines`-th of the record.
Extent endedAt(const CsvReader& reader, std::size_t at, int lines, std::string problem = {}) {
    return {at - carriageReturnBefore(reader, at), at + 1, lines, std::move(problem)};
}

// Finds the record's end, reading on as far as MaxRecordBytes. False when a
// read fails.
bool findRecord(CsvReader& reader, Extent& extent) {
    constexpr std::size_t Unseen = static_cast<std::size_t>(-1);
    FieldState state = FieldState::Start;
    int lines = 0;
    // The first line end inside the quoted field being read, and its line.
    std::size_t quoteLineEnd = Unseen;
    int quoteLines = 0;
    for (std::size_t at = 0;; ++at) {
        const bool tooLong = at == MaxRecordBytes;
        if (tooLong || (reader.position + at == reader.filled && !fill(reader))) {
            if (!tooLong && reader.readError) return false;
            const bool open = state == FieldState::Quoted;
            const std::string limit = std::to_string(MaxRecordBytes) + " bytes";
            if (open && quoteLineEnd != Unseen)
                extent = endedAt(reader, quoteLineEnd, quoteLines,
                                 "a quoted field is not closed" + (tooLong ? " within " + limit : std::string()));
            else if (tooLong)
                extent = {MaxRecordBytes, at, lines + 1, "longer than " + limit, true};
            else
                extent = {at, at, lines + 1, open ? "a quoted field is not closed" : ""};
            return true;
        }
        const char c = reader.buffer[reader.position + at];
        if (c == reader.lineEnd) {
            ++lines;
            if (state != FieldState::Quoted) {
                extent = endedAt(reader, at, lines);
                return true;
            }
            if (quoteLineEnd == Unseen) {
                quoteLineEnd = at;
                quoteLines = lines;
            }
            continue;
        }
        const FieldState before = state;
        state = step(state, c).state;
        if (before == FieldState::Start && state == FieldState::Quoted) quoteLineEnd = Unseen;
    }
}

void parseFields(std::string_view bytes, CsvRecord& record) {
    record.problem.clear();
    record.verbatim = false;
    record.text = {};
    // The fields are written one after another into the record's own text,
    // which is kept from record to record, and cut out of it at the end.
    std::string& text = record.unquoted;
    text.clear();
    std::vector<std::size_t> ends;
    FieldState state = FieldState::Start;
    for (const char c : bytes) {
        const Step next = step(state, c);
        state = next.state;
        switch (next.action) {
        case Action::Keep: text += c; break;
        case Action::Drop: break;
        case Action::NextField: ends.push_back(text.size()); break;
        case Action::TextAfterQuote:
            if (record.problem.empty())
                record.problem = "text after the closing quote of field " + std::to_string(ends.size() + 1);
            text += c;
            break;
        }
    }
    ends.push_back(text.size());
    record.fields.clear();
    std::size_t start = 0;
    for (const std::size_t end : ends) {
        record.fields.emplace_back(text.data() + start, end - start);
        start = end;
    }
}

// A word of eight bytes with `byte` in each.
constexpr std::uint64_t everyByte(unsigned char byte) { return 0x0101010101010101U * byte; }

// The eight bytes at `bytes` as a word whose lowest byte is the first.
std::uint64_t loadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Bit 7 of each byte of the word that is below '-': the comma, the quote,
// CR and LF, and the blanks and controls, which the reader looks at and
// passes over. A byte's low seven bits plus 0x53 reach bit 7 from '-' up
// and never carry into the next byte, so no byte is marked for another.
std::uint64_t belowDash(std::uint64_t word) {
    constexpr std::uint64_t Low = everyByte(0x7F);
    return ~(((word & Low) + everyByte(0x80 - '-')) | word | Low);
}

// A record's fields written over those of the record before, which most
// often has as many: they are rarely made anew.
struct FieldsWriter {
    std::vector<std::string_view>& fields;
    std::string_view* at = fields.data();
    std::string_view* end = std::to_address(fields.end());

    void add(const char* from, const char* to) {
        if (at == end) {
            const auto count = static_cast<std::size_t>(at - fields.data());
            fields.resize(2 * count + 8);
            at = fields.data() + count;
            end = fields.data() + fields.size();
        }
        *at++ = std::string_view(from, static_cast<std::size_t>(to - from));
    }
    // Drops the fields of the record before that are left.
    void finish() { fields.erase(fields.begin() + (at - fields.data()), fields.end()); }
};

// Most records are one whole line in the buffer, well formed, their quoted
// fields closed on it without a doubled quote: such a record is read here
// field by field, as the byte-by-byte reading above would read it, its
// fields the buffer's bytes. False, with nothing read, for any other record.
// One walk over the bytes below '-' finds the fields, the quotes and the
// line end; the tests and the fuzzer hold it to the byte-by-byte road with
// whole lines and fields at every place in a word.
bool readWholeLine(CsvReader& reader, CsvRecord& record) {
    const char* const start = reader.buffer.data() + reader.position;
    const char* const end = reader.buffer.data() + reader.filled;  // the padding's first zero, which ends the walk
    const char* word = start;
    std::uint64_t marks = belowDash(loadWord(word));
    // The byte of the lowest mark left, from the word with one.
    const auto marked = [&] {
        while (!marks) {
            word += 8;
            marks = belowDash(loadWord(word));
        }
        return word + static_cast<unsigned>(std::countr_zero(marks)) / 8;
    };
    // Passes over that one to the next: the mark is cleared last, where its
    // test for the next word is the clearing's own.
    const auto next = [&] {
        marks &= marks - 1;
        return marked();
    };
    // The bytes of the line end at `at`: the reader's, or CR LF; 0 for none.
    const auto lineEndAt = [&reader](const char* at) -> std::size_t {
        if (*at == reader.lineEnd) return 1;
        return *at == '\r' && at[1] == '\n' ? 2 : 0;
    };
    // Written again, a field is quoted when it holds a comma, a quote or a
    // line end: the bytes are the same when the quoted fields are those
    // that hold a comma, and no other byte is a quote, a CR or an LF.
    bool verbatim = true;
    FieldsWriter fields{record.fields};
    const char* field = start;
    for (const char* at = marked();; at = next()) {
        if (*at == ',') [[likely]] {
            fields.add(field, at);
            field = at + 1;
            continue;
        }
        if (at == end) return false;  // no line end in the bytes read
        std::size_t ended = 0;
        if (*at == '"' && at == field) {
            bool comma = false;
            const char* close = next();
            for (; *close != '"'; close = next()) {
                if (*close == reader.lineEnd || close == end) return false;  // not closed on the line
                comma = comma || *close == ',';
                verbatim = verbatim && *close != '\r' && *close != '\n';
            }
            at = next();
            // Doubled, or text after it.
            if (at != close + 1 || (*at != ',' && !(ended = lineEndAt(at)))) return false;
            fields.add(field + 1, close);
            verbatim = verbatim && comma;
            field = at + 1;
            if (!ended) continue;
        } else if (*at == '"' || !(ended = lineEndAt(at))) {
            // A quote inside an unquoted field, a lone CR or an LF in an old
            // Mac file is the field's own; a blank is nothing to the reader.
            verbatim = verbatim && *at != '"' && *at != '\r' && *at != '\n';
            continue;
        } else {
            fields.add(field, at);
        }
        const auto length = static_cast<std::size_t>(at - start);
        if (length + ended > MaxRecordBytes) return false;
        fields.finish();
        record.problem.clear();
        record.verbatim = verbatim;
        record.text = verbatim ? std::string_view(start, length) : std::string_view();
        reader.position += length + ended;
        ++reader.nextLine;
        return true;
    }
}

void passOverLine(CsvReader& reader) {
    for (;;) {
        const std::size_t end =
            std::string_view(reader.buffer.data(), reader.filled).find(reader.lineEnd, reader.position);
        if (end != std::string::npos) {
            reader.position = end + 1;
            return;
        }
        reader.position = reader.filled;
        if (!fill(reader)) return;
    }
}

// The record at the reader's position read byte by byte; false when a read
// fails. Out of line: its frame and its strings would weigh on every record
// read whole.
[[gnu::noinline]] bool readByBytes(CsvReader& reader, CsvRecord& record) {
    Extent extent;
    if (!findRecord(reader, extent)) return false;
    parseFields(std::string_view(reader.buffer).substr(reader.position, extent.content), record);
    if (!extent.problem.empty()) record.problem = std::move(extent.problem);
    reader.position += extent.consumed;
    if (extent.passOverLine) passOverLine(reader);
    reader.nextLine += extent.lines;
    return true;
}

}  // namespace

CsvSource textSource(std::string_view text) {
    return [text](char* buffer, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.begin(), count, buffer);
        text.remove_prefix(count);
        return static_cast<long>(count);
    };
}

CsvSource descriptorSource(int descriptor) {
    return [descriptor](char* buffer, std::size_t size) { return static_cast<long>(::read(descriptor, buffer, size)); };
}

bool readCsvRecord(CsvReader& reader, CsvRecord& record) {
    if (!reader.lineEnd) startInput(reader);
    record.line = reader.nextLine;
    if (reader.position == reader.filled && !fill(reader)) return false;
    return readWholeLine(reader, record) || readByBytes(reader, record);
}

char* writeCsvField(char* at, std::string_view field) {
    static constexpr std::array<bool, 256> Quoted = [] {
        std::array<bool, 256> quoted{};
        for (const char c : {',', '"', '\r', '\n'}) quoted[static_cast<unsigned char>(c)] = true;
        return quoted;
    }();
    if (std::none_of(field.begin(), field.end(), [](char c) { return Quoted[static_cast<unsigned char>(c)]; }))
        return std::copy(field.begin(), field.end(), at);
    *at++ = '"';
    for (const char c : field) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

void appendCsvField(std::string& out, std::string_view field) {
    const std::size_t size = out.size();
    out.resize(size + csvFieldRoom(field.size()));
    out.resize(static_cast<std::size_t>(writeCsvField(out.data() + size, field) - out.data()));
}

void appendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        appendCsvField(out, fields[i]);
    }
    out += "\r\n";
}

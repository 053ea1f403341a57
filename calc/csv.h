#pragma once
// CSV as RFC 4180 has it: fields separated by commas, records by line ends
// (CR LF, or LF alone when read); a field that holds a comma, a quote or a
// line end is quoted, its quotes doubled.
//
// Reading takes the memory of one record at most, whatever the input:
// - A record has at most MaxRecordBytes bytes, its line end included. A
//   longer one is read as far as the limit, named as too long, and the rest
//   of it passed over up to the next line end, quotes or not.
// - A quoted field that is not closed within that reach (before the end of
//   the input, or the limit) is taken for a stray quote: the record ends
//   with the physical line where that field opened, the field closed there,
//   and reading goes on with the line after. So a stray quote costs its own
//   row, and the rows after it are read as rows.
// - A UTF-8 byte order mark at the start is passed over.
// - An input whose first block read (MaxRecordBytes from a file, or all of
//   it when shorter) has a CR and no LF comes from an old Mac: its line ends
//   are CR alone. Elsewhere a CR is a line end only just before an LF.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The longest record a reader takes, in bytes.
constexpr std::size_t MaxRecordBytes = 64 * 1024;

// Where a reader's bytes come from: up to `size` bytes into `buffer`; the
// count, 0 at the end of the input, or -1 with errno set.
using CsvSource = std::function<long(char* buffer, std::size_t size)>;
// The bytes of `text`, which must outlive the reader.
CsvSource textSource(std::string_view text);
// read(2) on an open descriptor.
CsvSource descriptorSource(int descriptor);

// Reads records one at a time; nothing of the records before is kept.
struct CsvReader {
    CsvSource source;
    int nextLine = 1;          // the line number of the next physical line
    int readError = 0;         // the errno of a failed read, which ends the input
    std::string buffer{};      // the bytes read, then a few of the reader's own
    std::size_t filled = 0;    // the bytes read into buffer
    std::size_t position = 0;  // of the next record in buffer
    bool ended = false;        // the source has given its last byte
    char lineEnd = 0;          // '\n', or '\r' in an old Mac file; 0 before the first read
};

struct CsvRecord {
    // Valid until the next read into the record or from its reader: they
    // are the reader's bytes where they can be, else the record's own.
    std::vector<std::string_view> fields;
    int line = 0;         // where the record begins, from 1
    std::string problem;  // what is malformed, "" when nothing is
    // The record's bytes without its line end, when writing its fields
    // (appendCsvRecord) gives these bytes again, so that they may be copied
    // as they are; otherwise false and "".
    bool verbatim = false;
    std::string_view text{};
    std::string unquoted{};  // the fields that are not the reader's bytes, kept from record to record
};

// The next record; false at the end of the input, or when a read fails
// (readError, and `record.line` the line it was reaching). A blank line is
// a record of one empty field. A malformed record is read as well as it
// goes and its problem named.
bool readCsvRecord(CsvReader& reader, CsvRecord& record);

// The blanks around a field's text: spaces and tabs.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
// A field without the blanks around it.
inline std::string_view trimmed(std::string_view field) {
    const char* first = field.data();
    const char* last = first + field.size();
    while (first < last && isBlank(*first)) ++first;
    while (last > first && isBlank(last[-1])) --last;
    return {first, static_cast<std::size_t>(last - first)};
}
// Whether a field is empty but for blanks: trimmed(field).empty(), without
// looking past its first other character.
inline bool isBlank(std::string_view field) {
    return field.empty() || (isBlank(field.front()) && trimmed(field).empty());
}

// Whether two short texts are the same, byte by byte: for a few bytes a
// library compare's call costs more than the comparing.
inline bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t at = 0; at < a.size(); ++at)
        if (a[at] != b[at]) return false;
    return true;
}

// The most bytes a field of `size` bytes takes written: all quotes, doubled.
constexpr std::size_t csvFieldRoom(std::size_t size) { return 2 * size + 2; }
// Writes `field` from `at` on, quoted when it must be, in at most
// csvFieldRoom(field.size()) bytes; returns the end.
char* writeCsvField(char* at, std::string_view field);
// Appends `field`, quoted when it must be.
void appendCsvField(std::string& out, std::string_view field);
// Appends the fields as one record ended by CR LF.
void appendCsvRecord(std::string& out, const std::vector<std::string>& fields);

#pragma once
// CSV as RFC 4180 has it: fields separated by commas, records by line ends
// (CR LF, or LF alone when read); a field that holds a comma, a quote or a
// line end is quoted, its quotes doubled.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// Reads records one at a time from a stream; nothing of the records before
// is kept.
struct CsvReader {
    std::istream& in;
    int nextLine = 1;    // the line number of the next physical line
    std::string line{};  // the physical line being read
};

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;         // where the record begins, from 1
    std::string problem;  // what is malformed, "" when nothing is
};

// The next record; false at the end of the input. A blank line is a record
// of one empty field. A malformed record is read to its end as well as it
// goes and its problem named.
bool readCsvRecord(CsvReader& reader, CsvRecord& record);

// Appends `field`, quoted when it must be.
void appendCsvField(std::string& out, std::string_view field);
// Appends the fields as one record ended by CR LF.
void appendCsvRecord(std::string& out, const std::vector<std::string>& fields);

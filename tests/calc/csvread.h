#pragma once
// What a CSV reader gives for a text read in blocks of chosen sizes: for the
// reader's tests and its fuzzer, which hold the whole-line road to the
// byte-by-byte one.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/csv.h"

struct CsvRead {
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;
    std::vector<std::string> problems;
    std::vector<std::optional<std::string>> verbatim;  // each record's text when it is verbatim
};

// The same records, lines and problems: whether a record is verbatim is the
// whole-line road's to know, and may differ.
inline bool sameRecords(const CsvRead& a, const CsvRead& b) {
    return a.records == b.records && a.lines == b.lines && a.problems == b.problems;
}

inline CsvRead readAllRecords(CsvReader& reader) {
    CsvRead read;
    CsvRecord record;
    while (readCsvRecord(reader, record)) {
        read.records.emplace_back(record.fields.begin(), record.fields.end());
        read.lines.push_back(record.line);
        read.problems.push_back(record.problem);
        read.verbatim.push_back(record.verbatim ? std::optional<std::string>(record.text) : std::nullopt);
    }
    return read;
}

// The records of `text` from a source that gives `first` bytes, then `then` a read.
inline CsvRead readInBlocks(std::string_view text, std::size_t first, std::size_t then) {
    CsvSource whole = textSource(text);
    CsvReader reader{[whole, first, then](char* buffer, std::size_t size) mutable {
        return whole(buffer, std::min(size, std::exchange(first, then)));
    }};
    return readAllRecords(reader);
}

// The length of the text's first line, line end included: a first read that
// tells the line ends as the whole text does.
inline std::size_t firstLineLength(std::string_view text) {
    const std::size_t end = text.find(text.find('\n') != std::string_view::npos ? '\n' : '\r');
    return end == std::string_view::npos ? text.size() : end + 1;
}

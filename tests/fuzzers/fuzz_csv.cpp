// Reading CSV: a record read from a whole line in the buffer is the record
// the byte-by-byte reading gives, whatever the bytes, and one read as
// verbatim is written again as its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/csv.h"

namespace {

struct Read {
    std::vector<std::vector<std::string>> fields;
    std::vector<int> lines;
    std::vector<std::string> problems;
    bool operator==(const Read&) const = default;
};

// The records of `text` when the source gives `first` bytes, then `then` a read.
Read readAll(std::string_view text, std::size_t first, std::size_t then) {
    CsvSource whole = textSource(text);
    CsvReader reader{[whole, first, then](char* buffer, std::size_t size) mutable {
        return whole(buffer, std::min(size, std::exchange(first, then)));
    }};
    Read read;
    CsvRecord record;
    while (readCsvRecord(reader, record)) {
        read.fields.emplace_back(record.fields.begin(), record.fields.end());
        read.lines.push_back(record.line);
        read.problems.push_back(record.problem);
        // A verbatim record's fields are written again as its bytes.
        if (record.verbatim) {
            std::string written;
            appendCsvRecord(written, read.fields.back());
            if (written != std::string(record.text) + "\r\n") std::abort();
        }
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first read tells the line ends: the same block in both, then the
    // rest whole or a byte at a time.
    const std::size_t firstLine = text.find(text.find('\n') != std::string_view::npos ? '\n' : '\r');
    const std::size_t first = firstLine == std::string_view::npos ? size : firstLine + 1;
    if (readAll(text, first, MaxRecordBytes) != readAll(text, first, 1)) std::abort();
    return 0;
}

// Reading CSV: a record read from a whole line in the buffer is the record
// the byte-by-byte reading gives, whatever the bytes, and one read as
// verbatim is written again as its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/csv.h"
#include "tests/calc/csvread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first read tells the line ends: the same block in both, then the
    // rest whole or a byte at a time.
    const CsvRead whole = readInBlocks(text, firstLineLength(text), MaxRecordBytes);
    if (!sameRecords(whole, readInBlocks(text, firstLineLength(text), 1))) std::abort();
    for (std::size_t index = 0; index < whole.records.size(); ++index) {
        if (!whole.verbatim[index]) continue;
        std::string written;
        appendCsvRecord(written, whole.records[index]);
        if (written != *whole.verbatim[index] + "\r\n") std::abort();
    }
    return 0;
}

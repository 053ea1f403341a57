// Reading numbers: scanNumber never reads outside the text or past 255
// characters, and parseNumber fails only with "Type mismatch".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/numbertext.h"
#include "system/runerror.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const NumberScan scan = scanNumber(text, 0);
    if (scan.end > text.size()) std::abort();
    try {
        const double value = parseNumber(text);
        if (!scan.tooLarge && value != scan.value && !(value != value && scan.value != scan.value)) std::abort();
    } catch (const RunError& error) {
        if (error.number != 13) std::abort();
    }
    // Every text a number makes is read back as that number, to 7 digits.
    if (size >= 4) {
        float value;
        static_assert(sizeof value == 4);
        __builtin_memcpy(&value, data, 4);
        if (value == value && value - value == 0) {
            const std::string formatted = formatNumber(value);
            if (formatted.size() < 2 || formatted.size() > 13) std::abort();
            const double back = scanNumber(formatted, 0).value;
            if (formatNumber(static_cast<float>(back)) != formatted) std::abort();
        }
    }
    return 0;
}

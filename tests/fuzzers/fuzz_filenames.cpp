// The file-name rules accept or refuse any text with "Bad file name" only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/runerror.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    try {
        checkFileName(name);
        for (unsigned char c : name)
            if (c < 32 || c == '*' || c == '?' || c == '"') std::abort();  // such names must be refused
    } catch (const RunError& error) {
        if (error.number != 64) std::abort();
    }
    return 0;
}

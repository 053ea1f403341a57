// The file-name rules accept or refuse any text with "Bad file name" only:
// a forbidden character is always refused, and a plain name always accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/files.h"
#include "system/runerror.h"

namespace {

bool accepted(const std::string& name) {
    try {
        checkFileName(name);
        return true;
    } catch (const RunError& error) {
        if (error.number != 64) std::abort();
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (accepted(name)) {
        if (name.empty()) std::abort();
        for (std::size_t i = 0; i < name.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            if (c < 32 || (c != 0 && std::strchr("*?\"+,;<=>[]|", c))) std::abort();
            if (c == ':' && i != 1) std::abort();  // a colon only after a drive letter
        }
    }
    // Letters and digits alone, with one dot of an extension, make a good name.
    std::string plain;
    for (const char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) plain += c;
    if (!plain.empty() && (!accepted(plain) || !accepted(plain + ".txt") || !accepted("dir/" + plain + ".txt")))
        std::abort();
    return 0;
}

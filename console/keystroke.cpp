#include "console/keystroke.h"

#include <cctype>
#include <cstring>

std::uint8_t altLetterScanCode(char letter) {
    // The letters in the order of the PC keyboard's rows, with the scan code
    // of the first letter of each row.
    static const struct {
        const char* letters;
        std::uint8_t first;
    } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& row : rows) {
        if (const char* at = std::strchr(row.letters, upper); at && upper != 0)
            return static_cast<std::uint8_t>(row.first + (at - row.letters));
    }
    return 0;
}

#include "decay/halflife.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "console/console.h"
#include "console/lineinput.h"
#include "system/runerror.h"

namespace {
struct Isotope {
    char key;
    int row;
    const char* rowText;
    const char* emission;  // "Type of Emission": code page 437 225 (beta), 231 (gamma)
    float halfLifeDays;
};

constexpr std::array<Isotope, 5> Isotopes{{
    {'H', 12, "    3-H        4526 days           ", "\xE1 -             ", 4526.0f},
    {'P', 14, "    32-P       14.3 days           ", "\xE1 -             ", 14.3f},
    {'S', 16, "    35-S       87.4 days           ", "\xE1 -             ", 87.4f},
    {'C', 18, "    51-Cr      28.0 days           ", "\xE7 k             ", 28.0f},
    {'I', 20, "    125-I      60.0 days           ", "\xE7 (Elec. capt.) ", 60.0f},
}};

// The isotope's name: the first word of its row.
std::string_view isotopeName(const Isotope& isotope) {
    const std::string_view row = isotope.rowText;
    const std::size_t start = row.find_first_not_of(' ');
    return row.substr(start, row.find(' ', start) - start);
}

bool sameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

void drawSelectionScreen(Console& console) {
    clearScreen(console);
    setTextSize(console, 80, 43);
    resetTextWindow(console);
    setScreenMode(console);
    setViewport(console, 1, 1, 639, 349, 0, std::nullopt, true);
    setColour(console, 15, 0);
    printLineAt(console, 8, 15, "               Half-life Selection                 ");
    printLineAt(console, 10, 15, "    Isotope     Half-life     Type of Emission     ");
    setColour(console, 14, 0);
    for (const Isotope& isotope : Isotopes) {
        moveCursor(console, isotope.row, 15);
        printList(console, Screen,
                  {{isotope.rowText, PrintSeparator::Adjacent}, {isotope.emission, PrintSeparator::EndOfLine}});
    }
    for (const Isotope& isotope : Isotopes)
        printLineAt(console, isotope.row, 10, std::string("(") + isotope.key + ")   ");
    printLineAt(console, 22, 10, "(U)   ");
    printLineAt(console, 22, 15, "    User selected Half-life                        ");
    printLineAt(console, 24, 15, "    Quit                                           ");
    printLineAt(console, 24, 10, "(Q)   ");
    drawBox(console, 1, 1, 639, 349, 14, false);
    setColour(console, 15, 0);
}
}  // namespace

void selectHalfLife(Console& console, float& halfLifeDays) {
    drawSelectionScreen(console);
    for (;;) {
        printLineAt(console, 28, 25, "Select Function ( H, P, S, C, I, U, Q )");
        const char key = waitKeyLetter(console);
        for (const Isotope& isotope : Isotopes) {
            if (key == isotope.key) {
                halfLifeDays = isotope.halfLifeDays;
                return;
            }
        }
        if (key == 'U') {
            askUserDefinedHalfLife(console, halfLifeDays);
            return;
        }
        if (key == 'Q') return;
    }
}

void askUserDefinedHalfLife(Console& console, float& halfLifeDays) {
    clearScreen(console);
    setScreenMode(console);
    setColour(console, 13);
    printLineAt(console, 18, 10, " User Defined Half-life in days");
    moveCursor(console, 20, 10);
    halfLifeDays = promptNumber(console, " Half-life=");
}

std::optional<float> isotopeHalfLife(std::string_view keyOrName) {
    for (const Isotope& isotope : Isotopes)
        if (sameLetters(keyOrName, std::string_view(&isotope.key, 1)) || sameLetters(keyOrName, isotopeName(isotope)))
            return isotope.halfLifeDays;
    return std::nullopt;
}

/*
 * Lets the user pick a half-life from a menu of isotopes or type one in. Keys, names and values
 * come from the shared Isotopes table, and the texts shown beside them from a parallel array here,
 * joined by index. The screen is drawn once, then keys are read until one matches.
 */
#include "decay/halflife.h"

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/glyphs.h"
#include "console/lineinput.h"
#include "core/isotopes.h"
#include "system/runerror.h"

namespace {
// How the table shows each isotope of Isotopes, in its order.
struct IsotopeRow {
    const char* halfLife;
    std::uint8_t emission;     // "Type of Emission": beta or gamma
    const char* emissionKind;  // after it
};

// An isotope added to Isotopes needs its row here at the same index: the array grows with
// Isotopes, and a row left out would hold null pointers that padded cannot take.
constexpr std::array<IsotopeRow, Isotopes.size()> IsotopeRows{{
    {"4526 days", Glyph::Beta, " -             "},
    {"14.3 days", Glyph::Beta, " -             "},
    {"87.4 days", Glyph::Beta, " -             "},
    {"28.0 days", Glyph::Gamma, " k             "},
    {"60.0 days", Glyph::Gamma, " (Elec. capt.) "},
}};

// Every other row from 12 on.
int screenRow(std::size_t isotope) { return 12 + 2 * static_cast<int>(isotope); }

// width must be at least the text's length, as the unsigned difference would wrap. "4526 days" has
// 9 characters, so a width of 20 adds 11 blanks.
std::string padded(std::string_view text, std::size_t width) {
    return std::string(text) + std::string(width - text.size(), ' ');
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
    // Index 0 lands on row 12 and index 4 on row 20; a sixth isotope would reach row 22, where the
    // U line stands.
    for (std::size_t i = 0; i < Isotopes.size(); ++i) {
        moveCursor(console, screenRow(i), 15);
        // The name and the half-life in their columns, then the emission.
        printList(
            console, Screen,
            {{"    " + padded(Isotopes[i].name, 11) + padded(IsotopeRows[i].halfLife, 20), PrintSeparator::Adjacent},
             {static_cast<char>(IsotopeRows[i].emission) + std::string(IsotopeRows[i].emissionKind),
              PrintSeparator::EndOfLine}});
    }
    for (std::size_t i = 0; i < Isotopes.size(); ++i)
        printLineAt(console, screenRow(i), 10, std::string("(") + Isotopes[i].key + ")   ");
    printLineAt(console, 22, 10, "(U)   ");
    printLineAt(console, 22, 15, "    User selected Half-life                        ");
    printLineAt(console, 24, 15, "    Quit                                           ");
    printLineAt(console, 24, 10, "(Q)   ");
    drawBox(console, 1, 1, 639, 349, 14, false);
    // Back from the table's colour 14, so that the prompt selectHalfLife prints next appears in
    // 15.
    setColour(console, 15, 0);
}
}  // namespace

void selectHalfLife(Console& console, float& halfLifeDays) {
    drawSelectionScreen(console);
    for (;;) {
        // The letters are spelled out here, so they must be changed along with the keys in
        // Isotopes.
        printLineAt(console, 28, 25, "Select Function ( H, P, S, C, I, U, Q )");
        const char key = waitKeyLetter(console);
        // Isotope keys are tried first; one set to U or Q would hide that function.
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
        // runDecaySession passes in 0 and ends when it is still 0.
        if (key == 'Q') return;
    }
}

void askUserDefinedHalfLife(Console& console, float& halfLifeDays) {
    clearScreen(console);
    setScreenMode(console);
    setColour(console, 13);
    printLineAt(console, 18, 10, " User Defined Half-life in days");
    moveCursor(console, 20, 10);
    // An entry of 0 ends the session just as Q does.
    halfLifeDays = promptNumber(console, " Half-life=");
}

/*
 * Finds the size of an activity unit in becquerels by reducing the typed text to a bare lower-case
 * key and comparing it with a small fixed table.
 */
#include "calc/units.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

std::optional<double> becquerelsPer(std::string_view unit) {
    // Matched in lower case: "mCi", "MCI", "mci". So "MBq" and "mBq" are one; a
    // millibecquerel is no laboratory's activity.
    constexpr double Curie = 3.7e10;
    // The micro sign and the Greek mu look alike but differ in UTF-8, so both have an entry. Their
    // literals are split because the c of "ci" would otherwise be read as another hex digit. The
    // array's size must match its entries: a spare one would have an empty name and match empty
    // text.
    constexpr std::array<std::pair<std::string_view, double>, 14> Units{{{"ci", Curie},
                                                                         {"mci", Curie / 1e3},
                                                                         {"uci", Curie / 1e6},
                                                                         {"\xc2\xb5"
                                                                          "ci",
                                                                          Curie / 1e6},
                                                                         {"\xce\xbc"
                                                                          "ci",
                                                                          Curie / 1e6},
                                                                         {"nci", Curie / 1e9},
                                                                         {"pci", Curie / 1e12},
                                                                         {"bq", 1},
                                                                         {"kbq", 1e3},
                                                                         {"mbq", 1e6},
                                                                         {"gbq", 1e9},
                                                                         {"tbq", 1e12},
                                                                         {"dpm", 1.0 / 60},
                                                                         {"dps", 1}}};
    std::string lower;
    // Blanks go wherever they stand, so "k Bq" becomes "kbq" and gives 1000. The unsigned cast
    // matters for bytes above 127, which tolower may not take as negative values.
    for (const char c : unit)
        if (c != ' ' && c != '\t') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [name, becquerels] : Units)
        if (lower == name) return becquerels;
    return std::nullopt;
}

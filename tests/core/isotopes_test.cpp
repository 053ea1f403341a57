// The isotope keys and names, as the table and nuclivo calc take them.
#include "core/isotopes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct IsotopeCase {
    const char* text;
    std::optional<float> halfLifeDays;
};

void PrintTo(const IsotopeCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.text)); }

class IsotopeText : public ::testing::TestWithParam<IsotopeCase> {};

TEST_P(IsotopeText, GivesTheTablesHalfLife) { EXPECT_EQ(isotopeHalfLife(GetParam().text), GetParam().halfLifeDays); }

INSTANTIATE_TEST_SUITE_P(
    KeysAndNames, IsotopeText,
    ::testing::Values(IsotopeCase{"H", 4526.0f}, IsotopeCase{"p", 14.3f}, IsotopeCase{"S", 87.4f},
                      IsotopeCase{"c", 28.0f}, IsotopeCase{"I", 60.0f}, IsotopeCase{"3-H", 4526.0f},
                      IsotopeCase{"32-p", 14.3f}, IsotopeCase{"35-S", 87.4f}, IsotopeCase{"51-CR", 28.0f},
                      IsotopeCase{"125-i", 60.0f},
                      // Whole keys and names only: no prefix, no blanks, no other letter of the table.
                      IsotopeCase{"", std::nullopt}, IsotopeCase{"HH", std::nullopt}, IsotopeCase{"32P", std::nullopt},
                      IsotopeCase{" P", std::nullopt}, IsotopeCase{"3-H ", std::nullopt},
                      IsotopeCase{"125-I-", std::nullopt}, IsotopeCase{"U", std::nullopt},
                      IsotopeCase{"Q", std::nullopt}));

}  // namespace

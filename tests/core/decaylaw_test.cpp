#include "core/decaylaw.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

struct LawInputs {
    float halfLifeDays, startingActivity, decayDays;
};

void PrintTo(const LawInputs& in, std::ostream* out) {
    *out << in.startingActivity << " for " << in.decayDays << " days of half-life " << in.halfLifeDays;
}

struct LawCase {
    LawInputs in;
    std::uint32_t remainingBits;  // the single-precision result, bit for bit
};

void PrintTo(const LawCase& c, std::ostream* out) { PrintTo(c.in, out); }

class DecayLawResult : public ::testing::TestWithParam<LawCase> {};

TEST_P(DecayLawResult, MatchesTheStoredStepsBitForBit) {
    const LawCase c = GetParam();
    float remaining = -1;
    ASSERT_TRUE(applyDecayLaw(c.in.halfLifeDays, c.in.decayDays, c.in.startingActivity, remaining));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(remaining), c.remainingBits) << remaining;
}

// Bits worked out from the exact value of each step rounded to single
// precision; every step lies far enough from a rounding boundary that
// extended precision cannot change it (the tie in the negative period is
// exact in extended precision and rounds to even).
INSTANTIATE_TEST_SUITE_P(Cases, DecayLawResult,
                         ::testing::Values(LawCase{{14.3f, 100, 14.3f}, 0x42480388},  // 50.00345, not 50
                                           LawCase{{4526, 1, 4526}, 0x3f000244},      // .5000346 after one half-life
                                           LawCase{{60, 250, 365}, 0x406c1156},       // 3.688558, not 3.68701
                                           LawCase{{14.3f, 100, -14.3f},
                                                   0x4347fc7d},  // 199.9863: more than at the start
                                           LawCase{{-14.3f, 100, 14.3f}, 0x4347fc7d},  // a negative half-life alike
                                           LawCase{{14.3f, 100, 10000}, 0},            // too small for single: 0
                                           LawCase{{1, 1e38f, -1}, 0x7f1673c3}));      // just inside the single range

class DecayLawOverflow : public ::testing::TestWithParam<LawInputs> {};

TEST_P(DecayLawOverflow, GivesNoResult) {
    const LawInputs c = GetParam();
    float remaining = 7;
    EXPECT_FALSE(applyDecayLaw(c.halfLifeDays, c.decayDays, c.startingActivity, remaining));
    EXPECT_EQ(remaining, 7) << "left unwritten";
}

INSTANTIATE_TEST_SUITE_P(Cases, DecayLawOverflow,
                         ::testing::Values(LawInputs{14.3f, 100, -10000},   // the last step, e to the 480
                                           LawInputs{1, 2e38f, -1},         // twice 2E+38
                                           LawInputs{0.1f, 1, 3e38f},       // the exponent of the first step
                                           LawInputs{1e-30f, 1, -1e10f}));  // the exponent again, negative

}  // namespace

// The quick roads of the number text against the exact ones: wherever a
// quick road answers, its answer is the exact road's, bit for bit.
#include "core/numberroads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

__extension__ typedef unsigned __int128 Wide;

// A fixed sequence of 64-bit numbers (SplitMix64), the same on every run.
struct Sequence {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
};

std::string describe(const ScreenDigits& digits) { return "." + digits.digits + "E" + std::to_string(digits.exponent); }

// The quick road gives the exact road's digits for `bits`; stops the test
// at the first difference.
void expectSameDigits(std::uint32_t bits) {
    const float magnitude = std::bit_cast<float>(bits);
    const ScreenDigits quick = quickScreenDigits(magnitude), exact = exactScreenDigits(magnitude);
    ASSERT_EQ(quick, exact) << std::hexfloat << magnitude << ": " << describe(quick) << " for " << describe(exact);
}

// Every exponent, subnormals included: the edges of the significand and a
// sample between them (0 is no single's digits: formatNumber writes it).
TEST(QuickScreenDigits, MatchTheExactRoadForEveryExponent) {
    Sequence sequence{1};
    for (std::uint32_t biased = 0; biased < 255; ++biased) {
        for (std::uint32_t fraction = biased == 0 ? 1 : 0; fraction < 64; ++fraction) {
            ASSERT_NO_FATAL_FAILURE(expectSameDigits(biased << 23 | fraction));
            ASSERT_NO_FATAL_FAILURE(expectSameDigits(biased << 23 | (0x7FFFFF - fraction)));
        }
        for (int i = 0; i < 2000; ++i) {
            const auto fraction = static_cast<std::uint32_t>(sequence.next() & 0x7FFFFF);
            ASSERT_NO_FATAL_FAILURE(expectSameDigits((biased << 23 | fraction) + (biased == 0 && fraction == 0)));
        }
    }
}

// Every single in stretches where the roundings carry or the forms change,
// or the scaling changes its way: around 1, the seventh digit's carries
// near 10^7 and 10^-5, 2^23 (the smallest whole significand), 10^17 (no
// scaling up), FLT_MIN and the largest single; and all of the smallest
// subnormals.
TEST(QuickScreenDigits, MatchTheExactRoadForEverySingleAround) {
    const float centres[] = {1.0f,  9999999.5f, 1e7f,      0.0000999999f, 0x1p23f,
                             1e17f, FLT_MIN,    0x1p-129f, 0x1p-149f,     FLT_MAX};
    for (const float centre : centres) {
        SCOPED_TRACE(centre);
        const std::uint32_t middle = std::bit_cast<std::uint32_t>(centre);
        const std::uint32_t first = std::max(middle, 0x20001u) - 0x20000,
                            last = std::min(middle + 0x20000, 0x7F7FFFFFu);
        for (std::uint32_t bits = first; bits <= last; ++bits) ASSERT_NO_FATAL_FAILURE(expectSameDigits(bits));
    }
}

void expectSameProduct(std::uint64_t digits, int power) {
    const std::optional<double> quick = quickScaledProduct(digits, power);
    ASSERT_TRUE(quick.has_value()) << digits << "e" << power;
    const double exact = exactScaledProduct(digits, power);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*quick), std::bit_cast<std::uint64_t>(exact))
        << digits << "e" << power << ": " << std::hexfloat << *quick << " for " << exact;
}

// Every power the quick road takes, with digits as the scan pads them (18
// digits), any 64-bit digits, digits divisible by the power, and products
// exactly halfway between two 64-bit significands (an odd part of 65 bits,
// which only a positive power makes): ties go to the even one either way.
TEST(QuickScaledProduct, MatchesTheExactRoad) {
    if (std::numeric_limits<long double>::digits != 64) {
        EXPECT_FALSE(quickScaledProduct(1, 0).has_value());  // binary128 keeps the exact road
        return;
    }
    Sequence sequence{2};
    Wide powerOfFive = 1;
    for (int power = 0; power <= 27; ++power, powerOfFive *= 5) {
        for (const int signedPower : {power, -power}) {
            SCOPED_TRACE(signedPower);
            for (int i = 0; i < 3000; ++i) {
                const std::uint64_t any = sequence.next();
                ASSERT_NO_FATAL_FAILURE(expectSameProduct(any, signedPower));
                ASSERT_NO_FATAL_FAILURE(expectSameProduct(any % 1000000000000000000u, signedPower));
                std::uint64_t padded = any % 1000000000;
                while (padded < 100000000000000000u) padded *= 10;
                ASSERT_NO_FATAL_FAILURE(expectSameProduct(padded, signedPower));
            }
            std::uint64_t tenth = 1;
            for (int i = 0; i < power && tenth < UINT64_MAX / 10; ++i) tenth *= 10;
            for (std::uint64_t multiple = 1; multiple < 1000 && multiple <= UINT64_MAX / tenth; multiple += 7)
                ASSERT_NO_FATAL_FAILURE(expectSameProduct(multiple * tenth, signedPower));
        }
        if (power == 0) continue;
        // Odd o with o * 5^power of exactly 65 bits, every such product a tie.
        Wide odd = ((Wide{1} << 64) + powerOfFive - 1) / powerOfFive | 1;
        int ties = 0;
        for (; (odd * powerOfFive) >> 65 == 0 && ties < 200; odd += 2, ++ties) {
            ASSERT_LT(odd, Wide{1} << 64);
            ASSERT_NO_FATAL_FAILURE(expectSameProduct(static_cast<std::uint64_t>(odd), power));
        }
        EXPECT_GT(ties, 0) << power;
    }
    EXPECT_FALSE(quickScaledProduct(1, 28).has_value());
    EXPECT_FALSE(quickScaledProduct(1, -28).has_value());
}

}  // namespace

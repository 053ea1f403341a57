// The numbers calc writes and reads under the exact law: the shortest
// decimal that reads back, as std::to_chars gives it, and the double
// std::from_chars reads, whichever road the writing or reading takes.
#include "calc/output.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace {

// The text lawNumber is measured against, for a double or a float.
template <typename Number>
std::string toChars(Number value) {
    char text[64];
    // From 2^24 for a float and 2^53 for a double, not every integer has a value of its own. The
    // plain overload may then choose fixed notation and print more digits than the shortest, so
    // scientific form is asked for: 2^24 as a float becomes 1.6777216e+07.
    const bool beyondIntegers = std::abs(value) >= (sizeof(Number) == 4 ? 0x1p24 : 0x1p53);
    const auto written = beyondIntegers ? std::to_chars(text, text + sizeof text, value, std::chars_format::scientific)
                                        : std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the string ends at the pointer it returns.
    return {text, written.ptr};
}

// The values sit on both sides of each change of form: zero with either sign, round powers of ten,
// the last integer below 2^24 and 2^53 and the limits themselves, and the smallest subnormal
// double.
TEST(LawNumbers, AreTheShortestTextsToCharsGives) {
    for (const double value : {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               7.0,
                               10.0,
                               100.0,
                               365.0,
                               1000.0,
                               10000.0,
                               36500.0,
                               1e5,
                               123456.0,
                               1e6,
                               1234567.0,
                               1e15,
                               999999999999999.0,
                               0x1p53 - 1,
                               0x1p53,
                               0x1p24 - 1,
                               0x1p24,
                               0.5,
                               1.468218e-07,
                               91.72022001375252,
                               -333.0,
                               1e-300,
                               5e-324,
                               3.5048790425e11}) {
        EXPECT_EQ(lawNumber(value, Law::Exact), toChars(value)) << value;
        // The Screens law writes the value as a float, so the expected text is made after
        // narrowing. 1e-300 and 5e-324 are too small for a float and become 0 there.
        EXPECT_EQ(lawNumber(value, Law::Screens), toChars(static_cast<float>(value))) << value;
    }
}

// The double from_chars reads from the whole text, if it does.
std::optional<double> fromChars(const std::string& text) {
    double value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping early counts as failure: from_chars takes the 1 of "1e" or "1.2.3" and leaves the
    // rest, which here means no value. A number out of range, such as 1e999, gives an error code
    // and ends the same way.
    if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
    return value;
}

// Holds readLawNumber to fromChars in both respects: whether the text is accepted, and which
// double it gives.
void expectReadAsFromChars(const std::string& text) {
    const Reading reading = readLawNumber(text, Law::Exact);
    const std::optional<double> expected = fromChars(text);
    // The value is compared only when both accept the text. A failure here leaves this helper, not
    // the loop that called it, so later texts are still tried.
    ASSERT_EQ(reading.problem.empty(), expected.has_value()) << text << ": " << reading.problem;
    if (expected) {
        // Bits, not ==, since == would treat -0 and 0 as equal and would never match a NaN with
        // itself.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(reading.value), std::bit_cast<std::uint64_t>(*expected)) << text;
    }
}

// Several of the texts are exact ties between two doubles, where the even one must be chosen:
// 9007199254740993 reads as 9007199254740992, and 4503599627370497.5 as 4503599627370498. 10^22 is
// the largest power of ten a double holds exactly, so 1e23 can't be scaled by an exact factor.
TEST(LawNumbers, PlainDecimalsReadAsFromCharsReadsThem) {
    // The edges of the quick road: 2^53 and past it, 16 and 17 digits,
    // 10^22 and 10^23, leading and trailing zeros, forms it leaves alone.
    for (const char* text : {"0",
                             "-0",
                             "1",
                             "-1.5",
                             "0.1",
                             "0.3",
                             "123456789012345",
                             "1234567890123456",
                             "12345678901234567",
                             "9007199254740992",
                             "9007199254740993",
                             "9007199254740991.5",
                             "4503599627370497.5",
                             "1e22",
                             "1e23",
                             "1e-22",
                             "1e-23",
                             "9.999999999999999e22",
                             "123.456e-5",
                             "1E+5",
                             "7e0",
                             "0.000000000000000000001",
                             "00000000000000000000001",
                             "1.0000000000000000000000",
                             "12345678901234567890123",
                             "1e999",
                             "1e-999",
                             "1e0005",
                             "1e",
                             "1e+",
                             "e5",
                             ".5",
                             "5.",
                             "-",
                             "",
                             "--1",
                             "+1",
                             "1.2.3",
                             "0x10",
                             "inf",
                             "nan"}) {
        expectReadAsFromChars(text);
    }
    // Random plain decimals around the road's limits.
    std::mt19937_64 random(20261221);
    // The generator's sequence is fixed by the standard, and the draws use % instead of a
    // distribution, whose results may differ between libraries. The same seed therefore gives the
    // same texts everywhere.
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        // 1 to 17 digits before the point and 0 to 7 after it, so the total runs from 1 to 24 and
        // falls on both sides of what 53 bits can hold. Leading zeros occur too.
        const int whole = 1 + static_cast<int>(random() % 17), fraction = static_cast<int>(random() % 8);
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
        // The point is written only when digits follow it; "5." is covered by the list above.
        if (fraction > 0) text += '.';
        for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + random() % 10);
        // Half the texts get an exponent from -30 to 30, past 10^22 in both directions. The cast
        // comes before the subtraction, which in unsigned arithmetic would wrap around below zero.
        if (random() % 2 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        expectReadAsFromChars(text);
    }
}

}  // namespace

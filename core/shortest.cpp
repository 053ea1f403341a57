#include "core/shortest.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// The digits are Schubfach's (R. Giulietti, "The Schubfach way to render
// doubles", 2020): the value's rounding interval, scaled by 10^-k so that it
// holds at most one multiple of 10 and at least one whole number, is bounded
// by products with 10^-k's leading bits rounded up, each product rounded to
// odd, which keeps every comparison with a whole number exact. The table of
// those leading bits is computed here at compile time from exact big
// integers, and so are the checks of the logarithms the algorithm takes.

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int floorLog2Pow10(int e) { return (e * 1741647) >> 19; }
constexpr int floorLog10Pow2(int q) { return (q * 1262611) >> 22; }
constexpr int floorLog10ThreeQuartersPow2(int q) { return (q * 1262611 - 524031) >> 22; }

// 896 bits: 2^895 / 5^325 still has more than 128 of them.
constexpr int LimbCount = 14;
using BigNumber = std::array<std::uint64_t, LimbCount>;

constexpr int bitLength(const BigNumber& number) {
    for (std::size_t i = LimbCount; i-- > 0;)
        if (number[i] != 0) return static_cast<int>(64 * i + std::bit_width(number[i]));
    return 0;
}

// Bits [length - 128, length) of a number `length` bits long, truncated
// (a shorter number shifted up).
constexpr Wide leadingBits(const BigNumber& number, int length) {
    Wide bits = 0;
    for (int limb = 0; limb < LimbCount; ++limb) {
        const int at = 64 * limb - (length - 128);
        const std::uint64_t part = number[static_cast<std::size_t>(limb)];
        if (at >= 128 || at <= -64) continue;
        bits |= at >= 0 ? Wide{part} << at : Wide{part >> -at};
    }
    return bits;
}

// 10^e = leading * 2^(log2 - 127) plus less than 2^(log2 - 127).
struct ExactPower {
    Wide leading;
    int log2;
};
constexpr int ExactReach = 325;

constexpr std::array<ExactPower, 2 * ExactReach + 1> ExactPowers = [] {
    std::array<ExactPower, 2 * ExactReach + 1> powers{};
    BigNumber up{1};  // 5^e
    for (int e = 0; e <= ExactReach; ++e) {
        const int length = bitLength(up);
        powers[static_cast<std::size_t>(ExactReach + e)] = {leadingBits(up, length), length - 1 + e};
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : up) {
            const Wide product = Wide{limb} * 5 + carry;
            limb = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }
    BigNumber down{};  // floor(2^895 / 5^e), whose leading bits are 10^-e's
    down[LimbCount - 1] = std::uint64_t{1} << 63;
    for (int e = 1; e <= ExactReach; ++e) {
        std::uint64_t remainder = 0;
        for (std::size_t i = LimbCount; i-- > 0;) {
            const Wide part = Wide{remainder} << 64 | down[i];
            down[i] = static_cast<std::uint64_t>(part / 5);
            remainder = static_cast<std::uint64_t>(part % 5);
        }
        const int length = bitLength(down);
        powers[static_cast<std::size_t>(ExactReach - e)] = {leadingBits(down, length), length - 64 * LimbCount - e};
    }
    return powers;
}();
constexpr const ExactPower& exactPower(int e) { return ExactPowers[static_cast<std::size_t>(ExactReach + e)]; }

// 10^k <= 2^q, and 10^k <= 3/4 * 2^q (no power of ten but 1 is one of two).
constexpr bool tenToAtMost(int k, int q) { return exactPower(k).log2 < q || (k == 0 && q == 0); }
constexpr bool tenToAtMostThreeQuarters(int k, int q) {
    const ExactPower& power = exactPower(k);
    return power.log2 != q - 1 ? power.log2 < q - 1 : power.leading < Wide{3} << 126;
}

// The powers the doubles and the singles scale by.
constexpr int DoubleLowestPower = -292, DoubleHighestPower = 324;
constexpr int SingleLowestPower = -31, SingleHighestPower = 45;

// Every exponent q of a format, from its subnormals' to its largest: k and
// h as shortestDecimal takes them are right and in the table's range.
constexpr bool logarithmsHold(int lowestQ, int highestQ, int lowestPower, int highestPower) {
    for (int q = lowestQ; q <= highestQ; ++q) {
        const int k = floorLog10Pow2(q), closer = floorLog10ThreeQuartersPow2(q);
        if (!tenToAtMost(k, q) || tenToAtMost(k + 1, q)) return false;
        if (q > lowestQ && (!tenToAtMostThreeQuarters(closer, q) || tenToAtMostThreeQuarters(closer + 1, q)))
            return false;
        for (const int power : {-k, -closer}) {
            const int h = q + floorLog2Pow10(power) + 1;
            if (power < lowestPower || power > highestPower || h < 1 || h > 4) return false;
        }
    }
    return true;
}
constexpr bool powerLogarithmsHold() {
    for (int e = -ExactReach; e <= ExactReach; ++e)
        if (floorLog2Pow10(e) != exactPower(e).log2) return false;
    return true;
}
static_assert(powerLogarithmsHold());
static_assert(logarithmsHold(-1074, 971, DoubleLowestPower, DoubleHighestPower));
static_assert(logarithmsHold(-149, 104, SingleLowestPower, SingleHighestPower));

// 10^e's leading 128 bits (doubles) and 64 bits (singles), each rounded up.
constexpr auto DoublePowers = [] {
    std::array<Wide, DoubleHighestPower - DoubleLowestPower + 1> powers{};
    for (int e = DoubleLowestPower; e <= DoubleHighestPower; ++e)
        powers[static_cast<std::size_t>(e - DoubleLowestPower)] = exactPower(e).leading + 1;
    return powers;
}();
constexpr auto SinglePowers = [] {
    std::array<std::uint64_t, SingleHighestPower - SingleLowestPower + 1> powers{};
    for (int e = SingleLowestPower; e <= SingleHighestPower; ++e)
        powers[static_cast<std::size_t>(e - SingleLowestPower)] =
            static_cast<std::uint64_t>(exactPower(e).leading >> 64) + 1;
    return powers;
}();

struct DoubleForm {
    using Bits = std::uint64_t;
    static constexpr int FractionBits = 52, ExponentMask = 0x7FF, ExponentBias = 1075, MostDigits = 17;
    // floor(10^power * scaled / 2^q'), its last bit set if anything was cut.
    static Bits roundToOdd(int power, Bits scaled) {
        const Wide g = DoublePowers[static_cast<std::size_t>(power - DoubleLowestPower)];
        const Wide low = Wide{static_cast<std::uint64_t>(g)} * scaled;
        const Wide high = (g >> 64) * scaled + (low >> 64);
        return static_cast<Bits>(high >> 64) | (static_cast<Bits>(high) > 1);
    }
};
struct SingleForm {
    using Bits = std::uint32_t;
    static constexpr int FractionBits = 23, ExponentMask = 0xFF, ExponentBias = 150, MostDigits = 9;
    static Bits roundToOdd(int power, Bits scaled) {
        const Wide product = Wide{SinglePowers[static_cast<std::size_t>(power - SingleLowestPower)]} * scaled;
        return static_cast<Bits>(product >> 64) | (static_cast<Bits>(product >> 32) > 1);
    }
};

constexpr std::array<std::uint64_t, 20> PowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
}();
constexpr std::uint64_t TenToSixteen = PowersOfTen[16], TenToEight = PowersOfTen[8];

// digits * 10^exponent
struct Decimal {
    std::uint64_t digits;
    int exponent;
};

// Divides `digits` by 10^Zeros if it is a multiple: times 5^-Zeros modulo
// 2^64 and rotated by Zeros, a multiple is its quotient and any other number
// comes out larger than every quotient can be.
template <int Zeros>
void divideOutZeros(Decimal& decimal) {
    constexpr std::uint64_t Power = PowersOfTen[Zeros], Five = Power >> Zeros;
    constexpr std::uint64_t Inverse = [] {
        std::uint64_t inverse = Five;  // right in 3 bits; each step doubles them
        for (int step = 0; step < 5; ++step) inverse *= 2 - Five * inverse;
        return inverse;
    }();
    static_assert(Five * Inverse == 1);
    const std::uint64_t quotient = std::rotr(decimal.digits * Inverse, Zeros);
    if (quotient > UINT64_MAX / Power) return;
    decimal.digits = quotient;
    decimal.exponent += Zeros;
}

// A whole number within the significand, or a multiple of 10 from the
// rounding interval, has at most MostDigits - 1 digits, so at most
// MostDigits - 2 zeros: 15 for a double, 7 for a single.
template <typename Form>
[[gnu::always_inline]] inline Decimal withoutTrailingZeros(Decimal decimal) {
    if constexpr (Form::MostDigits > 9) divideOutZeros<8>(decimal);
    divideOutZeros<4>(decimal);
    divideOutZeros<2>(decimal);
    divideOutZeros<1>(decimal);
    return decimal;
}

// The shortest decimal in the rounding interval of c * 2^q, the nearest of
// them, the even one on a tie; without trailing zeros.
template <typename Form>
Decimal shortestDecimal(typename Form::Bits c, int q, bool lowerCloser) {
    using Bits = typename Form::Bits;
    // A whole number within the significand is its own.
    if (q <= 0 && q >= -Form::FractionBits && (c & ((Bits{1} << -q) - 1)) == 0) {
        const Decimal whole = {c >> -q, 0};
        return whole.digits % 10 != 0 ? whole : withoutTrailingZeros<Form>(whole);
    }
    const bool even = c % 2 == 0;
    const int k = lowerCloser ? floorLog10ThreeQuartersPow2(q) : floorLog10Pow2(q);
    const int h = q + floorLog2Pow10(-k) + 1;
    const Bits lower = Form::roundToOdd(-k, static_cast<Bits>((4 * c - 2 + lowerCloser) << h)) + !even;
    const Bits middle = Form::roundToOdd(-k, static_cast<Bits>(4 * c << h));
    const Bits upper = Form::roundToOdd(-k, static_cast<Bits>((4 * c + 2) << h)) - !even;
    const Bits whole = middle / 4;
    if (whole >= 10) {
        // The one multiple of 10 inside, if one is.
        const Bits tenths = whole / 10;
        const bool belowInside = lower <= 40 * tenths, aboveInside = 40 * tenths + 40 <= upper;
        if (belowInside != aboveInside) return withoutTrailingZeros<Form>({tenths + aboveInside, k + 1});
    }
    // No multiple of 10 is inside, but for 10 itself from a whole number below it.
    const bool belowInside = lower <= 4 * whole, aboveInside = 4 * whole + 4 <= upper;
    const Bits half = 4 * whole + 2;
    const Bits digits = belowInside != aboveInside ? whole + aboveInside
                                                   : whole + (middle > half || (middle == half && whole % 2 != 0));
    return digits == 10 ? Decimal{1, k + 1} : Decimal{digits, k};
}

constexpr auto DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

void writePair(char* at, std::size_t pair) { std::memcpy(at, &DigitPairs[2 * pair], 2); }

// The 2 * Pairs digits of a number below 10^(2 * Pairs), leading zeros
// included: the number over 10^(2 * Pairs - 2) in 56-bit fixed point, read a
// pair at a time. The scale, rounded up, overstates that quotient by less
// than 10^8 * 2^-56 (below 10^-8), and a pair would go wrong only from
// 10^-6 up: every pair is exact.
template <std::size_t Pairs>
[[gnu::always_inline]] inline void writePairs(char* at, std::uint64_t number) {
    constexpr std::uint64_t Point = std::uint64_t{1} << 56, Scale = Point / PowersOfTen[2 * Pairs - 2] + 1;
    std::uint64_t fixed = number * Scale;
    [&]<std::size_t... Pair>(std::index_sequence<Pair...>) {
        ((writePair(at + 2 * Pair, static_cast<std::size_t>(fixed >> 56)), fixed = fixed % Point * 100), ...);
    }
    (std::make_index_sequence<Pairs>());
}

// high * 10^16 + low (high below 10^8, low below 10^16) in `digits`, the
// last of its `length` digits at digits + 31; returns the first.
[[gnu::always_inline]] inline const char* placeDigits(char* digits, std::uint64_t high, std::uint64_t low, int length) {
    if (length <= 4) {
        writePairs<2>(digits + 28, low);
    } else if (length <= 8) {
        writePairs<4>(digits + 24, low);
    } else {
        writePairs<4>(digits + 24, low % TenToEight);
        writePairs<4>(digits + 16, low / TenToEight);
        if (length == 17)
            digits[15] = static_cast<char>('0' + high);
        else if (length > 17)
            writePairs<4>(digits + 8, high);
    }
    return digits + 32 - length;
}

int digitCount(std::uint64_t number) {
    const auto guess = static_cast<int>(std::bit_width(number) * 1233 >> 12);
    return guess + (number >= PowersOfTen[static_cast<std::size_t>(guess)]);
}

// The text of -decimal (negative) or decimal, of the value c * 2^q, as
// to_chars lays it out. Put together with whole blocks of digits in `line`,
// whose first 32 characters are then the text.
template <typename Form>
[[gnu::always_inline]] inline char* writeDecimal(char* first, bool negative, Decimal decimal, bool scientific,
                                                 std::uint64_t c, int q) {
    char digits[64], line[64];
    constexpr std::size_t Block = 24;  // more than the 17 digits of a double
    const int length = digitCount(decimal.digits);
    const int exponent = decimal.exponent + length - 1;  // of the first digit
    const std::uint64_t high = Form::MostDigits > 16 && length > 16 ? decimal.digits / TenToSixteen : 0;
    const char* significand = placeDigits(digits, high, decimal.digits - high * TenToSixteen, length);
    char* out = line;
    *out = '-';
    out += negative;
    const int fixedLength = exponent >= length - 1 ? exponent + 1 : exponent >= 0 ? length + 1 : length + 1 - exponent;
    // A three-digit exponent's one more character never tips the choice.
    const int scientificLength = length + (length > 1) + 4;
    if (!scientific && fixedLength <= scientificLength) {
        if (decimal.exponent > 0 && q > 0) {
            // A whole number with more digits than its shortest decimal is
            // written exactly (only such a number has q > 0); below 10^22.
            const Wide exact = Wide{c} << q;
            significand = placeDigits(digits, static_cast<std::uint64_t>(exact / TenToSixteen),
                                      static_cast<std::uint64_t>(exact % TenToSixteen), fixedLength);
            std::memcpy(out, significand, Block);
        } else if (decimal.exponent >= 0) {
            std::memcpy(out, significand, Block);
            std::memset(out + length, '0', Block);
        } else if (exponent >= 0) {
            std::memcpy(out, significand, Block);
            std::memcpy(out + exponent + 2, significand + exponent + 1, Block);
            out[exponent + 1] = '.';
        } else {
            std::memcpy(out, "0.000000", 8);
            std::memcpy(out + 1 - exponent, significand, Block);
        }
        out += fixedLength;
    } else {
        out[0] = significand[0];
        out[1] = '.';
        std::memcpy(out + 2, significand + 1, Block);
        out += length + (length > 1);
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const auto magnitude = static_cast<std::size_t>(std::abs(exponent));
        if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
        writePair(out, magnitude % 100);
        out += 2;
    }
    std::memcpy(first, line, 32);
    return first + (out - line);
}

template <typename Form, typename Value>
char* writeValue(char* first, Value value, bool scientific) {
    using Bits = typename Form::Bits;
    const auto bits = std::bit_cast<Bits>(value);
    const Bits fraction = bits & ((Bits{1} << Form::FractionBits) - 1);
    const int biased = static_cast<int>(bits >> Form::FractionBits) & Form::ExponentMask;
    const bool negative = bits >> (8 * sizeof(Bits) - 1) != 0;
    if (biased != Form::ExponentMask && (biased != 0 || fraction != 0)) {
        const Bits c = biased != 0 ? fraction | Bits{1} << Form::FractionBits : fraction;
        const int q = (biased != 0 ? biased : 1) - Form::ExponentBias;
        return writeDecimal<Form>(first, negative, shortestDecimal<Form>(c, q, fraction == 0 && biased > 1), scientific,
                                  c, q);
    }
    char* out = first;
    *out = '-';
    out += negative;
    const char* text = biased == 0 ? (scientific ? "0e+00" : "0") : fraction == 0 ? "inf" : "nan";
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

}  // namespace

char* writeShortest(char* first, float value, bool scientific) {
    return writeValue<SingleForm>(first, value, scientific);
}
char* writeShortest(char* first, double value, bool scientific) {
    return writeValue<DoubleForm>(first, value, scientific);
}

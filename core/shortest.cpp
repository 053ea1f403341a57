#include "core/shortest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

// The shortest decimal in the rounding interval of c * 2^q, the nearest of
// them, the even one on a tie; trailing zeros are left to the writer, which
// finds them in the digits it makes anyway.
template <typename Form>
Decimal shortestDecimal(typename Form::Bits c, int q, bool lowerCloser) {
    using Bits = typename Form::Bits;
    // A whole number within the significand is its own.
    if (static_cast<unsigned>(-q) <= Form::FractionBits && std::countr_zero(c) >= -q) return {c >> -q, 0};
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
        if (belowInside != aboveInside) return {tenths + aboveInside, k + 1};
    }
    // No multiple of 10 is inside, but for 10 itself from a whole number below it.
    const bool belowInside = lower <= 4 * whole, aboveInside = 4 * whole + 4 <= upper;
    const Bits half = 4 * whole + 2;
    const Bits digits = belowInside != aboveInside ? whole + aboveInside
                                                   : whole + (middle > half || (middle == half && whole % 2 != 0));
    return digits == 10 ? Decimal{1, k + 1} : Decimal{digits, k};
}

constexpr std::uint64_t AsciiZeros = 0x3030303030303030;

// The eight digits of a number below 10^8, leading zeros included, one a
// byte in writing order (the first in the lowest byte), as values 0 to 9.
// Every lane at once, by 10^4 in one of 64 bits, by 100 in two of 32, by 10
// in four of 16: a lane of divisor * quotient + remainder plus quotient *
// (2^half - divisor) holds the remainder in its low half and the quotient
// in its high one. Each quotient is a multiplication and a shift exact for
// its range (x / 100 below 43,699, x / 10 below 179). That leaves the
// first digit in the top byte, and a byte swap puts it first.
[[gnu::always_inline]] inline std::uint64_t eightDigits(std::uint32_t number) {
    std::uint64_t lanes = number + std::uint64_t{number / 10000} * ((std::uint64_t{1} << 32) - 10000);
    lanes += ((lanes * 10486 >> 20) & 0x0000007F0000007F) * ((1 << 16) - 100);
    lanes += ((lanes * 103 >> 10) & 0x000F000F000F000F) * ((1 << 8) - 10);
    return __builtin_bswap64(lanes);
}

template <std::size_t Blocks>
void writeBlocks(char* at, const std::array<std::uint64_t, Blocks>& blocks) {
    for (std::size_t i = 0; i < Blocks; ++i) {
        const std::uint64_t text = blocks[i] | AsciiZeros;
        std::memcpy(at + 8 * i, &text, 8);
    }
}

// The digits of a number below 10^(8 * Blocks + 1) with all those places:
// the first digit and the rest in blocks as eightDigits gives them; split
// by 10^8 down to the first nine digits, then in 32 bits.
template <std::size_t Blocks>
struct Digits {
    char first;
    std::array<std::uint64_t, Blocks> rest;

    [[gnu::always_inline]] explicit Digits(std::uint64_t number) {
        for (std::size_t i = Blocks - 1; i > 0; --i) {
            const std::uint64_t quotient = number / TenToEight;
            rest[i] = eightDigits(static_cast<std::uint32_t>(number - quotient * TenToEight));
            number = quotient;
        }
        const auto lead = static_cast<std::uint32_t>(number);
        first = static_cast<char>('0' + lead / TenToEight);
        rest[0] = eightDigits(static_cast<std::uint32_t>(lead % TenToEight));
    }
};

int digitCount(std::uint64_t number) {
    const auto guess = static_cast<int>(std::bit_width(number) * 1233 >> 12);
    return guess + (number >= PowersOfTen[static_cast<std::size_t>(guess)]);
}

// A decimal's digits widened to all 8 * Blocks + 1 places, trailing zeros
// filling the places past `length`, the count of its digits without them;
// `givenLength` counts them with them.
template <std::size_t Blocks>
struct Significand {
    char first;
    std::array<std::uint64_t, Blocks> rest;
    int givenLength, length;

    [[gnu::always_inline]] explicit Significand(std::uint64_t digits) {
        if (Blocks == 1 && digits < TenToEight) {
            // Eight places with the leading zero bytes shifted out.
            const std::uint64_t block = eightDigits(static_cast<std::uint32_t>(digits));
            const int leading = std::countr_zero(block) / 8;
            const std::uint64_t widened = block >> (8 * leading);
            first = static_cast<char>('0' + (widened & 0xFF));
            rest[0] = widened >> 8;
            givenLength = 8 - leading;
        } else {
            givenLength = digitCount(digits);
            const Digits<Blocks> widened(digits * PowersOfTen[8 * Blocks + 1 - static_cast<std::size_t>(givenLength)]);
            first = widened.first;
            rest = widened.rest;
        }
        // A block's trailing zeros are its top bytes that are 0, all eight
        // of a block of zeros (countl_zero(0) is 64).
        length = 8 * static_cast<int>(Blocks) + 1;
        for (std::size_t i = Blocks; i-- > 0;) {
            const int zeros = std::countl_zero(rest[i]) / 8;
            length -= zeros;
            if (zeros < 8) break;
        }
    }
    void write(char* at) const {
        *at = first;
        writeBlocks(at + 1, rest);
    }
};

void writePair(char* at, std::size_t pair) {
    static constexpr auto DigitPairs = [] {
        std::array<char, 200> pairs{};
        for (std::size_t i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    std::memcpy(at, &DigitPairs[2 * pair], 2);
}

template <std::size_t Size>
void moveOn(char* at) {
    char moved[Size];
    std::memcpy(moved, at, Size);
    std::memcpy(at + 1, moved, Size);
}

// The text of -decimal (negative) or decimal, of the value c * 2^q, as
// to_chars lays it out, the form decided from the digit count and the
// exponent alone. Blocks are written whole, past the text's end but within
// the 32 characters.
template <std::size_t Blocks>
[[gnu::always_inline]] inline char* writeDecimal(char* first, bool negative, Decimal decimal, bool scientific,
                                                 std::uint64_t c, int q) {
    const Significand<Blocks> significand(decimal.digits);
    const int exponent = decimal.exponent + significand.givenLength - 1;  // of the first digit
    const int length = significand.length;
    char* out = first;
    *out = '-';
    out += negative;
    // Fixed is no longer than scientific, length + (length > 1) + 4 (a
    // three-digit exponent's one more character never tips it), from 3 or
    // 4 leading zeros to 3 or 4 trailing ones past the last digit.
    const int point = length > 1;
    if (!scientific && static_cast<unsigned>(exponent + 3 + point) <= static_cast<unsigned>(length + 6 + 2 * point)) {
        if (exponent >= length && q > 0) {
            // A whole number with more digits than its shortest decimal is
            // written exactly (only such a number has q > 0); below 10^22,
            // so its top six digits are (exact / 2^16) / 5^16.
            const Wide exact = Wide{c} << q;
            const std::uint64_t top = static_cast<std::uint64_t>(exact >> 16) / (TenToSixteen >> 16);
            const Digits<2> rest(static_cast<std::uint64_t>(exact) - top * TenToSixteen);
            char digits[48];  // read 24 from its first `exponent + 1`
            writeBlocks(digits, std::array{eightDigits(static_cast<std::uint32_t>(top))});
            writeBlocks(digits + 8, rest.rest);
            std::memcpy(out, digits + 23 - exponent, 24);
            out += exponent + 1;
        } else if (exponent >= length - 1) {
            // Whole: the widened digits hold all its zeros.
            significand.write(out);
            out += exponent + 1;
        } else if (exponent >= 0) {
            // The digits after the point moved on by one, in a block that
            // ends within the 32 characters.
            significand.write(out);
            if (exponent < 8)
                moveOn<16>(out + exponent + 1);
            else
                moveOn<8>(out + exponent + 1);
            out[exponent + 1] = '.';
            out += length + 1;
        } else {
            std::copy_n("0.000000", 8, out);
            significand.write(out + 1 - exponent);
            out += length + 1 - exponent;
        }
    } else {
        out[0] = significand.first;
        out[1] = '.';
        writeBlocks(out + 2, significand.rest);
        out += length + point;
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const auto magnitude = static_cast<std::size_t>(std::abs(exponent));
        if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
        writePair(out, magnitude % 100);
        out += 2;
    }
    return out;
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
        const Decimal decimal = shortestDecimal<Form>(c, q, fraction == 0 && biased > 1);
        // Nine digits take one block; only a double's may take two.
        if (Form::MostDigits > 9 && decimal.digits >= PowersOfTen[9])
            return writeDecimal<2>(first, negative, decimal, scientific, c, q);
        return writeDecimal<1>(first, negative, decimal, scientific, c, q);
    }
    char* out = first;
    *out = '-';
    out += negative;
    const std::string_view text = biased == 0 ? (scientific ? "0e+00" : "0") : fraction == 0 ? "inf" : "nan";
    return std::copy(text.begin(), text.end(), out);
}

}  // namespace

char* writeShortest(char* first, float value, bool scientific) {
    return writeValue<SingleForm>(first, value, scientific);
}
char* writeShortest(char* first, double value, bool scientific) {
    return writeValue<DoubleForm>(first, value, scientific);
}

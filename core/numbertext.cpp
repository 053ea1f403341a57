#include "core/numbertext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "core/numberroads.h"
#include "system/runerror.h"

// Both directions work from exact values: a single widened to double is
// expanded into all its decimal digits, and a scanned decimal is scaled by an
// exact power of ten, so every rounding happens once, where it is meant to.
// Each has a quick road beside the exact one on big integers (numberroads.h):
// the text's takes every single, in integers of at most 192 bits, the
// scan's the common decimals, on x87. The exact roads are what the quick
// ones are held to, and the scan's takes the other decimals.

// The scanned product is rounded to a 64-bit significand, then held in a
// long double: x87's extended format, or binary128 on WebAssembly.
static_assert(std::numeric_limits<long double>::digits >= 64, "a 64-bit significand is held exactly");

namespace {

// The smallest magnitude that no longer rounds to a finite single value:
// the largest single plus half its last unit (a tie rounds to the even 2^128).
constexpr double SingleOverflow = 0x1.ffffffp127;

// An unsigned integer of any size: 32-bit limbs, least significant first.
using Limbs = std::vector<std::uint32_t>;

void multiplySmall(Limbs& number, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : number) {
        std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) number.push_back(static_cast<std::uint32_t>(carry));
}

// Divides in place; returns the remainder.
std::uint32_t divideSmall(Limbs& number, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = number.size(); i-- > 0;) {
        std::uint64_t part = (remainder << 32) | number[i];
        number[i] = static_cast<std::uint32_t>(part / divisor);
        remainder = part % divisor;
    }
    while (!number.empty() && number.back() == 0) number.pop_back();
    return static_cast<std::uint32_t>(remainder);
}

void shiftLeft(Limbs& number, int bits) {
    number.insert(number.begin(), static_cast<std::size_t>(bits / 32), 0);
    multiplySmall(number, std::uint32_t{1} << (bits % 32));
}

void multiplyByPower(Limbs& number, std::uint32_t base, int exponent) {
    for (int i = 0; i < exponent; ++i) multiplySmall(number, base);
}

Limbs toLimbs(std::uint64_t value) {
    Limbs number;
    for (; value != 0; value >>= 32) number.push_back(static_cast<std::uint32_t>(value));
    return number;
}

int bitLength(const Limbs& number) {
    if (number.empty()) return 0;
    return static_cast<int>(32 * (number.size() - 1) + std::bit_width(number.back()));
}

bool bitAt(const Limbs& number, int index) {
    const auto at = static_cast<std::size_t>(index);
    return (number[at / 32] >> (at % 32)) & 1;
}

// All decimal digits of a number that is not zero, most significant first.
std::string decimalDigits(Limbs number) {
    std::string digits;
    while (!number.empty()) {
        std::uint32_t group = divideSmall(number, 1000000000);
        for (int i = 0; i < 9; ++i, group /= 10) digits.push_back(static_cast<char>('0' + group % 10));
    }
    while (digits.back() == '0') digits.pop_back();  // the zeros padding the top group
    return std::string(digits.rbegin(), digits.rend());
}

// A positive single as significand * 2^power.
struct BinaryParts {
    std::uint32_t significand;
    int power;
};
BinaryParts binaryParts(float magnitude) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
    std::uint32_t fraction = bits & 0x7FFFFF;
    int biased = static_cast<int>(bits >> 23);
    if (biased == 0) return {fraction, -149};
    return {fraction | 0x800000, biased - 150};
}

// The exact decimal expansion of a positive single: the value is
// 0.digits times 10 to the power exponent.
void exactDigits(float magnitude, std::string& digits, int& exponent) {
    const auto [significand, power] = binaryParts(magnitude);
    Limbs number{significand};
    if (power >= 0) {
        multiplyByPower(number, 2, power);
        digits = decimalDigits(number);
        exponent = static_cast<int>(digits.size());
    } else {
        // m * 2^-k = m * 5^k / 10^k
        multiplyByPower(number, 5, -power);
        digits = decimalDigits(number);
        exponent = static_cast<int>(digits.size()) + power;
    }
}

__extension__ typedef unsigned __int128 Wide;  // native in GCC and clang, WebAssembly's too

// 10^0 to 10^22: a single from 2^23 on, an integer below 2^128, is scaled
// down to 17 digits by at most 10^22.
constexpr std::array<Wide, 23> PowersOfTen = [] {
    std::array<Wide, 23> powers{};
    Wide power = 1;
    for (Wide& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// 5^q = high * 2^64 + low, for q to 63: a single below 2^23 is scaled up to
// 17 digits by 10^q = 5^q * 2^q, q at most 61 (the smallest single, 2^-149,
// is 1.4 * 10^-45).
struct PowerOfFive {
    Wide high;
    std::uint64_t low;
};
constexpr std::array<PowerOfFive, 64> PowersOfFive = [] {
    std::array<PowerOfFive, 64> powers{};
    PowerOfFive power{0, 1};
    for (PowerOfFive& entry : powers) {
        entry = power;
        const Wide low = Wide{power.low} * 5;
        power = {power.high * 5 + (low >> 64), static_cast<std::uint64_t>(low)};
    }
    return powers;
}();

// floor(log10(2^e)) for |e| < 1650, negative e too (the shift floors).
int floorLog10OfPowerOfTwo(int e) { return e * 78913 >> 18; }

// floor(significand * 5^q * 2^shift), known to be below 2^64: the product
// is formed in 192 bits.
std::uint64_t scaledByFive(std::uint32_t significand, int q, int shift) {
    const PowerOfFive& power = PowersOfFive[static_cast<std::size_t>(q)];
    const Wide lowProduct = Wide{significand} * power.low;
    const Wide high = Wide{significand} * power.high + (lowProduct >> 64);
    const auto low = static_cast<std::uint64_t>(lowProduct);
    if (shift >= 0) return low << shift;  // the product is below 2^64 then
    const int right = -shift;
    if (right >= 64) return static_cast<std::uint64_t>(high >> (right - 64));
    return static_cast<std::uint64_t>(high << (64 - right) | low >> right);
}

// number / 10^power; a number below 2^64 is divided in 64 bits, sparing the
// 128-bit division.
std::uint64_t dividedByTen(Wide number, int power) {
    const Wide divisor = PowersOfTen[static_cast<std::size_t>(power)];
    if ((number >> 64) == 0) return static_cast<std::uint64_t>(number) / static_cast<std::uint64_t>(divisor);
    return static_cast<std::uint64_t>(number / divisor);
}

// Keeps `keep` digits, rounding up when the next digit alone is 5 or more;
// a carry out of the first digit leaves 1 and raises the exponent.
void roundDigits(std::string& digits, int& exponent, std::size_t keep) {
    if (digits.size() <= keep) return;
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (!up) return;
    for (std::size_t i = keep; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.assign(1, '1');
    ++exponent;
}

// A positive single's first seven digits as its text shows them, trailing
// zeros kept: 1000000 to 9999999, the value 0.ddddddd times 10 to the power
// exponent.
struct SevenDigits {
    std::uint32_t digits;
    int exponent;
};

// The text's digits in integer arithmetic: the value's first 17 digits, the
// rest cut, are floor(value * 10^q) for the q that leaves 17 digits, an
// integer below 2^64 that is formed exactly (dividedByTen, scaledByFive).
// The cut loses nothing the two roundings see, since each looks at the one
// digit after those it keeps (roundDigits). It assumes binaryParts' range
// (2^-149 to 2^128) and 64-bit integers of 17 or 18 digits. The tests
// QuickScreenDigits.MatchTheExactRoad* hold it, through quickScreenDigits,
// to exactScreenDigits.
SevenDigits quickSevenDigits(float magnitude) {
    const auto [significand, power] = binaryParts(magnitude);
    // 2^(top - 1) <= magnitude < 2^top, so 10^q scales it to 17 or 18 digits.
    const int top = power + static_cast<int>(std::bit_width(significand));
    const int q = 16 - floorLog10OfPowerOfTwo(top - 1);
    std::uint64_t first = 0;
    if (power < 0)
        first = scaledByFive(significand, q, q + power);
    else if (q < 0)
        first = dividedByTen(Wide{significand} << power, -q);
    else
        first = (std::uint64_t{significand} << power) *
                static_cast<std::uint64_t>(PowersOfTen[static_cast<std::size_t>(q)]);
    constexpr std::uint64_t Digits17 = 100000000000000000, Carry16 = Digits17 / 10, Carry7 = 10000000;
    int exponent = 17 - q;
    if (first >= Digits17) {
        first /= 10;
        ++exponent;
    }
    std::uint64_t sixteen = first / 10 + (first % 10 >= 5 ? 1 : 0);
    if (sixteen == Carry16) {
        sixteen /= 10;
        ++exponent;
    }
    const std::uint64_t eight = sixteen / 100000000;
    std::uint64_t seven = eight / 10 + (eight % 10 >= 5 ? 1 : 0);
    if (seven == Carry7) {
        seven /= 10;
        ++exponent;
    }
    return {static_cast<std::uint32_t>(seven), exponent};
}

// "00" to "99": digits written two at a time.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the form of a positive single, without its sign, from `out` on;
// returns the end. The parts are copied 7 characters at a time from digits
// padded with zeros, and only the characters the form keeps are counted:
// `out` needs 14 characters of room.
char* writeForm(float magnitude, char* out) {
    const auto [seven, exponent] = quickSevenDigits(magnitude);
    std::array<char, 16> digits;
    digits.fill('0');
    const std::uint32_t high = seven / 10000, low = seven % 10000;  // 3 and 4 digits
    digits[0] = static_cast<char>('0' + high / 100);
    std::copy_n(DigitPairs.data() + 2 * (high % 100), 2, digits.data() + 1);
    std::copy_n(DigitPairs.data() + 2 * (low / 100), 2, digits.data() + 3);
    std::copy_n(DigitPairs.data() + 2 * (low % 100), 2, digits.data() + 5);
    int n = 7;
    while (digits[static_cast<std::size_t>(n - 1)] == '0') --n;  // the first digit is never 0
    const auto copy7 = [](char* to, const char* from) { std::memcpy(to, from, 7); };
    // The fixed form while the last digit is 10^-7 or above, the first 10^6 or below.
    if (exponent - n >= -7 && exponent <= 7) {
        if (exponent <= 0) {  // a point, zeros, the digits
            *out++ = '.';
            copy7(out, "0000000");
            copy7(out - exponent, digits.data());
            return out - exponent + n;
        }
        copy7(out, digits.data());  // a whole number: the digits, then zeros
        if (exponent >= n) return out + exponent;
        out[exponent] = '.';
        copy7(out + exponent + 1, digits.data() + exponent);
        return out + n + 1;
    }
    *out++ = digits[0];
    if (n > 1) {
        *out = '.';
        copy7(out + 1, digits.data() + 1);
        out += n;
    }
    const int power = exponent - 1;
    *out++ = 'E';
    *out++ = power < 0 ? '-' : '+';
    const int shown = std::abs(power);  // at most 45: two digits
    *out++ = static_cast<char>('0' + shown / 10);
    *out++ = static_cast<char>('0' + shown % 10);
    return out;
}

// A single's text from `out` on: its sign, where `blankForPlus` a blank for
// plus too, and its form; returns the end. At most 13 characters, with room
// for 15.
char* writeNumberText(char* out, float value, bool blankForPlus) {
    if (value < 0)
        *out++ = '-';
    else if (blankForPlus)
        *out++ = ' ';
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    return writeForm(std::fabs(value), out);
}

// Written into the string itself, which holds 15 characters without allocating.
std::string numberText(float value, bool blankForPlus) {
    std::string text(15, ' ');
    text.resize(static_cast<std::size_t>(writeNumberText(text.data(), value, blankForPlus) - text.data()));
    return text;
}

// The scanned number as it is read: its kept digits and where the point goes.
struct Mantissa {
    std::uint64_t digits = 0;  // the first 18 significant digits
    int kept = 0;              // how many digits `digits` holds
    int scale = 0;             // the value is digits * 10^scale
    bool anyDigit = false;
    bool point = false;
    bool closed = false;  // a second point, taken before any digit, ended the number
};

// The characters of a number: `at` the next, `taken` just past the last one
// the number took. A scan stops at the string's terminating NUL as at any
// character no number takes (scanNumber cuts a longer text first), so no
// step checks a limit, and the reading stays in registers.
struct Reader {
    const char* at;
    const char* taken;
    int peek() const { return static_cast<unsigned char>(*at); }
    void take() { taken = ++at; }
};

// The next character of a decimal number; blanks inside it are passed over.
int nextInNumber(Reader& reader) {
    for (int c = reader.peek();; c = reader.peek()) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
        ++reader.at;
    }
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Each step below starts from the character `c` the last one stopped on,
// blanks passed over, and leaves the one it stops on there.

void readMantissa(Reader& reader, Mantissa& mantissa, int& c) {
    for (;; c = nextInNumber(reader)) {
        if (isDigit(c)) {
            reader.take();
            mantissa.anyDigit = true;
            if (mantissa.kept == 0 && c == '0') {
                if (mantissa.point) --mantissa.scale;
            } else if (mantissa.kept < 18) {
                mantissa.digits = mantissa.digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++mantissa.kept;
                if (mantissa.point) --mantissa.scale;
            } else if (!mantissa.point) {
                ++mantissa.scale;  // a digit past the 18th counts as a zero
            }
        } else if (c == '.' && !mantissa.point) {
            reader.take();
            mantissa.point = true;
        } else {
            if (c == '.' && !mantissa.anyDigit) {
                reader.take();
                mantissa.closed = true;
                c = nextInNumber(reader);
            }
            return;
        }
    }
}

// "E" or "D", a sign and digits; the value is held within -32767 to 32767.
int readExponent(Reader& reader, int& c, bool& written) {
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd') return 0;
    reader.take();
    written = true;
    c = nextInNumber(reader);
    bool negative = c == '-';
    if (c == '+' || c == '-') {
        reader.take();
        c = nextInNumber(reader);
    }
    int value = 0;
    for (; isDigit(c); c = nextInNumber(reader)) {
        reader.take();
        value = std::min(value * 10 + (c - '0'), 32767);
    }
    return negative ? -value : value;
}

// Powers of ten to 10^27 in long double: in x87's format every one is
// exact (10^27 = 5^27 * 2^27, 5^27 < 2^64).
constexpr int QuickPowerLimit = 27;
constexpr std::array<long double, QuickPowerLimit + 1> ExtendedPowersOfTen = [] {
    std::array<long double, QuickPowerLimit + 1> powers{};
    long double power = 1;
    for (long double& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

double scaledProduct(std::uint64_t digits, int power) {
    if (const std::optional<double> quick = quickScaledProduct(digits, power)) return *quick;
    return exactScaledProduct(digits, power);
}

// The magnitude of a decimal number; one at the double limit is held there.
double decimalMagnitude(const Mantissa& mantissa, int exponent, bool& tooLarge) {
    if (mantissa.kept == 0) return 0;
    const std::uint64_t padded =
        mantissa.digits * static_cast<std::uint64_t>(PowersOfTen[static_cast<std::size_t>(18 - mantissa.kept)]);
    int power = std::clamp(mantissa.scale - (18 - mantissa.kept) + exponent, -346, 314);
    double magnitude = scaledProduct(padded, power);
    tooLarge = magnitude >= DBL_MAX;
    return tooLarge ? DBL_MAX : magnitude;
}

void takeTypeCharacter(Reader& reader, NumberScan& scan, int c) {
    if (c == '#' || c == '!' || c == '%' || c == '&') {
        reader.take();
        scan.typeCharacter = static_cast<char>(c);
    }
}

void scanDecimal(Reader& reader, NumberScan& scan) {
    int c = nextInNumber(reader);
    bool negative = c == '-';
    if (c == '+' || c == '-') {
        reader.take();
        c = nextInNumber(reader);
    }
    Mantissa mantissa;
    readMantissa(reader, mantissa, c);
    bool exponentWritten = false;
    int exponent = mantissa.closed ? 0 : readExponent(reader, c, exponentWritten);
    double magnitude = decimalMagnitude(mantissa, exponent, scan.tooLarge);
    scan.value = negative ? -magnitude : magnitude;
    bool whole = mantissa.anyDigit && !mantissa.point && !exponentWritten;
    scan.wholeForm16 = whole && scan.value >= -32768 && scan.value <= 32767;
    scan.wholeForm32 = whole && scan.value >= -2147483648.0 && scan.value <= 2147483647.0;
    takeTypeCharacter(reader, scan, c);
}

// The value of a digit in the radix, or -1.
int digitValue(int c, unsigned radix) {
    int value = -1;
    if (isDigit(c)) value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < static_cast<int>(radix) ? value : -1;
}

// "&H" hexadecimal, "&O" (or "&" alone) octal: no blanks, 16 bits unless the
// value needs 32 or the type character "&" asks for them.
void scanRadix(Reader& reader, NumberScan& scan) {
    reader.take();
    unsigned radix = 8;
    int c = reader.peek();
    if (c == 'H' || c == 'h') radix = 16;
    if (radix == 16 || c == 'O' || c == 'o') reader.take();
    c = reader.peek();
    bool negative = c == '-';
    if (c == '+' || c == '-') reader.take();
    std::uint32_t bits = 0;  // digits past 32 bits wrap
    for (int digit; (digit = digitValue(reader.peek(), radix)) >= 0;) {
        reader.take();
        bits = bits * radix + static_cast<std::uint32_t>(digit);
    }
    if (negative) bits = 0 - bits;
    takeTypeCharacter(reader, scan, reader.peek());
    bool narrow = (bits >> 16) == 0 && scan.typeCharacter != '&';
    std::int32_t number = narrow ? static_cast<std::int16_t>(bits) : static_cast<std::int32_t>(bits);
    scan.value = number;
    scan.wholeForm16 = number >= -32768 && number <= 32767;
    scan.wholeForm32 = true;
}

}  // namespace

ScreenDigits exactScreenDigits(float magnitude) {
    ScreenDigits result;
    exactDigits(magnitude, result.digits, result.exponent);
    roundDigits(result.digits, result.exponent, 16);
    roundDigits(result.digits, result.exponent, 7);
    while (result.digits.back() == '0') result.digits.pop_back();
    return result;
}

ScreenDigits quickScreenDigits(float magnitude) {
    auto [seven, exponent] = quickSevenDigits(magnitude);
    while (seven % 10 == 0) seven /= 10;
    return ScreenDigits{std::to_string(seven), exponent};
}

// digits * 10^power rounded to a 64-bit significand, then to the nearest
// double. The power of ten is never approximated (a table or repeated
// squaring in long double would round it first): the product is formed as
// an exact big integer, or for a negative power the digits, shifted left,
// are divided by ten exactly with the remainder kept as a sticky bit, so the
// 64-bit rounding is that of the exact product.
double exactScaledProduct(std::uint64_t digits, int power) {
    Limbs number = toLimbs(digits);
    int shift = 0;
    bool sticky = false;
    if (power >= 0) {
        multiplyByPower(number, 10, power);
    } else {
        shift = 4 * -power + 64;  // leaves a quotient of well over 64 bits
        shiftLeft(number, shift);
        for (int i = 0; i < -power; ++i) sticky |= divideSmall(number, 10) != 0;
    }
    int length = bitLength(number);
    int drop = std::max(0, length - 64);
    std::uint64_t significand = 0;
    for (int i = length - 1; i >= drop; --i) significand = significand << 1 | bitAt(number, i);
    if (drop > 0) {
        bool half = bitAt(number, drop - 1);
        for (int i = 0; i < drop - 1 && !sticky; ++i) sticky = bitAt(number, i);
        if (half && (sticky || (significand & 1))) {
            if (++significand == 0) {  // carried out of the 64 bits
                significand = std::uint64_t{1} << 63;
                ++drop;
            }
        }
    }
    long double product = std::ldexp(static_cast<long double>(significand), drop - shift);
    return static_cast<double>(product);
}

// On x87 the digits (below 2^64) and 10^|power| are exact long doubles, so
// one multiplication or division rounds the exact product once to a 64-bit
// significand, to nearest even (the default precision control): the exact
// road's rounding. Binary128 (WebAssembly) would round to 113 bits, so there
// the exact road stays. The test QuickScaledProduct.MatchesTheExactRoad
// holds it to exactScaledProduct.
std::optional<double> quickScaledProduct(std::uint64_t digits, int power) {
    if (std::numeric_limits<long double>::digits != 64 || power < -QuickPowerLimit || power > QuickPowerLimit)
        return std::nullopt;
    const long double scale = ExtendedPowersOfTen[static_cast<std::size_t>(std::abs(power))];
    const auto number = static_cast<long double>(digits);
    return static_cast<double>(power < 0 ? number / scale : number * scale);
}

std::string formatNumber(float value) { return numberText(value, true); }

std::string screenNumber(float value) { return numberText(value, false); }

char* writeScreenNumber(char* out, float value) { return writeNumberText(out, value, false); }

NumberScan scanNumber(const std::string& text, std::size_t start) {
    // At most 255 characters are read: a longer text is read from a copy cut there.
    if (text.size() > start + 255) return scanNumber(text.substr(0, start + 255), start);
    NumberScan scan;
    scan.end = start;
    if (start > text.size()) return scan;
    const char* const first = text.c_str();
    Reader reader{first + start, nullptr};
    for (int c = reader.peek(); c == ' ' || c == '\t' || c == '\n'; c = reader.peek()) ++reader.at;
    reader.taken = reader.at;
    if (reader.peek() == '&') {
        scanRadix(reader, scan);
    } else {
        scanDecimal(reader, scan);
    }
    scan.end = static_cast<std::size_t>(reader.taken - first);
    return scan;
}

bool typeCharacterFits(const NumberScan& scan) {
    return (scan.typeCharacter != '%' || scan.wholeForm16) && (scan.typeCharacter != '&' || scan.wholeForm32);
}

double parseNumber(const std::string& text) {
    const NumberScan scan = scanNumber(text, 0);
    if (!typeCharacterFits(scan)) throw runError(ErrorNumber::TypeMismatch);
    return scan.value;
}

std::size_t skipBlanks(const std::string& text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    return at;
}

NumberAnswer readNumberAnswer(const std::string& line) {
    const NumberScan scan = scanNumber(line, 0);
    if (!typeCharacterFits(scan)) return {0, NumberRefusal::TypeMismatch};
    if (scan.tooLarge || std::fabs(scan.value) >= SingleOverflow) return {0, NumberRefusal::Overflow};
    if (skipBlanks(line, scan.end) != line.size()) return {0, NumberRefusal::RedoFromStart};
    return {static_cast<float>(scan.value), NumberRefusal::None};
}

const char* refusalMessage(NumberRefusal refusal) {
    switch (refusal) {
    case NumberRefusal::TypeMismatch: return "Type mismatch";
    case NumberRefusal::Overflow: return "Overflow";
    case NumberRefusal::RedoFromStart: return "Redo from start";
    case NumberRefusal::None: break;
    }
    return "";
}

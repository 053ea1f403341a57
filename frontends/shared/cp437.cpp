/*
 * Converts between code page 437 bytes and Unicode characters, and reads and writes UTF-8. Both
 * directions of the conversion use one table built at compile time: cp437ToUnicode indexes it,
 * unicodeToCp437 searches it backwards and then tries a short list of look-alikes. decodeUtf8
 * takes the expected length from utf8SequenceLength and then checks the bytes that follow. No
 * state is kept between calls.
 */
#include "frontends/shared/cp437.h"

#include <array>

namespace {

// Code page 437 in Unicode; 1 to 31 and 127 are the symbols the display
// shows for those codes, and 0 shows as a blank.
constexpr std::array<char32_t, 256> codePage437 = [] {
    // The first loop lays down ASCII, and the next steps overwrite 0 to 31 and 127 with their
    // graphics, so the order matters.
    std::array<char32_t, 256> table{};
    for (std::size_t code = 0; code < 128; ++code) table[code] = static_cast<char32_t>(code);
    constexpr char32_t low[32] = {U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660',
                                  U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A',
                                  U'\u266B', U'\u263C', U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6',
                                  U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190',
                                  U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
    for (std::size_t code = 0; code < 32; ++code) table[code] = low[code];
    table[127] = U'\u2302';
    // Entry 0 belongs to code 128; the loop below shifts by that much.
    constexpr char32_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
        0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
        0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
        0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
        0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
        0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
        0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
        0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    for (std::size_t code = 128; code < 256; ++code) table[code] = high[code - 128];
    return table;
}();

// Characters people type that the code page shows under another name.
struct Alias {
    char32_t symbol;
    std::uint8_t code;
};
// Tried only after the table itself has no match, so an alias never hides a real entry: Greek beta
// U+03B2 gives 225, whose own character is U+00DF.
constexpr Alias aliases[] = {{U'\u03B2', 225}, {U'\u03BC', 230}, {U'\u2126', 234}, {U'\u2211', 228}, {U'\u2208', 238},
                             {U'\u220A', 238}, {U'\u2205', 237}, {U'\u25B6', 16},  {U'\u25C0', 17}};

}  // namespace

char32_t cp437ToUnicode(std::uint8_t code) { return codePage437[code]; }

// Not an exact inverse of cp437ToUnicode: code 0 becomes a space, which comes back as 32, while
// both U+263A and U+0001 give 1.
int unicodeToCp437(char32_t symbol) {
    // Plain ASCII, control codes included, is itself.
    if (symbol < 0x80) return static_cast<int>(symbol);
    // Only symbols from 0x80 up get here, so the plain ASCII entries cannot match, but the
    // graphics of the low codes can: U+2302 gives 127.
    for (std::size_t code = 1; code < 256; ++code)
        if (codePage437[code] == symbol) return static_cast<int>(code);
    for (const Alias& alias : aliases)
        if (alias.symbol == symbol) return alias.code;
    return -1;
}

int utf8SequenceLength(std::uint8_t lead) {
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values past
    // Unicode, so they count as bytes that start nothing.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// On a result of 0 `symbol` is left as it was; bytes after the first sequence are ignored.
int decodeUtf8(std::string_view bytes, char32_t& symbol) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (lead < 0x80) {
        symbol = lead;
        return 1;
    }
    const int length = utf8SequenceLength(lead);
    // ASCII has already returned, so a length of 1 here means a byte that cannot lead.
    if (length == 1 || static_cast<int>(bytes.size()) < length) return 0;
    // The mask keeps the lead's payload bits, 5, 4 or 3 for lengths 2, 3 and 4. E2 82 AC starts as
    // 2, becomes 0x82, then 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < static_cast<std::size_t>(length); ++i) {
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The lead byte alone does not rule these out: E0 80 80 would give 0, below the 0x800 a
    // three-byte form must reach.
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    symbol = value;
    return length;
}

// Each further byte carries six bits, highest first: U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t symbol) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    if (symbol < 0x80) {
        byte(symbol);
    } else if (symbol < 0x800) {
        byte(0xC0 | (symbol >> 6));
        byte(0x80 | (symbol & 0x3F));
    } else if (symbol < 0x10000) {
        byte(0xE0 | (symbol >> 12));
        byte(0x80 | ((symbol >> 6) & 0x3F));
        byte(0x80 | (symbol & 0x3F));
    } else {
        byte(0xF0 | (symbol >> 18));
        byte(0x80 | ((symbol >> 12) & 0x3F));
        byte(0x80 | ((symbol >> 6) & 0x3F));
        byte(0x80 | (symbol & 0x3F));
    }
}

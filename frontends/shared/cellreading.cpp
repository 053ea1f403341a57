#include "frontends/shared/cellreading.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "console/glyphs.h"
#include "frontends/shared/cp437.h"

namespace {

// A cell's pixels as one bit each: pixel row y is byte y (bits 8y..8y+7),
// its leftmost pixel the byte's highest bit, as in the font.
// A GCC and clang extension: -Wpedantic would refuse the type, deliberately used.
__extension__ typedef unsigned __int128 Bits;

struct BitsHash {
    std::size_t operator()(Bits bits) const {
        const auto low = static_cast<std::uint64_t>(bits), high = static_cast<std::uint64_t>(bits >> 64);
        return static_cast<std::size_t>((low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full >> 7);
    }
};

template <std::size_t Height>
Bits glyphBits(const std::array<std::uint8_t, Height>& glyph) {
    Bits bits = 0;
    for (std::size_t row = 0; row < Height; ++row) bits |= Bits(glyph[row]) << (8 * row);
    return bits;
}

// By halves, quarters and bytes: the builtin is a call where the processor's
// own instruction may not be assumed.
int popcount64(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

int popcount(Bits bits) {
    return popcount64(static_cast<std::uint64_t>(bits)) + popcount64(static_cast<std::uint64_t>(bits >> 64));
}

// Approximations compare the pixels a character would show in a colour with
// the cell's pixels of that colour in two ways: how far each pixel of
// either is from the other (counted up to Reach), and how the two differ
// seen slightly out of focus. A thin line a pixel or two off a character's
// line then still shows as that character, while a wrong shape, a lone pixel
// taken for a block, or a line taken for one across it, loses.
constexpr std::size_t Reach = 12;
using Dilations = std::array<Bits, Reach>;  // the pixels, then grown by 1, 2, ...
constexpr std::size_t MaxCellPixels = 8 * 14;
using Blurred = std::array<std::uint8_t, MaxCellPixels>;  // weights 1 2 1 across and down

// A character an approximated cell may show: its pixels, and the others.
struct Shape {
    char32_t symbol;
    Dilations on, off;
    Blurred onBlurred, offBlurred;
};

int weight(const Blurred& blurred) { return std::accumulate(blurred.begin(), blurred.end(), 0); }

// The single box lines, as the font draws them.
constexpr std::uint8_t lineCodes[] = {196, 179, 218, 191, 192, 217, 195, 180, 194, 193, 197};

}  // namespace

// The pattern for one height of cell: the font's glyphs, and the shapes
// and approximations, worked out when a cell first needs them.
struct GridTables {
    int height = 0;
    bool codePageBlocksOnly = false;
    Bits all = 0, leftColumn = 0, rightColumn = 0;
    Bits insertMark = 0;                                      // the glyph the line editor draws by exclusive-or
    std::unordered_map<Bits, std::uint8_t, BitsHash> glyphs;  // pattern -> preferred code
    std::array<Bits, std::size(lineCodes)> lineGlyphs{};      // the font's single box lines (lineCodes)
    std::vector<Shape> shapes;                                // none until the first approximation
    // Each shape shown, then shown with the colours swapped: the sums of its
    // blurred weights, the first thing an approximation weighs.
    std::vector<int> candidateWeights;
    struct Choice {
        std::uint16_t shape;
        bool foregroundIsSecond;
    };
    std::unordered_map<Bits, Choice, BitsHash> remembered;
    // Cells of more than one colour as last read, by their pixels: a screen
    // repeats its letters and lines. Valid for one palette and one reading of
    // the insert mark (a generation each).
    struct ReadCell {
        std::array<std::uint64_t, MaxCellPixels / 8> lines;
        std::uint32_t generation;
        CellLook look;
    };
    // 1,024 entries: more than the cells of several colours a screen shows,
    // at 128 bytes each.
    static constexpr int ReadCellBits = 10;
    static constexpr std::size_t ReadCells = std::size_t(1) << ReadCellBits;
    std::unique_ptr<ReadCell[]> readCells;  // none until first needed
    std::uint32_t generation = 0;
    std::array<std::uint8_t, 16> generationPalette{};
    bool generationMarkUnderlined = false;
};

namespace {

Dilations dilations(const GridTables& grid, Bits bits) {
    Dilations out;
    out[0] = bits;
    for (std::size_t k = 1; k < Reach; ++k) {
        const Bits b = out[k - 1];
        const Bits across = b | ((b >> 1) & ~grid.leftColumn) | ((b << 1) & ~grid.rightColumn);
        out[k] = (across | (across << 8) | (across >> 8)) & grid.all;
    }
    return out;
}

// The distance-weighted mismatch of two sets of pixels, or some number
// above `limit` once it is sure to exceed it.
int distance(const Dilations& a, const Dilations& b, int limit) {
    int total = 0;
    for (std::size_t k = 0; k < Reach && total <= limit; ++k) {
        const Bits apart = (a[0] & ~b[k]) | (b[0] & ~a[k]);
        if (!apart) break;         // every further ring is empty too
        total += popcount(apart);  // the two parts are apart: b[0] is within b[k], a[0] within a[k]
    }
    return total;
}

// Weights 1 2 1 across each row, then 1 2 1 down the rows' sums; outside
// the cell counts as empty.
Blurred blurred(Bits bits, int height) {
    // Weights 1 2 1 across a row of eight pixels, a byte each (leftmost the
    // lowest), for every row.
    static constexpr std::array<std::uint64_t, 256> acrossRow = [] {
        std::array<std::uint64_t, 256> rows{};
        for (unsigned row = 0; row < 256; ++row) {
            const auto pixel = [row](int x) { return x >= 0 && x < 8 ? (row >> (7 - x)) & 1u : 0u; };
            for (int x = 0; x < 8; ++x)
                rows[row] |= std::uint64_t(pixel(x - 1) + 2 * pixel(x) + pixel(x + 1)) << (8 * x);
        }
        return rows;
    }();
    constexpr std::size_t MaxHeight = MaxCellPixels / 8;
    std::array<std::uint64_t, MaxHeight + 2> across{};  // rows -1 to height
    for (int y = 0; y < height; ++y)
        across[static_cast<std::size_t>(y + 1)] = acrossRow[static_cast<unsigned>(bits >> (8 * y)) & 0xFFu];
    // Down the rows: weights of at most 16 stay within their bytes.
    Blurred out{};
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint64_t row = across[y] + 2 * across[y + 1] + across[y + 2];
        std::memcpy(&out[8 * y], &row, sizeof row);
    }
    return out;
}

// Sixteen pixels' weights at a time.
typedef std::uint8_t BlurredPart __attribute__((vector_size(16)));

// The sum of the weights' differences over a cell of `height` rows, sixteen
// pixels at a time. A weight is at most 16 and a cell at most 7 parts: the
// sums fit in bytes.
int difference(const Blurred& a, const Blurred& b, int height) {
    static_assert(MaxCellPixels % sizeof(BlurredPart) == 0 && 16 * MaxCellPixels / sizeof(BlurredPart) < 256);
    BlurredPart sums{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(height) * 8; i += sizeof(BlurredPart)) {
        BlurredPart x, y;
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        const BlurredPart larger = x > y;
        sums += ((x - y) & larger) | ((y - x) & ~larger);
    }
    // The sixteen byte sums added in pairs to 16-bit lanes, then the lanes.
    std::uint64_t halves[2];
    std::memcpy(halves, &sums, sizeof halves);
    const auto pairs = [](std::uint64_t x) { return (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull); };
    return static_cast<int>(((pairs(halves[0]) + pairs(halves[1])) * 0x0001000100010001ull) >> 48);
}

// Among codes with the same glyph (the Uni2 fonts draw several alike: the
// double box lines as single ones, alpha as sharp s) the one meant: first
// the characters the program itself draws, then printable ASCII, the
// single box lines, the rest of the upper half, the symbols of the control
// codes, blanks.
int preference(int code) {
    static constexpr std::uint8_t drawn[] = {Glyph::Beta, Glyph::Gamma, Glyph::Shade, Glyph::FullBlock,
                                             Glyph::LowerHalfBlock};
    static constexpr std::uint8_t singleLines[] = {179, 180, 191, 192, 193, 194, 195, 196, 197, 217, 218};
    const auto among = [code](const auto& codes) {
        return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
    };
    if (among(drawn)) return code;
    if (code >= 32 && code <= 126) return 1000 + code;
    if (among(singleLines)) return 2000 + code;
    if (code >= 128 && code <= 254) return 3000 + code;
    if (code >= 1) return 4000 + code;
    return 6000 + code;
}

struct ShapeRule {
    char32_t symbol;
    bool (*covers)(int x, int y, int height);
};

int eighths(int count, int height) { return (count * height + 4) / 8; }
bool upper(int y, int height) { return y < height / 2; }

// Block elements and quadrants in the order ties are settled: first those
// of code page 437.
constexpr std::size_t CodePageShapes = 3;
const ShapeRule shapeRules[] = {
    {U' ', [](int, int, int) { return false; }},
    {U'\u2580', [](int, int y, int h) { return upper(y, h); }},
    {U'\u258C', [](int x, int, int) { return x < 4; }},
    {U'\u2594', [](int, int y, int h) { return y < eighths(1, h); }},
    {U'\u2595', [](int x, int, int) { return x >= 7; }},
    {U'\u258F', [](int x, int, int) { return x < 1; }},
    {U'\u2581', [](int, int y, int h) { return y >= h - eighths(1, h); }},
    {U'\u2582', [](int, int y, int h) { return y >= h - eighths(2, h); }},
    {U'\u2583', [](int, int y, int h) { return y >= h - eighths(3, h); }},
    {U'\u2585', [](int, int y, int h) { return y >= h - eighths(5, h); }},
    {U'\u2586', [](int, int y, int h) { return y >= h - eighths(6, h); }},
    {U'\u2587', [](int, int y, int h) { return y >= h - eighths(7, h); }},
    {U'\u258E', [](int x, int, int) { return x < 2; }},
    {U'\u258D', [](int x, int, int) { return x < 3; }},
    {U'\u258B', [](int x, int, int) { return x < 5; }},
    {U'\u258A', [](int x, int, int) { return x < 6; }},
    {U'\u2589', [](int x, int, int) { return x < 7; }},
    {U'\u2596', [](int x, int y, int h) { return x < 4 && !upper(y, h); }},
    {U'\u2597', [](int x, int y, int h) { return x >= 4 && !upper(y, h); }},
    {U'\u2598', [](int x, int y, int h) { return x < 4 && upper(y, h); }},
    {U'\u259D', [](int x, int y, int h) { return x >= 4 && upper(y, h); }},
    {U'\u259A', [](int x, int y, int h) { return (x < 4) == upper(y, h); }},
    {U'\u259E', [](int x, int y, int h) { return (x < 4) != upper(y, h); }},
    {U'\u2599', [](int x, int y, int h) { return x < 4 || !upper(y, h); }},
    {U'\u259B', [](int x, int y, int h) { return x < 4 || upper(y, h); }},
    {U'\u259C', [](int x, int y, int h) { return x >= 4 || upper(y, h); }},
    {U'\u259F', [](int x, int y, int h) { return x >= 4 || !upper(y, h); }},
};

void addShape(GridTables& grid, char32_t symbol, Bits bits) {
    const Bits others = grid.all & ~bits;
    const Blurred on = blurred(bits, grid.height), off = blurred(others, grid.height);
    grid.shapes.push_back(Shape{symbol, dilations(grid, bits), dilations(grid, others), on, off});
    grid.candidateWeights.push_back(weight(on));
    grid.candidateWeights.push_back(weight(off));
}

void addShapes(GridTables& grid) {
    const std::size_t shapeCount = grid.codePageBlocksOnly ? CodePageShapes : std::size(shapeRules);
    for (const ShapeRule& rule : std::span(shapeRules, shapeCount)) {
        Bits bits = 0;
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < 8; ++x)
                if (rule.covers(x, y, grid.height)) bits |= Bits(1) << (8 * y + 7 - x);
        addShape(grid, rule.symbol, bits);
    }
    for (std::size_t i = 0; i < std::size(lineCodes); ++i)
        addShape(grid, cp437ToUnicode(lineCodes[i]), grid.lineGlyphs[i]);
}

// Thin lines wherever they lie in the cell: one across it, one down it, or
// the two meeting with each arm reaching the cell's edge, read as the box
// character with those arms; 0 for any other pattern. A box drawn off the
// rows and columns of the font's lines then reads as a box, its corners
// included, rather than as eighth blocks on some sides.
char32_t boxLine(const GridTables& grid, Bits bits) {
    int crossing = -1;          // the one row of more than one pixel
    unsigned column = 0;        // the one pixel of each other row drawn on
    int first = -1, last = -1;  // the rows drawn on, which follow each other
    for (int y = 0; y < grid.height; ++y) {
        const auto row = static_cast<unsigned>(bits >> (8 * y)) & 0xFFu;
        if (!row) continue;
        if (last >= 0 && last != y - 1) return 0;
        if (first < 0) first = y;
        last = y;
        if (row & (row - 1)) {
            if (crossing >= 0) return 0;
            crossing = y;
        } else if (column && row != column) {
            return 0;
        } else {
            column = row;
        }
    }
    if (first < 0) return 0;
    if (crossing < 0) return first == 0 && last == grid.height - 1 ? U'\u2502' : 0;
    const auto across = static_cast<unsigned>(bits >> (8 * crossing)) & 0xFFu;
    if (!column) return across == 0xFF ? U'\u2500' : 0;
    // The row across holds the line down's pixel and runs from it to an edge, or to both.
    const bool left = across & (column << 1), right = across & (column >> 1);
    const unsigned expected = column | (left ? 0x100u - column : 0u) | (right ? (column << 1) - 1 : 0u);
    const bool up = first < crossing;
    const bool down = last > crossing;
    if (across != expected || (up && first != 0) || (down && last != grid.height - 1)) return 0;
    // By the arms: left 1, right 2, up 4, down 8.
    static constexpr char32_t joins[16] = {0, 0,         0,         0,         0, U'\u2518', U'\u2514', U'\u2534',
                                           0, U'\u2510', U'\u250C', U'\u252C', 0, U'\u2524', U'\u251C', U'\u253C'};
    return joins[(left ? 1 : 0) | (right ? 2 : 0) | (up ? 4 : 0) | (down ? 8 : 0)];
}

template <std::size_t Height>
void buildGrid(GridTables& grid, const std::array<std::array<std::uint8_t, Height>, 256>& glyphs,
               bool codePageBlocksOnly) {
    grid.height = static_cast<int>(Height);
    grid.codePageBlocksOnly = codePageBlocksOnly;
    grid.insertMark = glyphBits(glyphs[Glyph::LowerHalfBlock]);
    grid.all = (Bits(1) << (8 * grid.height)) - 1;
    for (int row = 0; row < grid.height; ++row) {
        grid.leftColumn |= Bits(0x80) << (8 * row);
        grid.rightColumn |= Bits(0x01) << (8 * row);
    }
    std::array<std::pair<int, int>, 256> codes;  // preference, code
    for (std::size_t code = 0; code < codes.size(); ++code)
        codes[code] = {preference(static_cast<int>(code)), static_cast<int>(code)};
    std::sort(codes.begin(), codes.end());
    grid.glyphs.reserve(codes.size());
    for (const auto& [rank, code] : codes)
        grid.glyphs.emplace(glyphBits(glyphs[static_cast<std::size_t>(code)]), static_cast<std::uint8_t>(code));
    for (std::size_t i = 0; i < std::size(lineCodes); ++i) grid.lineGlyphs[i] = glyphBits(glyphs[lineCodes[i]]);
}

// A lone wrong pixel costs 16 in the blurred difference (its weights' sum).
// Swapping costs four and a half of those, under the 184 a line of eight
// pixels one row off costs: a swap must buy a clearly nearer shape.
constexpr int SwapCost = 72;
// A pixel k off costs k in the distance, weighed by 4: a quarter of a lone
// wrong pixel for each pixel of the way, so a shape near the cell's beats an
// equally full one elsewhere.
constexpr int DistanceWeight = 4;
// The score puts the cost first, then the wrong pixels (at most 8 x 14, under
// 128), then the tie penalty (under 4).
constexpr long WrongPixelsBelowCost = 128, PenaltyBelowWrongPixels = 4;
// Tie penalties, lowest first: the less frequent colour as the foreground,
// or colour 0 as the background (text is drawn on colour 0), then colour 0
// as the foreground, then the less frequent colour as the background.
constexpr int AsCounted = 0, ZeroBehind = 1, ZeroInFront = 2, Swapped = 3;
// Patterns remembered before the memo starts again: some 5 MB at most, far
// above the few hundred the screens have.
constexpr std::size_t RememberedLimit = 100000;

// The shape nearest to a cell whose pixels of the second colour (the less
// frequent) are `second`, shown in the second colour (foregroundIsSecond) or
// with the colours swapped (at SwapCost): it gives bands no character has
// (an upper quarter), but a thin line reads better as a thin line than as
// the gap between two blocks. Ties go to fewer wrong pixels, then by the tie
// penalties.
GridTables::Choice approximate(GridTables& grid, Bits second, bool secondIsColourZero) {
    const Bits key = second | (Bits(secondIsColourZero) << 127);
    if (const auto found = grid.remembered.find(key); found != grid.remembered.end()) return found->second;
    if (grid.shapes.empty()) addShapes(grid);
    const Dilations cell = dilations(grid, second);
    const Blurred cellBlurred = blurred(second, grid.height);
    const int cellWeight = weight(cellBlurred);
    GridTables::Choice best{0, true};
    long bestScore = std::numeric_limits<long>::max();
    int bestCost = std::numeric_limits<int>::max();
    for (std::size_t candidate = 0; candidate < grid.candidateWeights.size(); ++candidate) {
        const bool foregroundIsSecond = candidate % 2 == 0;
        // The difference of the weights' sums is the least the difference can be.
        const int swapCost = foregroundIsSecond ? 0 : SwapCost;
        if (swapCost + std::abs(grid.candidateWeights[candidate] - cellWeight) > bestCost) continue;
        const Shape& shape = grid.shapes[candidate / 2];
        const Dilations& shown = foregroundIsSecond ? shape.on : shape.off;
        const int tiePenalty = foregroundIsSecond ? (secondIsColourZero ? ZeroInFront : AsCounted)
                                                  : (secondIsColourZero ? ZeroBehind : Swapped);
        int cost =
            swapCost + difference(foregroundIsSecond ? shape.onBlurred : shape.offBlurred, cellBlurred, grid.height);
        if (cost > bestCost) continue;
        cost += DistanceWeight * distance(shown, cell, (bestCost - cost) / DistanceWeight);
        const long score =
            (cost * WrongPixelsBelowCost + popcount(shown[0] ^ second)) * PenaltyBelowWrongPixels + tiePenalty;
        if (score < bestScore) {
            bestScore = score;
            bestCost = cost;
            best = {static_cast<std::uint16_t>(candidate / 2), foregroundIsSecond};
        }
    }
    if (grid.remembered.size() > RememberedLimit) grid.remembered.clear();
    grid.remembered.emplace(key, best);
    return best;
}

// Colour numbers that the palette shows alike read alike: each pixel is
// taken as the lowest colour number with its display value.
std::array<std::uint8_t, 16> lowestShownAlike(const Console& console) {
    std::array<std::uint8_t, 16> seen{};
    for (std::size_t colour = 0; colour < seen.size(); ++colour) {
        seen[colour] = static_cast<std::uint8_t>(colour);
        for (std::size_t lower = 0; lower < colour; ++lower)
            if (console.palette[lower] == console.palette[colour]) {
                seen[colour] = static_cast<std::uint8_t>(lower);
                break;
            }
    }
    return seen;
}

// A glyph in one colour on another with the insert mark drawn over it by
// exclusive-or: the pixels of the glyph's colour are the glyph's and the
// mark's that are not both.
std::optional<CellLook> underInsertMark(const GridTables& grid, Bits second, std::uint8_t fg, std::uint8_t bg) {
    struct Reading {
        Bits pattern;
        std::uint8_t foreground, background;
    };
    const Reading readings[] = {{second, fg, bg}, {grid.all & ~second, bg, fg}};
    const bool onColourZeroFirst = fg == 0;  // text is drawn on colour 0
    for (int i = 0; i < 2; ++i) {
        const Reading& reading = readings[onColourZeroFirst ? 1 - i : i];
        const Bits glyph = reading.pattern ^ grid.insertMark;
        if (!glyph) continue;  // the mark on a blank is the mark
        if (const auto found = grid.glyphs.find(glyph); found != grid.glyphs.end())
            return CellLook{cp437ToUnicode(found->second), reading.foreground, reading.background, true};
    }
    return std::nullopt;
}

// A cell read as two colours: the pixels of the second (the less frequent,
// with those of any further colour that looks nearer to it than to the
// first), and the colours as seen; `colours` counts the colours found.
struct TwoColours {
    Bits secondPixels = 0;
    std::uint8_t firstColour = 0, secondColour = 0;
    int colours = 0;
};

constexpr std::uint64_t EachByte = 0x0101010101010101ull;

// The high bit of each byte of `x` that is not 0.
std::uint64_t nonZeroBytes(std::uint64_t x) {
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full, High = 0x8080808080808080ull;
    return (x | ((x & Low7) + Low7)) & High;
}

// Those high bits of a row of eight pixels (leftmost the lowest byte) as
// that row's byte of Bits (leftmost the highest bit): byte i's bit lands on
// bit 63 - i, and no two products overlap.
std::uint64_t rowBits(std::uint64_t highBits) { return ((highBits >> 7) * 0x8040201008040201ull) >> 56; }

// Most cells hold one or two colour numbers, read here a row of eight pixels
// at a time: false for a cell of more.
template <std::size_t Height>
bool readFewColours(const std::uint8_t* pixels, const std::array<std::uint8_t, 16>& seen, const GridTables& grid,
                    TwoColours& out) {
    std::array<std::uint64_t, Height> lines;
    const std::uint8_t a = pixels[0];
    const std::uint64_t plainA = a * EachByte;
    std::uint64_t differing = 0;
#pragma GCC unroll 14
    for (std::size_t y = 0; y < Height; ++y) {
        std::memcpy(&lines[y], pixels + y * SurfaceWidth, sizeof lines[y]);
        differing |= lines[y] ^ plainA;
    }
    if (!differing) {
        out = {0, seen[a & 15], seen[a & 15], 1};
        return true;
    }
    std::size_t firstOther = 0;
    while (lines[firstOther] == plainA) ++firstOther;
    const auto b = static_cast<std::uint8_t>(lines[firstOther] >> (__builtin_ctzll(lines[firstOther] ^ plainA) & ~7));
    if ((a | b) & 0xF0) return false;  // not a colour number as such: the general road masks it
    const std::uint64_t plainB = b * EachByte;
    std::uint64_t halves[2] = {0, 0};  // the pixels of b: rows 0 to 7, then 8 on
    std::uint64_t third = 0;
#pragma GCC unroll 14
    for (std::size_t y = 0; y < Height; ++y) {
        const std::uint64_t notA = nonZeroBytes(lines[y] ^ plainA);
        third |= notA & nonZeroBytes(lines[y] ^ plainB);
        halves[y / 8] |= rowBits(notA) << (8 * (y % 8));
    }
    if (third) return false;
    const std::uint8_t seenA = seen[a], seenB = seen[b];
    if (seenA == seenB) {
        out = {0, seenA, seenA, 1};
        return true;
    }
    // The more frequent colour first; of two as frequent, the lower number.
    const Bits ofB = Bits(halves[0]) | Bits(halves[1]) << 64;
    const int countB = popcount64(halves[0]) + popcount64(halves[1]), countA = grid.height * 8 - countB;
    if (countB > countA || (countB == countA && seenB < seenA))
        out = {grid.all & ~ofB, seenB, seenA, 2};
    else
        out = {ofB, seenA, seenB, 2};
    return true;
}

// Any cell, a pixel at a time.
void readColours(const Console& console, const std::uint8_t* pixels, const std::array<std::uint8_t, 16>& seen,
                 const GridTables& grid, TwoColours& out) {
    const auto height = static_cast<std::size_t>(grid.height);
    std::uint8_t origin[MaxCellPixels]{};  // the cell as seen, 8 pixels a row
    std::array<int, 16> counts{};
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < 8; ++x) {
            origin[y * 8 + x] = seen[pixels[y * SurfaceWidth + x] & 15];
            ++counts[origin[y * 8 + x]];
        }
    int a = -1, b = -1;  // the most frequent colour, then the next
    int colours = 0;
    for (int colour = 0; colour < 16; ++colour) {
        const auto at = static_cast<std::size_t>(colour);
        if (!counts[at]) continue;
        ++colours;
        if (a < 0 || counts[at] > counts[static_cast<std::size_t>(a)]) {
            b = a;
            a = colour;
        } else if (b < 0 || counts[at] > counts[static_cast<std::size_t>(b)]) {
            b = colour;
        }
    }
    if (colours == 1) {
        out = {0, origin[0], origin[0], 1};
        return;
    }
    // Pixels of further colours go with whichever of the two looks nearer.
    std::array<bool, 16> withSecond{};
    withSecond[static_cast<std::size_t>(b)] = true;
    if (colours > 2) {
        const auto rgbOf = [&console](int colour) {
            return displayValueRgb(console.palette[static_cast<std::size_t>(colour & 15)]);
        };
        const auto colourDistance = [](std::uint32_t p, std::uint32_t q) {
            int total = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                total += d * d;
            }
            return total;
        };
        for (int colour = 0; colour < 16; ++colour)
            if (counts[static_cast<std::size_t>(colour)] && colour != a && colour != b)
                withSecond[static_cast<std::size_t>(colour)] =
                    colourDistance(rgbOf(colour), rgbOf(b)) < colourDistance(rgbOf(colour), rgbOf(a));
    }
    Bits second = 0;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < 8; ++x)
            if (withSecond[origin[y * 8 + x]]) second |= Bits(1) << (8 * y + 7 - x);
    out = {second, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), colours};
}

CellLook classify(const Console& console, const std::array<std::uint8_t, 16>& seen, GridTables& grid, int row,
                  int column, bool insertMarkUnderlined) {
    const std::uint8_t* pixels = &console.pixels[pixelIndex(column * 8, row * grid.height)];
    TwoColours read;
    if (!(grid.height == 8 ? readFewColours<8>(pixels, seen, grid, read)
                           : readFewColours<14>(pixels, seen, grid, read)))
        readColours(console, pixels, seen, grid, read);
    const std::uint8_t fg = read.secondColour, bg = read.firstColour;
    if (read.colours == 1) return CellLook{U' ', bg, bg};
    const Bits second = read.secondPixels;
    if (read.colours == 2) {
        const auto inSecond = grid.glyphs.find(second), inFirst = grid.glyphs.find(grid.all & ~second);
        // Both readings exist for inverse pairs such as the half blocks:
        // text is drawn on colour 0, so that is the background if present.
        const bool useFirst =
            inFirst != grid.glyphs.end() && (inSecond == grid.glyphs.end() || fg == 0 ||
                                             (bg != 0 && preference(inFirst->second) < preference(inSecond->second)));
        if (useFirst) return CellLook{cp437ToUnicode(inFirst->second), bg, fg};
        if (inSecond != grid.glyphs.end()) return CellLook{cp437ToUnicode(inSecond->second), fg, bg};
        if (insertMarkUnderlined)
            if (const auto marked = underInsertMark(grid, second, fg, bg)) return *marked;
    }
    if (const char32_t line = boxLine(grid, second)) return CellLook{line, fg, bg};
    const GridTables::Choice choice = approximate(grid, second, fg == 0);
    const char32_t symbol = grid.shapes[choice.shape].symbol;
    if (symbol == U' ') return choice.foregroundIsSecond ? CellLook{U' ', bg, bg} : CellLook{U' ', fg, fg};
    return choice.foregroundIsSecond ? CellLook{symbol, fg, bg} : CellLook{symbol, bg, fg};
}

// classify, or the look of the same pixels read before in this generation.
template <std::size_t Height>
CellLook readCell(const Console& console, const std::array<std::uint8_t, 16>& seen, GridTables& grid, int row,
                  int column, bool insertMarkUnderlined) {
    const std::uint8_t* pixels = &console.pixels[pixelIndex(column * 8, row * static_cast<int>(Height))];
    std::array<std::uint64_t, Height> lines;
    std::uint64_t hash = 0;
#pragma GCC unroll 14
    for (std::size_t y = 0; y < Height; ++y) {
        std::memcpy(&lines[y], pixels + y * SurfaceWidth, sizeof lines[y]);
        hash = (hash ^ lines[y]) * 0x9E3779B97F4A7C15ull;
    }
    GridTables::ReadCell& entry = grid.readCells[hash >> (64 - GridTables::ReadCellBits)];
    if (entry.generation == grid.generation && std::equal(lines.begin(), lines.end(), entry.lines.begin()))
        return entry.look;
    entry.look = classify(console, seen, grid, row, column, insertMarkUnderlined);
    std::copy(lines.begin(), lines.end(), entry.lines.begin());
    entry.generation = grid.generation;
    return entry.look;
}

// Cells of one colour number, most of any screen, are settled here, without
// the call; on a row whose lines of pixels are all alike (a blank row, most
// of those) by their first line alone. Gives the colour number of a row of
// one colour throughout, else -1.
template <std::size_t Height>
int classifyRow(const Console& console, const std::array<std::uint8_t, 16>& seen, GridTables& grid, int row,
                std::vector<CellLook>& cells, bool insertMarkUnderlined) {
    const std::uint8_t* rowPixels = &console.pixels[pixelIndex(0, row * static_cast<int>(Height))];
    // Each line as the one below it: all alike.
    const bool linesAlike = std::memcmp(rowPixels, rowPixels + SurfaceWidth, (Height - 1) * SurfaceWidth) == 0;
    if (linesAlike && std::memcmp(rowPixels, rowPixels + 1, SurfaceWidth - 1) == 0) {  // the whole row one colour
        const std::uint8_t colour = seen[rowPixels[0] & 15];
        std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(row, 0)), TextColumns,
                    CellLook{U' ', colour, colour});
        return rowPixels[0] & 15;
    }
    for (int column = 0; column < TextColumns; ++column) {
        const std::uint8_t* pixels = rowPixels + column * 8;
        const std::uint64_t plainRow = pixels[0] * EachByte;
        std::uint64_t differing = 0;
        if (linesAlike) {
            std::memcpy(&differing, pixels, sizeof differing);
            differing ^= plainRow;
        } else {
#pragma GCC unroll 14
            for (std::size_t y = 0; y < Height; ++y) {
                std::uint64_t line;
                std::memcpy(&line, pixels + y * SurfaceWidth, sizeof line);
                differing |= line ^ plainRow;
            }
        }
        const std::uint8_t colour = seen[pixels[0] & 15];
        cells[cellIndex(row, column)] = differing
                                            ? readCell<Height>(console, seen, grid, row, column, insertMarkUnderlined)
                                            : CellLook{U' ', colour, colour};
    }
    return -1;
}

// The cells of `rows` (from 0) classified again in `cells` (a frame of the
// console's grid), and in `rowColours` (one a row) the colour number of each
// row of one colour throughout, else -1.
void classifyRows(const Console& console, CellTables& tables, const std::vector<int>& rows,
                  std::vector<CellLook>& cells, CellReading reading, std::vector<int>& rowColours) {
    GridTables& grid = tables.forGrid(console, reading);
    const std::array<std::uint8_t, 16> seen = lowestShownAlike(console);
    if (!grid.readCells) {
        grid.readCells = std::make_unique_for_overwrite<GridTables::ReadCell[]>(GridTables::ReadCells);
        for (std::size_t i = 0; i < GridTables::ReadCells; ++i) grid.readCells[i].generation = 0;
    }
    if (grid.generation == 0 || grid.generationPalette != console.palette ||
        grid.generationMarkUnderlined != reading.insertMarkUnderlined) {
        ++grid.generation;  // 0 marks an empty entry
        grid.generationPalette = console.palette;
        grid.generationMarkUnderlined = reading.insertMarkUnderlined;
    }
    for (const int row : rows)
        rowColours[static_cast<std::size_t>(row)] =
            grid.height == 8 ? classifyRow<8>(console, seen, grid, row, cells, reading.insertMarkUnderlined)
                             : classifyRow<14>(console, seen, grid, row, cells, reading.insertMarkUnderlined);
}

}  // namespace

CellTables::CellTables() = default;
CellTables::CellTables(CellTables&&) noexcept = default;
CellTables& CellTables::operator=(CellTables&&) noexcept = default;
CellTables::~CellTables() = default;

GridTables& CellTables::forGrid(const Console& console, CellReading reading) {
    static const Font noFont{};  // a console without a font has only blocks
    const Font& font = console.font ? *console.font : noFont;
    if (font_ != &font) {
        grids_ = {};
        font_ = &font;
    }
    const int height = cellHeight(console);
    std::unique_ptr<GridTables>& grid = grids_[(height == 14 ? 1u : 0u) + (reading.codePageBlocksOnly ? 2u : 0u)];
    if (!grid) {
        grid = std::make_unique<GridTables>();
        if (height == 14)
            buildGrid(*grid, font.glyph14, reading.codePageBlocksOnly);
        else
            buildGrid(*grid, font.glyph8, reading.codePageBlocksOnly);
    }
    return *grid;
}

int cellGridRows(const Console& console) { return console.textRows; }

CellLook classifyCell(const Console& console, int row, int column, CellReading reading) {
    CellTables tables;
    return classify(console, lowestShownAlike(console), tables.forGrid(console, reading), row, column,
                    reading.insertMarkUnderlined);
}

std::vector<CellLook> classifyFrame(const Console& console, CellReading reading) {
    CellTables tables;
    return classifyFrame(console, tables, reading);
}

std::vector<CellLook> classifyFrame(const Console& console, CellTables& tables, CellReading reading) {
    std::vector<CellLook> cells(static_cast<std::size_t>(cellGridRows(console)) * TextColumns);
    std::vector<int> rows(static_cast<std::size_t>(cellGridRows(console)));
    std::iota(rows.begin(), rows.end(), 0);
    std::vector<int> rowColours(rows.size());
    classifyRows(console, tables, rows, cells, reading, rowColours);
    return cells;
}

std::vector<int> CellReader::update(const Console& console) {
    const int gridRows = cellGridRows(console), height = cellHeight(console);
    const std::array<std::uint8_t, 16> seen = lowestShownAlike(console);
    const bool sameGrid = gridRows == rows_ && height == height_, samePalette = console.palette == palette_;
    looks_.resize(static_cast<std::size_t>(gridRows) * TextColumns);
    rowColours_.resize(static_cast<std::size_t>(gridRows));
    std::vector<int> rows, toRead;  // whose looks may have changed; of those, the ones read from the pixels
    for (int row = 0; row < gridRows; ++row) {
        const auto first = console.rowVersions().begin() + row * height;
        const bool drawn = !sameGrid || std::any_of(first, first + height,
                                                    [this](std::uint64_t version) { return version > version_; });
        if (!drawn && samePalette) continue;
        rows.push_back(row);
        // Not drawn on, but its colours may read as others now: a row of one
        // colour is that colour as now seen.
        if (const int colour = rowColours_[static_cast<std::size_t>(row)]; !drawn && colour >= 0) {
            const std::uint8_t now = seen[static_cast<std::size_t>(colour)];
            std::fill_n(looks_.begin() + static_cast<std::ptrdiff_t>(cellIndex(row, 0)), TextColumns,
                        CellLook{U' ', now, now});
        } else {
            toRead.push_back(row);
        }
    }
    version_ = console.frameVersion();
    rows_ = gridRows;
    height_ = height;
    palette_ = console.palette;
    classifyRows(console, tables_, toRead, looks_, reading_, rowColours_);
    return rows;
}

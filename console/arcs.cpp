#include "console/arcs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>      // for std::bad_alloc
#include <utility>  // for std::swap
#include <vector>

#include "system/runerror.h"
#include "system/stop.h"

namespace {

constexpr float EighthsPerRadian = 1.2732395f;  // 4 / pi
constexpr float HalfSqrt2 = 0.70710677f;
constexpr float FullTurn = 6.2831855f;
constexpr int MaxRadius = 32767;
constexpr int MissingEndPosition = 65535;

// Vertical distances are squeezed by the fixed aspect 187/256.
int squeezed(int v) { return (187 * v + 128) / 256; }

int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// A limit of the arc; a marked one is closed by a radius line, drawn from the
// first walk point found at exactly its position.
struct Mark {
    int position = 0;
    bool lineDrawn = false;
};

struct Arc {
    int cx = 0, cy = 0;  // the centre in absolute pixels
    int colour = 0;
    bool whole = true;  // no angle given: every point is drawn
    int lower = 0, upper = 0;
    bool wraps = false;  // the arc runs through position 0
    std::vector<Mark> marks;
    int top = SurfaceHeight, bottom = -1;  // the rows plotted on, marked drawn once the arc is done
};

// Which positions the arc covers and which of its limits are closed.
void limitArc(Arc& arc, std::optional<float> startAngle, std::optional<float> endAngle, int r, int e) {
    if (!startAngle && !endAngle) return;
    arc.whole = false;
    const int ps = startAngle ? arcPosition(*startAngle, r, e) : 0;
    const int pe = endAngle ? arcPosition(*endAngle, r, e) : MissingEndPosition;
    const bool startLine = startAngle && *startAngle < 0;
    const bool endLine = endAngle && *endAngle < 0;
    arc.wraps = pe < ps;
    arc.lower = arc.wraps ? pe : ps;
    arc.upper = arc.wraps ? ps : pe;
    const bool lowerLine = arc.wraps ? endLine : startLine;
    const bool upperLine = arc.wraps ? startLine : endLine;
    if (lowerLine || (ps == pe && upperLine)) arc.marks.push_back({arc.lower});
    if (upperLine && ps != pe) arc.marks.push_back({arc.upper});
}

bool inArc(const Arc& arc, int position) {
    if (arc.wraps) return position <= arc.lower || position >= arc.upper;
    return position >= arc.lower && position <= arc.upper;
}

void plotArcPoint(Console& console, Arc& arc, int x, int y) {
    if (!insideClip(console, x, y)) return;
    pixelAt(console, x, y) = static_cast<std::uint8_t>(arc.colour);
    arc.top = std::min(arc.top, y);
    arc.bottom = std::max(arc.bottom, y);
}

void arcPoint(Console& console, Arc& arc, int x, int y, int position) {
    if (arc.whole) {
        plotArcPoint(console, arc, x, y);
        return;
    }
    for (Mark& mark : arc.marks) {
        if (mark.position != position) continue;
        if (!mark.lineDrawn) drawLine(console, x, y, arc.cx, arc.cy, arc.colour);
        mark.lineDrawn = true;
        return;
    }
    if (inArc(arc, position)) plotArcPoint(console, arc, x, y);
}

// A horizontal stretch of row y, from x left to x right, waiting to have the
// runs of a neighbouring row that touch it painted.
struct PendingRow {
    int y, left, right;
};

void addPending(std::vector<PendingRow>& pending, PendingRow row) {
    try {
        pending.push_back(row);
    } catch (const std::bad_alloc&) {
        throw runError(ErrorNumber::OutOfMemory);
    }
}

// The first of line[from] to line[end - 1] that is not `value`, eight at a
// time; `end` when there is none.
int firstNotOf(const std::uint8_t* line, int from, int end, std::uint8_t value) {
    const std::uint64_t all = value * 0x0101010101010101ull;
    for (; from + 8 <= end; from += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, line + from, sizeof eight);
        if (eight != all) return from + __builtin_ctzll(eight ^ all) / 8;  // the first byte: the lowest
    }
    while (from < end && line[from] == value) ++from;
    return from;
}

}  // namespace

int arcPosition(float angle, int r, int e) {
    const double t = std::fabs(static_cast<double>(angle));
    const int n = static_cast<int>(t * static_cast<double>(EighthsPerRadian));
    const int h = (n + 1) / 2;
    const double f = std::fabs(h % 2 == 0 ? std::sin(t) : std::cos(t));
    const double base = 2.0 * h * e;
    return roundHalfEven(n % 2 == 0 ? base + r * f : base - r * f);
}

void drawLine(Console& console, int x1, int y1, int x2, int y2, int colour) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int m = std::abs(y2 - y1);
    const int yStep = y2 < y1 ? -1 : 1;
    int x = x1, y = y1;
    if (m < dx) {
        int error = 4 * m - dx;
        for (int k = 0; k <= dx; ++k, ++x) {
            plotClipped(console, x, y, colour);
            if (error < 0) {
                error += 4 * m;
            } else {
                error += 4 * m - 4 * dx;
                y += yStep;
            }
        }
    } else {
        // Vertical lines take this path too: with dx = 0 the error stays
        // negative once m > 0 and x never moves.
        int error = 4 * dx - m;
        for (int k = 0; k <= m; ++k, y += yStep) {
            plotClipped(console, x, y, colour);
            if (error < 0) {
                error += 4 * dx;
            } else {
                error += 4 * dx - 4 * m;
                ++x;
            }
        }
    }
}

void drawArc(Console& console, int x, int y, float radius, std::optional<int> colour, std::optional<float> startAngle,
             std::optional<float> endAngle) {
    checkBreak();
    if (!(radius >= 0)) throw runError(ErrorNumber::IllegalFunctionCall);
    const double rounded = std::nearbyint(static_cast<double>(radius));
    if (rounded > MaxRadius) throw runError(ErrorNumber::Overflow);
    for (const std::optional<float>& angle : {startAngle, endAngle})
        if (angle && !(std::fabs(*angle) <= FullTurn)) throw runError(ErrorNumber::IllegalFunctionCall);

    const int r = static_cast<int>(rounded);
    const int e = roundHalfEven(r * static_cast<double>(HalfSqrt2));
    Arc arc;
    toAbsolute(console, x, y);
    arc.cx = x;
    arc.cy = y;
    arc.colour = colour.value_or(console.foreground);
    limitArc(arc, startAngle, endAngle, r, e);
    const int cx = arc.cx, cy = arc.cy;

    int px = 0, py = r, d = 1 - r;
    for (;;) {
        const int sx = squeezed(px), sy = squeezed(py);
        arcPoint(console, arc, cx + py, cy - sx, px);
        arcPoint(console, arc, cx - px, cy - sy, 2 * e + px);
        arcPoint(console, arc, cx - py, cy + sx, 4 * e + px);
        arcPoint(console, arc, cx + px, cy + sy, 6 * e + px);
        arcPoint(console, arc, cx + px, cy - sy, 2 * e - px);
        arcPoint(console, arc, cx - py, cy - sx, 4 * e - px);
        arcPoint(console, arc, cx - px, cy + sy, 6 * e - px);
        arcPoint(console, arc, cx + py, cy + sx, 8 * e - px);
        if (px >= py) break;
        if (d < 0) {
            d += 2 * px + 3;
        } else {
            d += 2 * (px - py) + 5;
            --py;
        }
        ++px;
    }
    if (arc.top <= arc.bottom) markDrawn(console, arc.top, arc.bottom);
}

void floodFill(Console& console, int x, int y, int paintColour, std::optional<int> borderColour) {
    checkBreak();
    const ClipRectangle clip = clipRectangle(console);
    toAbsolute(console, x, y);
    if (!insideClip(console, x, y)) return;
    const std::uint8_t border = static_cast<std::uint8_t>(borderColour.value_or(paintColour));
    const std::uint8_t paint = static_cast<std::uint8_t>(paintColour);
    if (pixelAt(console, x, y) == border) return;

    // Each pending row is scanned for the runs that share an x with the
    // stretch painted next to it; a run is painted whole, and when it changed
    // the rows above and below it are scanned in turn. A row of bytes at a
    // time: the border found with memchr, a run compared with a row of the
    // paint, then filled.
    std::array<std::uint8_t, SurfaceWidth> paintRow;
    paintRow.fill(paint);
    std::vector<PendingRow> pending;
    addPending(pending, {y, x, x});
    while (!pending.empty()) {
        const PendingRow row = pending.back();
        pending.pop_back();
        std::uint8_t* line = &pixelAt(console, 0, row.y);
        for (int from = row.left; from <= row.right; ++from) {
            from = firstNotOf(line, from, row.right + 1, border);
            if (from > row.right) break;
            int left = from;
            while (left > clip.left && line[left - 1] != border) --left;
            const auto* end = static_cast<const std::uint8_t*>(
                std::memchr(line + from, border, static_cast<std::size_t>(clip.right - from + 1)));
            const int right = end ? static_cast<int>(end - line) - 1 : clip.right;
            const auto length = static_cast<std::size_t>(right - left + 1);
            if (std::memcmp(line + left, paintRow.data(), length) != 0) {  // else painted already
                std::memset(line + left, paint, length);
                markDrawn(console, row.y, row.y);
                if (row.y > clip.top) addPending(pending, {row.y - 1, left, right});
                if (row.y < clip.bottom) addPending(pending, {row.y + 1, left, right});
            }
            from = right;
        }
    }
}

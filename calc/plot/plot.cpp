/*
 * Draws a decay calculation as a graph on the console's pixel surface and saves that surface as a
 * PNG. The scale comes first, fitted to the days and to the highest activity the curve reaches;
 * the axes, the half-life marks, the result's circle and the curve then use it to turn days into
 * columns and activities into rows. Painting order matters, since later strokes cover earlier
 * ones. Curve points come from the decay law, evaluated once per pixel column.
 */
#include "calc/plot/plot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "console/arcs.h"
#include "core/decaylaw.h"
#include "core/numbertext.h"
#include "frontends/shared/consolefont.h"
#include "image/pngwriter.h"
#include "system/runerror.h"

namespace {

constexpr int Paper = 63;          // white, as the display value of colour 0
constexpr int GridColour = 7;      // light grey
constexpr int HalfLifeColour = 2;  // green
constexpr int ResultColour = 1;    // blue
constexpr int CellSize = 8;        // the 43-row grid's cells are 8 x 8

// The step of about `count` round ticks across `span`: 1, 2 or 5 times a power of ten.
double tickStep(double span, int count) {
    // Rounding up to the next round step keeps the ticks to about `count` or fewer: a span of 30
    // with 8 ticks gives raw 3.75, power 1 and step 5. A raw of 7 passes 1, 2 and 5 and falls
    // through to 10.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * power >= raw) return factor * power;
    return 10 * power;
}

// The activity the law gives at the day of pixel column x; false off the single range.
bool curveAt(const DecayRecord& result, const PlotScale& scale, int x, float& activity) {
    return applyDecayLaw(result.halfLifeDays, dayOfColumn(scale, x), result.startingActivity, activity);
}

// Text at a cell, cut at the right edge so that it never wraps.
void writeAt(Console& console, int row, int column, const std::string& text, int colour) {
    column = std::clamp(column, 1, TextColumns);
    setColour(console, colour);
    moveCursor(console, row, column);
    writeText(console, text.substr(0, static_cast<std::size_t>(TextColumns - column + 1)));
}

// The text column that centres `text` on pixel x, as far as it fits.
int centredColumn(int x, const std::string& text) {
    // Pixel 347 lies in text column 44, so the four letters of "days" start at 42. The inner max
    // keeps the upper limit at 1 or more for a text wider than the screen, as clamp needs its
    // limits in order.
    const int width = static_cast<int>(text.size());
    return std::clamp(x / CellSize + 1 - width / 2, 1, std::max(1, TextColumns - width + 1));
}

// Meant for a span one pixel wide or high, where it plots the first pixel and every `period`-th
// after it.
void dottedLine(Console& console, int x1, int y1, int x2, int y2, int colour, int period) {
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if ((x - x1 + y - y1) % period == 0) plotClipped(console, x, y, colour);
}

void drawAxes(Console& console, const PlotScale& scale, const std::string& unit) {
    // Each tick is multiplied out rather than summed, so no error builds up, and the small margin
    // keeps the top tick when rounding puts it a hair above topActivity.
    for (int tick = 0; tick * scale.activityStep <= scale.topActivity * (1 + 1e-9); ++tick) {
        const double activity = tick * scale.activityStep;
        const int y = rowOfActivity(scale, activity);
        if (tick > 0) dottedLine(console, scale.left + 1, y, scale.right, y, GridColour, 3);
        drawBox(console, scale.left - 4, y, scale.left - 1, y, InkColour, true);
        // Labels are right-aligned: with left at 88, "100" starts in column 7, and a label of any
        // length that fits ends in column 9, clear of the tick marks.
        const std::string label = screenNumber(static_cast<float>(activity));
        // On the row whose middle is nearest the tick.
        writeAt(console, (y + 1) / CellSize + 1, scale.left / CellSize - 1 - static_cast<int>(label.size()), label,
                InkColour);
    }
    const double span = scale.lastDay - scale.firstDay;
    const double dayStep = tickStep(span, 8);
    // Starts at the first multiple of the step inside the span; the margins keep a tick that
    // rounding puts just outside either edge.
    for (double day = std::ceil(scale.firstDay / dayStep - 1e-9) * dayStep; day <= scale.lastDay + span * 1e-9;
         day += dayStep) {
        const int x = columnOfDay(scale, day);
        if (x > scale.left) dottedLine(console, x, scale.top, x, scale.bottom - 1, GridColour, 3);
        drawBox(console, x, scale.bottom + 1, x, scale.bottom + 4, InkColour, true);
        // Near zero the label is forced to a plain 0: ceil can give -0 for the first tick, and
        // repeated adding from a negative day can leave a tiny remainder there.
        const std::string label = screenNumber(static_cast<float>(std::abs(day) < dayStep * 1e-6 ? 0 : day));
        writeAt(console, scale.bottom / CellSize + 3, centredColumn(x, label), label, InkColour);
    }
    // The axis lines come after the dotted grid so that they lie over it.
    drawBox(console, scale.left, scale.top, scale.left, scale.bottom, InkColour, true);
    drawBox(console, scale.left, scale.bottom, scale.right, scale.bottom, InkColour, true);
    writeAt(console, scale.bottom / CellSize + 5, centredColumn((scale.left + scale.right) / 2, "days"), "days",
            InkColour);
    writeAt(console, scale.top / CellSize - 1, 2, unit, InkColour);
}

// Where the curve passes the half-life, dashed to both axes, when it lies
// inside the plot.
void drawHalfLife(Console& console, const PlotScale& scale, const DecayRecord& result) {
    const float halfLife = result.halfLifeDays;
    float activity = 0;
    // For a period before day 0 the plot ends at day 0, so a positive half-life is not marked. The
    // negated test also turns away a NaN.
    if (!(halfLife > scale.firstDay && halfLife <= scale.lastDay) ||
        !applyDecayLaw(halfLife, halfLife, result.startingActivity, activity))
        return;
    const int x = columnOfDay(scale, halfLife), y = rowOfActivity(scale, activity);
    // Dashes are two pixels on and two off; the min stops the last one at the curve's column, and
    // below at the row above the axis.
    for (int at = scale.left + 1; at < x; at += 4)
        drawBox(console, at, y, std::min(at + 1, x), y, HalfLifeColour, true);
    for (int at = y; at < scale.bottom; at += 4)
        drawBox(console, x, at, x, std::min(at + 1, scale.bottom - 1), HalfLifeColour, true);
    const std::string label = "T\xAB " + screenNumber(halfLife) + " days";  // code page 437: one half
    writeAt(console, scale.top / CellSize, centredColumn(x, label), label, HalfLifeColour);
}

// The curve, a line from each pixel column's point to the next; a point off
// the single range breaks it.
void drawCurve(Console& console, const PlotScale& scale, const DecayRecord& result) {
    bool previous = false;
    int previousY = 0;
    for (int x = scale.left; x <= scale.right; ++x) {
        float activity = 0;
        const bool inRange = curveAt(result, scale, x, activity);
        const int y = inRange ? rowOfActivity(scale, activity) : 0;
        // The first point after a break, or of the curve, has no neighbour to join, so its line
        // starts and ends on itself and leaves one dot.
        if (inRange) drawLine(console, previous ? x - 1 : x, previous ? previousY : y, x, y, CurveColour);
        previous = inRange;
        previousY = y;
    }
}

}  // namespace

PlotScale plotScale(const DecayRecord& result) {
    PlotScale scale;
    scale.firstDay = std::min(0.0f, result.decayDays);
    scale.lastDay = std::max(0.0f, result.decayDays);
    // A period of 0 would leave no width to divide by, so the plot then spans one day.
    if (scale.lastDay == scale.firstDay) scale.lastDay = scale.firstDay + 1;
    double highest = std::max(result.startingActivity, result.remainingActivity);
    // The days must be set before this scan, because curveAt finds each column's day through the
    // scale.
    for (int x = scale.left; x <= scale.right; ++x) {
        float activity = 0;
        if (curveAt(result, scale, x, activity)) highest = std::max<double>(highest, activity);
    }
    // For 100.00001 the step is 50, as 20 falls just short of a fifth; the quotient less 1e-4
    // rounds up to 2 and the top is 100, not 150.
    scale.activityStep = tickStep(highest, 5);
    // A point a rounding above a tick, as the law's 100.00001 for 100 at day 0, stays at that tick.
    scale.topActivity = std::ceil(highest / scale.activityStep - 1e-4) * scale.activityStep;
    return scale;
}

float dayOfColumn(const PlotScale& scale, int x) {
    // The right edge returns the period itself, free of interpolation rounding.
    if (x >= scale.right) return static_cast<float>(scale.lastDay);
    return static_cast<float>(scale.firstDay +
                              (scale.lastDay - scale.firstDay) * (x - scale.left) / (scale.right - scale.left));
}

// Inverse of dayOfColumn to the nearest pixel: day 15 of 0 to 30 is 259.5 pixels across, rounded
// to 260, hence column 348.
int columnOfDay(const PlotScale& scale, double day) {
    return scale.left + static_cast<int>(std::lround((day - scale.firstDay) / (scale.lastDay - scale.firstDay) *
                                                     (scale.right - scale.left)));
}

// Rows count downwards, so the height is taken from the bottom: 50 of 100 is 119.5 pixels up,
// rounded to 120, hence row 175.
int rowOfActivity(const PlotScale& scale, double activity) {
    return scale.bottom - static_cast<int>(std::lround(activity / scale.topActivity * (scale.bottom - scale.top)));
}

void drawDecayPlot(Console& console, const DecayRecord& result) {
    setScreenMode(console);
    setTextSize(console, TextColumns, 43);
    resetTextWindow(console);
    setColour(console, InkColour, Paper);
    clearScreen(console);
    const PlotScale scale = plotScale(result);
    writeAt(console, 2, 3,
            "Half-life " + screenNumber(result.halfLifeDays) + " days   Starting activity " +
                screenNumber(result.startingActivity) + " " + result.unitsText,
            InkColour);
    const std::string remaining = "Activity remaining " + screenNumber(result.remainingActivity) + " " +
                                  result.unitsText + " after " + screenNumber(result.decayDays) + " days";
    writeAt(console, 4, 5, remaining, ResultColour);
    // A small circle before the remaining activity's text serves as the key to the larger one at
    // the result's point.
    drawArc(console, 2 * CellSize + 3, 3 * CellSize + 3, 3, ResultColour);
    drawAxes(console, scale, result.unitsText);
    drawHalfLife(console, scale, result);
    drawArc(console, columnOfDay(scale, result.decayDays), rowOfActivity(scale, result.remainingActivity), 5,
            ResultColour);
    drawCurve(console, scale, result);
    drawBox(console, 0, 0, SurfaceWidth - 1, SurfaceHeight - 1, InkColour, false);
}

void writeDecayPlot(const DecayRecord& result, const std::string& path) {
    Console console;
    initConsole(console, &consoleFont, nullptr);
    drawDecayPlot(console, result);
    try {
        writeFramePng(console, path);
    } catch (const RunError& error) {
        // A detail, when there is one, is the whole reason; otherwise the path is put before the
        // general message.
        throw std::runtime_error("nuclivo calc: cannot write the plot " +
                                 (error.detail.empty() ? path + ": " + error.message : error.detail));
    }
}

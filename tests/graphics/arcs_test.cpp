// drawArc, its positions and radius lines, and floodFill, on a console
// without a display.
#include "console/arcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "system/runerror.h"
#include "tests/graphics/pixels.h"
#include "tests/support/testconsole.h"

namespace {

// A console in graphics mode with no viewport: coordinates are absolute.
Console plainGraphics() {
    Console console = makeTestConsole();
    setTextSize(console, 80, 43);
    setScreenMode(console);
    return console;
}

// A relative (320, 175) under a viewport starting at (1, 1) lands on this same pixel, 320 + 1 and
// 175 + 1, so tests in either coordinate style share one centre.
constexpr int Cx = 321, Cy = 176;  // the emblem's centre in absolute pixels

// Heights are squeezed by 0.73046875: radius 30 reaches 321 ± 30 = 291 and 351 across, but 30 *
// 0.73046875 = 21.9, rounded to 22, gives only 154 and 198 down.
TEST(DrawArc, WholeEllipseIsClosedAndSqueezedVertically) {
    Console console = makeGraphicsConsole();  // relative viewport from (1, 1)
    drawArc(console, 320, 175, 30, 14);
    const std::set<Pixel> arc = pixelsOfColour(console, 14);
    const Extent extent = extentOfColour(console, 14);
    EXPECT_EQ(extent.left, 291);
    EXPECT_EQ(extent.right, 351);
    EXPECT_EQ(extent.top, 154);
    EXPECT_EQ(extent.bottom, 198);
    for (Pixel extreme : {Pixel{291, 176}, Pixel{351, 176}, Pixel{321, 154}, Pixel{321, 198}})
        EXPECT_TRUE(arc.count(extreme)) << extreme.first << "," << extreme.second;

    // Closed: a fill from the centre stays inside the outline.
    floodFill(console, 320, 175, 14);
    EXPECT_EQ(pixelAt(console, 321, 176), 14);
    EXPECT_EQ(pixelAt(console, 350, 176), 14);
    EXPECT_EQ(pixelAt(console, 290, 176), 0);
    EXPECT_EQ(pixelAt(console, 321, 153), 0);
    EXPECT_EQ(pixelAt(console, 321, 199), 0);
    // 21 left and 16 up: unsqueezed, 16 / 0.73046875 is about 21.9, so the pixel lies about 30.3
    // from the centre, just beyond radius 30.
    EXPECT_EQ(pixelAt(console, 300, 160), 0);  // outside, near the upper-left curve
}

// 150 * 0.73046875 is about 109.6, which rounds to 110. The pixels one further out must stay 0, so
// a curve drawn too large or too thick fails as well.
TEST(DrawArc, RadiusOneHundredFiftyReachesOneHundredTenUpAndDown) {
    Console console = plainGraphics();
    drawArc(console, Cx, Cy, 150, std::nullopt);  // foreground 15
    EXPECT_EQ(pixelAt(console, Cx + 150, Cy), 15);
    EXPECT_EQ(pixelAt(console, Cx - 150, Cy), 15);
    EXPECT_EQ(pixelAt(console, Cx, Cy - 110), 15);
    EXPECT_EQ(pixelAt(console, Cx, Cy + 110), 15);
    EXPECT_EQ(pixelAt(console, Cx, Cy - 111), 0);
    EXPECT_EQ(pixelAt(console, Cx + 151, Cy), 0);
}

struct PositionCase {
    float angle;
    int position;
};

// Positions count pixels along the arc from angle 0, and the sign of the angle is ignored. An
// eighth of a turn takes 106 positions, about 150 / sqrt(2), so a quarter is 212 and a full turn
// 848. Between those marks they follow the sine or cosine, not the angle: 1.047 (60 degrees) gives
// 212 - 150 * cos 60 = 137, where an even spread would give about 141.
TEST(ArcPosition, AnglesOfTheEmblemAndTheQuarterTurns) {
    const PositionCase cases[] = {
        {-0.0001f, 0},     {-1.047f, 137},    {-2.096f, 287},    {-3.14f, 424}, {-4.188f, 561},
        {-5.235f, 711},    {1.047f, 137},     {0.0f, 0},         {-0.0f, 0},    {1.5707964f, 212},
        {3.1415927f, 424}, {6.2831855f, 848}, {0.7853982f, 106},
    };
    for (const PositionCase& c : cases) EXPECT_EQ(arcPosition(c.angle, 150, 106), c.position) << c.angle;
}

TEST(DrawArc, NegativeAngleClosesTheEndWithARadiusLine) {
    Console console = plainGraphics();
    // Minus zero does not count as negative, so a radius line at angle 0 has to be asked for with
    // a tiny negative angle; its position still rounds to 0.
    drawArc(console, Cx, Cy, 150, 14, -0.0001f, -1.047f);
    for (int x = Cx; x <= Cx + 150; ++x) EXPECT_EQ(pixelAt(console, x, Cy), 14) << x;
    // The other edge runs from the centre up to the arc at 60 degrees.
    EXPECT_EQ(pixelAt(console, Cx, Cy), 14);
    // The arc at 60 degrees: 150 * cos 60 = 75 across and 150 * sin 60 * 0.73046875 = 94.9, so 95
    // up.
    EXPECT_EQ(pixelAt(console, Cx + 75, Cy - 95), 14);

    // Zero, plus or minus, is not negative: no line along the horizontal.
    for (float zero : {0.0f, -0.0f}) {
        Console bare = plainGraphics();
        drawArc(bare, Cx, Cy, 150, 14, zero, -1.047f);
        EXPECT_EQ(pixelAt(bare, Cx + 150, Cy), 14);
        // The scan skips the centre, where the line to the 60-degree end begins, and stops short
        // of the arc itself at Cx + 150.
        for (int x = Cx + 1; x < Cx + 140; ++x) ASSERT_EQ(pixelAt(bare, x, Cy), 0) << x;
        EXPECT_EQ(pixelAt(bare, Cx + 75, Cy - 95), 14);
    }

    // Positive angles draw the arc alone.
    Console open = plainGraphics();
    drawArc(open, Cx, Cy, 150, 14, 0.0001f, 1.047f);
    EXPECT_EQ(pixelAt(open, Cx, Cy), 0);
    EXPECT_EQ(pixelAt(open, Cx + 150, Cy), 14);
    EXPECT_EQ(pixelAt(open, Cx + 75, Cy - 95), 14);
    EXPECT_EQ(pixelAt(open, Cx - 150, Cy), 0);  // not on it
}

// Every pixel of colour 14 lies within `degrees` of the wedge from `from` to
// `to` degrees (counter-clockwise, measured on the unsqueezed circle).
void expectInsideWedge(const Console& console, double from, double to) {
    for (auto [x, y] : pixelsOfColour(console, 14)) {
        if (std::hypot(x - Cx, y - Cy) < 10) continue;  // too near the centre to have a direction
        // Screen y grows downwards, hence Cy - y, and the division undoes the vertical squeeze so
        // that the angle is a true one. atan2 answers from -180 to 180 degrees.
        double a = std::atan2((Cy - y) / 0.73046875, x - Cx) * 180 / M_PI;
        // Moves an angle below the wedge up a full turn, so one comparison with the upper limit
        // catches it: for a wedge from 0 to 60, -170 becomes 190 and fails. The two degrees of
        // slack allow for pixels rounded off the exact edge.
        if (a < from - 2) a += 360;
        ASSERT_LE(a, to + 2) << x << "," << y;
        ASSERT_GE(a, from - 2) << x << "," << y;
    }
}

TEST(DrawArc, PieSliceFillsExactlyItsSlice) {
    Console console = plainGraphics();
    drawArc(console, Cx, Cy, 150, 14, -0.0001f, -1.047f);
    // The seed lies at about 34 degrees, inside the slice. A gap where a radius line meets the arc
    // or the centre would let the fill run out, and expectInsideWedge would then find pixels at
    // other angles.
    floodFill(console, Cx + 60, Cy - 30, 14);
    expectInsideWedge(console, 0, 60);
    EXPECT_EQ(pixelAt(console, Cx + 120, Cy - 40), 14);
    EXPECT_EQ(pixelAt(console, Cx + 30, Cy - 30), 14);
    EXPECT_EQ(pixelAt(console, Cx + 60, Cy + 10), 0);
    EXPECT_EQ(pixelAt(console, Cx + 10, Cy - 60), 0);
}

TEST(DrawArc, ArcWithStartBeyondEndWrapsThroughZero) {
    Console console = plainGraphics();
    drawArc(console, Cx, Cy, 150, 14, -5.235f, -1.047f);  // 300 degrees round to 60
    EXPECT_EQ(pixelAt(console, Cx + 150, Cy), 14);
    EXPECT_EQ(pixelAt(console, Cx - 150, Cy), 0);
    EXPECT_EQ(pixelAt(console, Cx, Cy - 110), 0);
    EXPECT_EQ(pixelAt(console, Cx, Cy + 110), 0);
    // Both ends are closed by their own radius lines: the fill stays in the wedge.
    floodFill(console, Cx + 100, Cy + 5, 14);
    // The 300-degree edge is given as -60 so that the wedge is one unbroken range across zero,
    // matching the negative angles atan2 yields below the horizontal.
    expectInsideWedge(console, -60, 60);
    EXPECT_EQ(pixelAt(console, Cx + 100, Cy - 40), 14);
    EXPECT_EQ(pixelAt(console, Cx + 100, Cy + 40), 14);

    // With one negative angle only that end gets its line, wrapping or not.
    struct OneLine {
        float start, end;
        // Expected colour of a pixel on each of the two possible radius lines: 14 where that end's
        // angle is negative, 0 where it is positive.
        int lineAt300, lineAt60;
    };
    for (const OneLine& c : {OneLine{-5.235f, 1.047f, 14, 0}, OneLine{5.235f, -1.047f, 0, 14}}) {
        Console one = plainGraphics();
        drawArc(one, Cx, Cy, 150, 14, c.start, c.end);
        // 30 across and 38 / 0.73046875 = 52 unsqueezed is a slope of 60 degrees, so this pixel
        // and its mirror image above the centre lie halfway along the two radius lines.
        EXPECT_EQ(pixelAt(one, Cx + 30, Cy + 38), c.lineAt300) << c.start;
        EXPECT_EQ(pixelAt(one, Cx + 30, Cy - 38), c.lineAt60) << c.start;
    }
}

TEST(DrawArc, EveryPixelIsClippedToTheViewport) {
    Console console = plainGraphics();
    // The last argument, true, keeps coordinates absolute while still clipping. With false the
    // centre (150, 150) would be counted from the corner and fall at (250, 250), outside the
    // viewport.
    setViewport(console, 100, 100, 200, 200, std::nullopt, std::nullopt, true);
    drawArc(console, 150, 150, 80, 14);
    // The first circle spans 70 to 230 across and about 92 to 208 down, so it crosses all four
    // edges. At radius 120 the arc misses the viewport entirely, whose corners are about 85 from
    // the centre once unsqueezed, and only the radius lines show.
    drawArc(console, 150, 150, 120, 14, -0.5f, -2.5f);  // radius lines cross the edge
    const std::set<Pixel> drawn = pixelsOfColour(console, 14);
    EXPECT_FALSE(drawn.empty());
    for (auto [x, y] : drawn) {
        ASSERT_GE(x, 100);
        ASSERT_LE(x, 200);
        ASSERT_GE(y, 100);
        ASSERT_LE(y, 200);
    }
    EXPECT_EQ(pixelAt(console, 150, 150), 14);  // where the radius lines meet
}

struct ArcErrorCase {
    float radius;
    std::optional<float> start, end;
    int number;  // 0: no failure
};

TEST(DrawArc, RadiusAndAngleLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases sit on both sides of each limit. -0.3 fails although it would round to 0, so the
    // sign counts before rounding. 32767.4 rounds to 32767 and passes, while 32767.6 rounds to
    // 32768 and gives 6. A full turn of 6.2831855 is allowed with either sign, but the next float
    // above it gives 5.
    const ArcErrorCase cases[] = {
        {-1.0f, std::nullopt, std::nullopt, 5},
        {-0.3f, std::nullopt, std::nullopt, 5},
        {nan, std::nullopt, std::nullopt, 5},
        {32767.4f, std::nullopt, std::nullopt, 0},
        {32767.6f, std::nullopt, std::nullopt, 6},
        {1e9f, std::nullopt, std::nullopt, 6},
        {10, 6.2831855f, -6.2831855f, 0},
        {10, std::nextafter(6.2831855f, 7.0f), std::nullopt, 5},
        {10, std::nullopt, -6.3f, 5},
        {10, nan, std::nullopt, 5},
    };
    for (const ArcErrorCase& c : cases) {
        Console console = plainGraphics();
        try {
            drawArc(console, 320, 175, c.radius, 14, c.start, c.end);
            // Reached only when nothing was thrown, so a case that expects an error fails here; a
            // case that expects 0 but throws fails in the handler.
            EXPECT_EQ(c.number, 0) << c.radius;
        } catch (const RunError& error) {
            EXPECT_EQ(error.number, c.number) << c.radius;
        }
    }
}

struct LineCase {
    Pixel from, to;
    std::set<Pixel> pixels;
};

std::set<Pixel> lineOf(Pixel from, Pixel to) {
    // A new console for each line, so the set holds this line's pixels alone. Being a set, it says
    // nothing about the order in which they were drawn.
    Console console = plainGraphics();
    drawLine(console, from.first, from.second, to.first, to.second, 9);
    return pixelsOfColour(console, 9);
}

// From (10, 10) to (14, 11) the ideal y rises by 1/4 a column. Rounding at the midpoint would step
// at the second column, but here the first already steps: floor(1/4 + 3/4) = 1.
TEST(DrawLine, MinorAxisStepsEarlierThanMidpointRounding) {
    const LineCase cases[] = {
        {{10, 10}, {14, 11}, {{10, 10}, {11, 11}, {12, 11}, {13, 11}, {14, 11}}},
        {{10, 10}, {15, 12}, {{10, 10}, {11, 11}, {12, 11}, {13, 11}, {14, 12}, {15, 12}}},
        {{14, 10}, {10, 11}, {{10, 11}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}},
        {{10, 10}, {11, 14}, {{10, 10}, {11, 11}, {11, 12}, {11, 13}, {11, 14}}},
        {{11, 10}, {10, 14}, {{10, 14}, {11, 13}, {11, 12}, {11, 11}, {11, 10}}},
        {{10, 14}, {14, 10}, {{10, 14}, {11, 13}, {12, 12}, {13, 11}, {14, 10}}},
        {{10, 13}, {10, 10}, {{10, 10}, {10, 11}, {10, 12}, {10, 13}}},
        {{12, 10}, {10, 10}, {{10, 10}, {11, 10}, {12, 10}}},
        {{10, 10}, {10, 10}, {{10, 10}}},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(lineOf(c.from, c.to), c.pixels)
            << c.from.first << "," << c.from.second << " to " << c.to.first << "," << c.to.second;
}

TEST(DrawLine, FollowsTheClosedFormAndIsTheSameBothWays) {
    const Pixel start{20, 20};
    // The 225 end points around it cover every direction, both axes, the exact diagonals and the
    // single point.
    for (int dx = -7; dx <= 7; ++dx)
        for (int dy = -7; dy <= 7; ++dy) {
            const Pixel end{20 + dx, 20 + dy};
            const std::set<Pixel> line = lineOf(start, end);
            ASSERT_EQ(line, lineOf(end, start)) << dx << "," << dy;
            // From the end with the smaller x, the minor offset of the k-th
            // pixel is floor(k * minor / major + 3/4).
            const Pixel first = dx < 0 ? end : start;
            // Going from the end with the smaller x, a line with negative dx is walked backwards,
            // so its vertical direction flips too.
            const int sx = std::abs(dx), sy = dx < 0 ? -dy : dy;
            const int major = std::max(sx, std::abs(sy)), minor = std::min(sx, std::abs(sy));
            std::set<Pixel> expected;
            for (int k = 0; k <= major; ++k) {
                // The formula in whole numbers: both terms are multiplied by 4 * major, and since
                // nothing is negative the division rounds down as floor does. For major 4, minor 1
                // and k = 1 it is (4 + 12) / 16 = 1. A single point has major 0 and must not reach
                // the division.
                const int offset = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
                if (sx > std::abs(sy))
                    expected.insert({first.first + k, first.second + (sy < 0 ? -offset : offset)});
                else
                    expected.insert({first.first + offset, first.second + (sy < 0 ? -k : k)});
            }
            ASSERT_EQ(line, expected) << dx << "," << dy;
        }
}

// A diamond of eight-connected diagonal lines around (50, 50).
Console diamond() {
    // The four lines hold exactly the pixels with |x - 50| + |y - 50| = 30. Neighbours on them
    // touch only at corners, so a fill that stepped diagonally would slip through.
    Console console = plainGraphics();
    drawLine(console, 50, 20, 80, 50, 14);
    drawLine(console, 80, 50, 50, 80, 14);
    drawLine(console, 50, 80, 20, 50, 14);
    drawLine(console, 20, 50, 50, 20, 14);
    return console;
}

TEST(FloodFill, StopsAtAnEightConnectedBorder) {
    Console console = diamond();
    pixelAt(console, 45, 52) = 3;  // painted over like any colour but the border's
    floodFill(console, 50, 50, 14);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Border and inside both end up 14, so one distance test covers them; a leak shows as
            // 14 beyond distance 30.
            const int distance = std::abs(x - 50) + std::abs(y - 50);
            ASSERT_EQ(pixelAt(console, x, y), distance <= 30 ? 14 : 0) << x << "," << y;
        }
}

TEST(FloodFill, SeedOnTheBorderOrOutsideTheViewportChangesNothing) {
    Console onBorder = diamond();
    // Also serves the second console below, because diamond() draws the same picture each time.
    const auto before = onBorder.pixels;
    floodFill(onBorder, 50, 20, 14);
    EXPECT_EQ(onBorder.pixels, before);

    Console outside = diamond();
    // The diamond reaches no further than 80, so its inside is wholly beyond this viewport and the
    // seed (50, 50) must be refused, not moved to an edge.
    setViewport(outside, 100, 100, 300, 300, std::nullopt, std::nullopt, true);
    floodFill(outside, 50, 50, 14);
    EXPECT_EQ(outside.pixels, before);
    setViewport(outside, 100, 100, 300, 300, std::nullopt, std::nullopt, false);
    floodFill(outside, 201, 0, 14);  // relative: absolute (301, 100)
    EXPECT_EQ(outside.pixels, before);
}

TEST(FloodFill, ViewportEdgesBoundTheRegion) {
    Console console = plainGraphics();
    setViewport(console, 100, 100, 300, 200, std::nullopt, std::nullopt, false);
    // Without a fifth argument the paint colour is also the border colour. No pixel here is 5 yet,
    // so only the viewport can stop the fill; its edges are inclusive, which gives 300 - 100 + 1 =
    // 201 columns and 101 rows.
    floodFill(console, 10, 10, 5);  // relative: absolute (110, 110)
    const std::set<Pixel> painted = pixelsOfColour(console, 5);
    EXPECT_EQ(painted.size(), 201u * 101u);
    EXPECT_TRUE(painted.count({100, 100}));
    EXPECT_TRUE(painted.count({300, 200}));
    EXPECT_EQ(pixelAt(console, 99, 150), 0);
    EXPECT_EQ(pixelAt(console, 200, 201), 0);
}

TEST(FloodFill, RunAlreadyInThePaintColourDoesNotReachFurther) {
    Console console = plainGraphics();
    setViewport(console, 0, 0, 9, 9, std::nullopt, std::nullopt, true);
    for (int x = 0; x <= 9; ++x) pixelAt(console, x, 5) = 2;
    // Paint 2, border 4, and no pixel has colour 4. Row 5 is no border, yet the fill does not
    // continue from a run already wholly in the paint colour, so rows 6 to 9 keep 0.
    floodFill(console, 3, 3, 2, 4);
    for (int y = 0; y <= 9; ++y)
        for (int x = 0; x <= 9; ++x) ASSERT_EQ(pixelAt(console, x, y), y <= 5 ? 2 : 0) << x << "," << y;
}

}  // namespace

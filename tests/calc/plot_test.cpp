// The decay curve's picture: 640 x 350, the curve where the law puts it,
// the labels and the marked result.
#include "calc/plot/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/decaylaw.h"
#include "tests/calc/runcalc.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

constexpr float HalfLife = 14.3f, Activity = 100, Period = 52;

DecayRecord calculation() {
    return *decayResult(
        {.halfLifeDays = HalfLife, .decayDays = Period, .startingActivity = Activity, .unitsText = "mCi"});
}

// A palette entry in the form the PNG's pixels are compared in.
std::uint32_t rgb(int colour) { return displayValueRgb(defaultPalette()[static_cast<std::size_t>(colour)]); }

// Each test gets a fresh directory and a picture made by the real binary, next to the same result
// and scale computed in this process.
class DecayPlot : public ::testing::Test {
protected:
    void SetUp() override {
        const CalcRun run = runCalcBinary(
            dir.path, {"--isotope", "p", "--activity", "100", "--unit", "mCi", "--days", "52", "--plot", "decay.png"});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to examine
        // a picture that was never made.
        ASSERT_EQ(run.status, 0) << run.errors;
        image = readPng(dir.path + "/decay.png");
    }
    const TempDirectory dir;
    RgbImage image;
    const DecayRecord result = calculation();
    // Must stay below result: members are initialised in the order they are declared.
    const PlotScale scale = plotScale(result);
};

TEST_F(DecayPlot, IsTheProgramsSurface) {
    // The size is settled first, because the loops below read pixels by the surface's dimensions.
    ASSERT_EQ(image.width, SurfaceWidth);
    ASSERT_EQ(image.height, SurfaceHeight);
    Console console = makeTestConsole();
    // Draws the same record onto a console here; every pixel of the file must match it through the
    // palette. The check in the loop is fatal, so one wrong pixel doesn't bring thousands of
    // messages.
    drawDecayPlot(console, result);
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            ASSERT_EQ(image.at(x, y), displayValueRgb(console.palette[pixelAt(console, x, y)])) << x << ", " << y;
    EXPECT_EQ(image.at(320, 200), 0xFFFFFFu) << "white paper";
}

TEST_F(DecayPlot, PutsTheCurveWhereTheLawPutsIt) {
    ASSERT_EQ(image.width, SurfaceWidth);
    for (const float day : {0.0f, 7.0f, HalfLife, 30.0f, Period}) {
        const int x = columnOfDay(scale, day);
        float activity = 0;
        // The law is applied to the day the column stands for, not the day asked for. Rounding to
        // a column shifts the day a little, which could move the row where the curve is steep.
        ASSERT_TRUE(applyDecayLaw(HalfLife, dayOfColumn(scale, x), Activity, activity));
        const int y = rowOfActivity(scale, activity);
        EXPECT_EQ(image.at(x, y), rgb(CurveColour)) << "day " << day;
        // Halving every half-life, within a pixel.
        EXPECT_LE(std::abs(y - rowOfActivity(scale, Activity * std::exp2(-day / HalfLife))), 1) << "day " << day;
        for (int other = scale.top; other <= scale.bottom; ++other) {
            // Three rows either way are left for the thickness and slope of the line; beyond them
            // the curve's colour may not appear in that column.
            if (std::abs(other - y) > 3) {
                EXPECT_NE(image.at(x, other), rgb(CurveColour)) << day << " at " << other;
            }
        }
    }
    EXPECT_EQ(columnOfDay(scale, 0), scale.left);
    EXPECT_EQ(columnOfDay(scale, Period), scale.right);
    EXPECT_EQ(rowOfActivity(scale, 0), scale.bottom);
    EXPECT_EQ(rowOfActivity(scale, scale.topActivity), scale.top);
    // The axis must reach the starting activity, or the curve would begin above the plot.
    EXPECT_GE(scale.topActivity, Activity);
}

TEST_F(DecayPlot, MarksTheResultAndWritesTheLabels) {
    const int x = columnOfDay(scale, Period), y = rowOfActivity(scale, result.remainingActivity);
    // The result lies in the last day's column, the right edge of the scale, so five pixels
    // further on the curve has ended and ink must come from the mark.
    EXPECT_NE(image.at(x + 5, y), 0xFFFFFFu) << "the circle around the result";
    Console console = makeTestConsole();
    drawDecayPlot(console, result);
    EXPECT_TRUE(rowShows(console, 2, 3, "Half-life 14.3 days   Starting activity 100 mCi")) << rowText(console, 2);
    EXPECT_TRUE(rowShows(console, 4, 5, "Activity remaining 8.043675 mCi after 52 days")) << rowText(console, 4);
    EXPECT_NE(rowText(console, 41).find("days"), std::string::npos);
    EXPECT_TRUE(rowShows(console, 6, 2, "mCi"));
    EXPECT_NE(rowText(console, 7).find("T\xAB 14.3 days"), std::string::npos) << rowText(console, 7);
}

// A plain TEST, since the fixture would first make a plot that succeeds. Missing folders are not
// created; the message repeats the path as typed, with the system's reason.
TEST(DecayPlotFile, ThatCannotBeWrittenFails) {
    const TempDirectory dir;
    const CalcRun run = runCalcBinary(
        dir.path, {"--isotope", "p", "--activity", "1", "--days", "1", "--plot", "no/such/folder/decay.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "nuclivo calc: cannot write the plot no/such/folder/decay.png: No such file or directory\n");
}

}  // namespace

#pragma once
// nuclivo calc --plot: the decay curve from day 0 to the period, drawn on
// the program's own 640 x 350 surface with its palette, font and drawing
// operations, and written as a PNG picture.
#include <string>

#include "console/console.h"
#include "core/decayrecord.h"

// The plot's area in pixels and what it spans: days across, activity from
// 0 at the bottom up.
struct PlotScale {
    double firstDay = 0, lastDay = 1;  // at the left and the right edge
    double topActivity = 1;            // at the top edge
    double activityStep = 1;           // between the activity ticks
    int left = 88, right = 607, top = 56, bottom = 295;
};

// Across the days from 0 to the period, up to a round activity at or above
// every point of the curve.
PlotScale plotScale(const DecayRecord& result);
// The day a pixel column stands for, rounded to single as a typed period is.
float dayOfColumn(const PlotScale& scale, int x);
int columnOfDay(const PlotScale& scale, double day);
int rowOfActivity(const PlotScale& scale, double activity);

// Colour numbers of the default palette; colour 0, the paper, is set to white.
constexpr int CurveColour = 4;  // red
constexpr int InkColour = 8;    // dark grey: axes and labels

// Draws the plot of `result` on a console with a font and no display.
void drawDecayPlot(Console& console, const DecayRecord& result);
// Draws it with the console font and writes it to `path` as a save is
// written, so a failed write leaves an existing file as it was; throws
// std::runtime_error, its message naming the program, the file and the
// reason, when the font cannot be read or the file not written.
void writeDecayPlot(const DecayRecord& result, const std::string& path);

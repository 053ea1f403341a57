#include "console/console.h"
// placeholder until written
void drawArc(Console&, int, int, float, std::optional<int>, std::optional<float>, std::optional<float>) {}
void floodFill(Console&, int, int, int, std::optional<int>) {}

#include <gtest/gtest.h>

#include "frontends/shared/cellreading.h"
#include "tests/support/testconsole.h"

namespace {

// Two colour numbers that the palette shows alike are one colour to a reader.
TEST(CellPalette, ColoursShownAlikeReadAsOne) {
    Console console = makeGraphicsConsole();
    for (int x = 0; x < 8; ++x) pixelAt(console, x, 0) = 2;  // a line of green on colour 0
    EXPECT_NE(classifyCell(console, 0, 0).symbol, U' ');
    setColour(console, 15, 2);  // colour 0 now shows green as well
    EXPECT_EQ(classifyCell(console, 0, 0).symbol, U' ');
}

}  // namespace

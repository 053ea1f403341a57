// Terminal keys in a script, through the real binary: a key's sequence ends
// where the terminal ends it, and the keys after it are typed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

// rxvt's Shift+Del (ESC [ 3 $) deletes nothing at the end of the line and
// leaves the X after it; the VT220's F13 (Shift+F3) is refused.
TEST(BatchKeys, RxvtShiftKeysTakeNoKeyAfterThem) {
    const TempDirectory dir;
    const RunResult run = runNuclivo(dir.path, "dp100\rab\x1b[3$XY\x1b[25~Z");
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.snapshots.empty());
    EXPECT_EQ(snapshotRow(run.snapshots.back(), 19).substr(0, 34), "         Units (XXX)? abXYZ*Break*");
}

}  // namespace

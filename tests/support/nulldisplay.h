#pragma once
// A front end that shows nothing and has no keys to give: a caller that
// waits for a key with none queued meets the end of input. The fakes of the
// tests, fuzz targets and benchmarks derive from it and override what they
// watch or feed.
#include "console/console.h"
#include "console/display.h"
#include "system/stop.h"

class NullDisplay : public Display {
public:
    void present(const Console&) override {}
    void collectKeys(Console& console, int timeoutMs) override {
        if (console.keys.empty() && timeoutMs != 0) requestBreak();
    }
    void beep() override {}
    void sleepFor(Console&, double) override {}
    double pauseIterationMs() const override { return 0; }
    bool interactive() const override { return false; }
    void restore(const Console&) override {}
};

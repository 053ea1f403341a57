// The whole program fed random keystrokes, in a directory of its own: no
// crash, no hang, and a log made only of whole records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/program.h"
#include "console/console.h"
#include "console/display.h"
#include "console/runerror.h"
#include "platform/keydecoder.h"
#include "platform/psffont.h"

namespace {

class ScriptDisplay : public Display {
public:
    ScriptDisplay(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    void present(const Console&) override {}
    void collectKeys(Console& console, int timeoutMs) override {
        std::vector<Key> keys;
        while (keys.empty() && next_ < size_) decodeByte(decoder_, data_[next_++], keys);
        if (next_ == size_) flushDecoder(decoder_, keys);
        console.keys.insert(console.keys.end(), keys.begin(), keys.end());
        if (console.keys.empty() && timeoutMs != 0) requestBreak();
    }
    void beep() override {}
    void idle(Console&, double) override {}
    double pauseIterationMs() const override { return 0; }
    bool interactive() const override { return false; }
    void restore(const Console&) override {}

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    KeyDecoder decoder_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/nuclivo-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Font font = loadConsoleFont();
    ScriptDisplay display(data, size);
    Console console;
    initConsole(console, &font, &display);
    clearBreakRequest();
    runProgram(console);
    clearBreakRequest();

    std::ifstream log("nuctemp.dat", std::ios::binary);
    std::stringstream bytes;
    bytes << log.rdbuf();
    int lines = 0, records = 0;
    for (std::string line; std::getline(bytes, line);) {
        ++lines;
        if (line.rfind(std::string(68, '-'), 0) == 0) ++records;
    }
    if (lines != 5 + 4 * records) std::abort();
    return 0;
}

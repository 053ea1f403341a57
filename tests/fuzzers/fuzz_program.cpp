// The whole program fed random keystrokes, in a directory of its own: no
// crash, no hang, a log made only of whole records, and every result shown
// on the screen is in the log.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/console.h"
#include "console/display.h"
#include "system/runerror.h"
#include "frontends/shared/keydecoder.h"
#include "frontends/shared/psffont.h"

namespace {

// Whether the cells of `row` from `column` (from 1) show `text` in the 8 x 8 font.
bool rowShows(const Console& console, int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = console.font->glyph8[static_cast<std::uint8_t>(text[i])];
        const int x0 = (column - 1 + static_cast<int>(i)) * 8, y0 = (row - 1) * 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((pixelAt(console, x0 + x, y0 + y) != 0) != ((glyph[y] & (0x80 >> x)) != 0)) return false;
    }
    return true;
}

// Keys from the fuzzer's bytes, one decoded key at a time; counts the
// result screens the program shows.
class ScriptDisplay : public Display {
public:
    ScriptDisplay(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    void present(const Console& console) override { notice(console); }
    void collectKeys(Console& console, int timeoutMs) override {
        std::vector<Key> keys;
        while (keys.empty() && next_ < size_) decodeByte(decoder_, data_[next_++], keys);
        if (next_ == size_) flushDecoder(decoder_, keys);
        for (Key& key : keys)  // saved copies stay in the work directory
            if (key.character == '/' || key.character == '\\') key.character = '_';
        console.keys.insert(console.keys.end(), keys.begin(), keys.end());
        if (console.keys.empty() && timeoutMs != 0) requestBreak();
    }
    void beep() override {}
    void idle(Console&, double) override {}
    double pauseIterationMs() const override { return 0; }
    bool interactive() const override { return false; }
    void restore(const Console& console) override { notice(console); }

    int resultsShown = 0;

private:
    void notice(const Console& console) {
        const bool result = rowShows(console, 24, 24, "Select Function N or Q");
        if (result && !showingResult_) ++resultsShown;
        showingResult_ = result;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    KeyDecoder decoder_;
    bool showingResult_ = false;
};

// Arguments rewritten before the work directory becomes the current one.
std::vector<std::string> argumentTexts;
std::vector<char*> argumentPointers;

std::string absolute(const std::string& path, const std::string& prefix) {
    return path.empty() || path[0] == '/' ? path : prefix + path;
}

void removeEverySavedFile() {
    if (DIR* dir = opendir(".")) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) unlink(entry->d_name);
        closedir(dir);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) std::abort();
    const std::string prefix = std::string(cwd) + "/";
    // Corpus directories and artifacts are named relative to where the
    // fuzzer was started, and crashes are written there.
    bool artifactPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        const std::size_t equals = argument.find('=');
        if (i > 0 && argument[0] != '-') {
            argument = absolute(argument, prefix);
        } else if (argument.rfind("-artifact_prefix=", 0) == 0 || argument.rfind("-exact_artifact_path=", 0) == 0) {
            artifactPrefix = true;
            argument = argument.substr(0, equals + 1) + absolute(argument.substr(equals + 1), prefix);
        }
        argumentTexts.push_back(argument);
    }
    if (!artifactPrefix) argumentTexts.push_back("-artifact_prefix=" + prefix);
    for (auto& text : argumentTexts) argumentPointers.push_back(text.data());
    *argc = static_cast<int>(argumentTexts.size());
    argumentPointers.push_back(nullptr);
    *argv = argumentPointers.data();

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
    // A stop (Ctrl+Break, the end of input) may come between a record and its screen.
    if (records < display.resultsShown || records > display.resultsShown + 1) std::abort();
    removeEverySavedFile();
    return 0;
}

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
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/console.h"
#include "frontends/shared/keydecoder.h"
#include "system/stop.h"
#include "tests/support/filebytes.h"
#include "tests/support/nulldisplay.h"
#include "tests/support/tempdir.h"
#include "tests/support/testconsole.h"

namespace {

// Keys from the fuzzer's bytes, one decoded key at a time; counts the
// result screens the program shows.
class ScriptDisplay : public NullDisplay {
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
        NullDisplay::collectKeys(console, timeoutMs);
    }
    void restore(const Console& console) override { notice(console); }

    int resultsShown = 0;

private:
    void notice(const Console& console) {
        // An overflow's result screen offers N and Q too, but shows no result to log.
        const bool result =
            rowShows(console, 24, 24, "Select Function N or Q") && !rowShows(console, 14, 10, "Overflow");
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

    // Removed at the end of the run (libFuzzer ends with exit()).
    static const TempDirectory work;
    if (chdir(work.path.c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScriptDisplay display(data, size);
    Console console;
    initConsole(console, &testFont(), &display);
    clearBreakRequest();
    runProgram(console);
    clearBreakRequest();

    std::istringstream log(readFile("nuctemp.dat"));
    int lines = 0, records = 0;
    for (std::string line; std::getline(log, line);) {
        ++lines;
        if (line.rfind(std::string(68, '-'), 0) == 0) ++records;
    }
    if (lines != 5 + 4 * records) std::abort();
    // A stop (Ctrl+Break, the end of input) may come between a record and its screen.
    if (records < display.resultsShown || records > display.resultsShown + 1) std::abort();
    removeEverySavedFile();
    return 0;
}

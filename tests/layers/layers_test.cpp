// The folders are the layers: a file includes only its own layer and those
// below it, and only the front end that needs a system library includes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Each layer folder and the folders it may include from, itself included.
const std::map<std::string, std::set<std::string>>& layers() {
    // What most rows share. The rows for system, core and calc are written without it, since it
    // would let them include the console.
    static const std::set<std::string> base = {"system", "core", "console"};
    // The set is taken by value and returned with the base added: with({"image"}) gives console,
    // core, image and system. A name in both is kept once.
    static const auto with = [](std::set<std::string> more) {
        more.insert(base.begin(), base.end());
        return more;
    };
    // Rows are not transitive: app names sessionlog itself although decay, which it may use, has
    // it too. Each row must also name its own folder, because violations() looks up an include
    // within the same layer like the others. A new folder needs a row here: without one its files
    // are skipped, and includes of them are reported.
    static const std::map<std::string, std::set<std::string>> table = {
        {"system", {"system"}},
        // The decay core knows no screen, and calc, on the core, none either:
        // only its plot draws, with the console's drawing and font.
        {"core", {"system", "core"}},
        {"console", base},
        {"image", with({"image"})},
        {"sessionlog", with({"sessionlog"})},
        {"help", with({"help"})},
        {"decay", with({"sessionlog", "decay"})},
        {"app", with({"sessionlog", "help", "decay", "app"})},
        {"frontends/shared", with({"frontends/shared"})},
        {"frontends/snapshots", with({"frontends/shared", "image", "frontends/snapshots"})},
        {"frontends/batch", with({"frontends/shared", "frontends/batch"})},
        {"frontends/terminal", with({"frontends/shared", "frontends/terminal"})},
        {"frontends/window", with({"frontends/shared", "frontends/window"})},
        {"frontends/web", with({"frontends/shared", "frontends/web"})},
        {"calc/plot", with({"frontends/shared", "image", "calc/plot"})},
        {"calc", {"system", "core", "calc", "calc/plot"}},
        {"main",
         with({"sessionlog", "help", "decay", "app", "frontends/shared", "frontends/snapshots", "frontends/batch",
               "frontends/terminal", "frontends/window", "frontends/web", "calc", "calc/plot"})},
        // Build-time tools, on the layers whose work they do; nothing includes them.
        {"tools/fontgen", with({"frontends/shared", "tools/fontgen"})},
        {"tools/icon", with({"sessionlog", "help", "decay", "app", "image", "tools/icon"})},
    };
    return table;
}

// System headers that belong to one front end (or tool) only.
const std::map<std::string, std::string> ownedHeaders = {
    {"SDL", "frontends/window"}, {"termios.h", "frontends/terminal"}, {"sys/ioctl.h", "frontends/terminal"},
    {"png.h", "image"},          {"zlib.h", "tools/fontgen"},         {"emscripten", "frontends/web"},
};

// The layer folder a project path (relative to the root) is in, "" for none.
std::string layerOf(const std::string& path) {
    // The longest matching folder wins, whatever the order of the table: "calc/plot/plot.cpp"
    // begins with both "calc/" and "calc/plot/" and belongs to calc/plot. The added slash keeps a
    // folder such as "corex" out of core.
    std::string found;
    for (const auto& [folder, allowed] : layers())
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > found.size()) found = folder;
    return found;
}

// "file: includes what" for each include that points up or sideways.
std::vector<std::string> violations(const fs::path& root) {
    // The first group is the opening quote or bracket, which tells a project include from a system
    // one; the second is the path. Only blanks may precede the #, so an include behind // does not
    // count.
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).generic_string();
        const std::string ext = entry.path().extension().string();
        const std::string layer = layerOf(path);
        // Files outside the layers, such as the tests, may include what they like. Past this line
        // the layer is a key of the table, so at() below cannot throw.
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") || layer.empty()) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string target = match[2];
            if (match[1] == "\"") {
                const std::string targetLayer = layerOf(target);
                // A quoted path is read from the root. One without a layer folder, say
                // "lineinput.h", is reported even if the header lies beside the file.
                if (targetLayer.empty() || !layers().at(layer).contains(targetLayer))
                    found.push_back(path + ": " + target);
            } else {
                // Names match by their beginning, so "SDL" also covers SDL_video.h and
                // "emscripten" the headers in a folder of that name. The main layer is exempt, and
                // a header that matches no entry is open to every layer.
                for (const auto& [header, owner] : ownedHeaders)
                    if (target.rfind(header, 0) == 0 && layer != owner && layer != "main")
                        found.push_back(path + ": <" + target + ">");
            }
        }
    }
    return found;
}

// Comparing with an empty list, rather than testing for emptiness, makes a failure print the
// offending includes.
TEST(Layers, NoFileIncludesALayerAboveItsOwn) { EXPECT_EQ(violations(NUCLIVO_SOURCE_DIR), std::vector<std::string>{}); }

// An empty result on the real tree would also come from a scan that matches nothing, so this small
// tree mixes allowed and forbidden includes and expects exactly the forbidden ones.
TEST(Layers, TheCheckFindsAnIncludeThatPointsUpOrSideways) {
    const TempDirectory tree;
    const fs::path root = tree.path;
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the scan. The included headers need not exist: only the include lines are read.
    const auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("console/console.cpp", "#include \"console/console.h\"\n#include \"app/program.h\"\n");
    write("decay/halflife.cpp", "#include \"sessionlog/sessionlog.h\"\n#include \"help/help.h\"\n");
    write("frontends/batch/batch.cpp", "#include \"frontends/terminal/terminal.h\"\n#include <SDL.h>\n");
    // Nothing to report here: the same <SDL.h> that batch may not include belongs to this layer.
    write("frontends/window/window.cpp", "#include <SDL.h>\n#include \"frontends/shared/cellreading.h\"\n");
    write("main/main.cpp", "#include \"app/program.h\"\n#include \"frontends/window/window.h\"\n");
    // Even main, which may include the layers of the program, may not include a tool.
    write("main/icon.cpp", "#include \"tools/icon/icon.h\"\n");
    write("tools/icon/icon.cpp", "#include \"app/title.h\"\n#include \"tools/fontgen/psffont.h\"\n#include <zlib.h>\n");
    write("core/decaylaw.cpp", "#include \"system/runerror.h\"\n#include \"console/console.h\"\n");
    write("calc/output.cpp",
          "#include \"core/resultlines.h\"\n#include \"console/console.h\"\n"
          "#include \"decay/decaysession.h\"\n#include \"sessionlog/sessionlog.h\"\n");
    // The console is allowed here and refused in calc/output.cpp, which shows that the longer
    // folder decides. The plot may not include calc in return.
    write("calc/plot/plot.cpp",
          "#include \"console/console.h\"\n#include \"calc/output.h\"\n"
          "#include \"image/pngwriter.h\"\n#include \"frontends/snapshots/snapshots.h\"\n");
    write("image/pngwriter.cpp", "#include \"console/console.h\"\n#include \"frontends/shared/frontend.h\"\n");
    std::vector<std::string> found = violations(root);
    // Directory iteration has no specified order, so the list is sorted before it is compared. The
    // expected list must be in that order too: "<" comes before letters, which puts <SDL.h> ahead
    // of frontends/terminal/terminal.h.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "calc/output.cpp: console/console.h", "calc/output.cpp: decay/decaysession.h",
                  "calc/output.cpp: sessionlog/sessionlog.h", "calc/plot/plot.cpp: calc/output.h",
                  "calc/plot/plot.cpp: frontends/snapshots/snapshots.h", "console/console.cpp: app/program.h",
                  "core/decaylaw.cpp: console/console.h", "decay/halflife.cpp: help/help.h",
                  "frontends/batch/batch.cpp: <SDL.h>", "frontends/batch/batch.cpp: frontends/terminal/terminal.h",
                  "image/pngwriter.cpp: frontends/shared/frontend.h", "main/icon.cpp: tools/icon/icon.h",
                  "tools/icon/icon.cpp: <zlib.h>", "tools/icon/icon.cpp: tools/fontgen/psffont.h"}));
}

}  // namespace

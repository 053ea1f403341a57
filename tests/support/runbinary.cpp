/*
 * Starts the real program as a child process and turns what it leaves behind into values a test
 * can compare. runNuclivo writes the key script, has runBinary spawn the program and wait for it,
 * then collects the snapshots from the directory named on the command line. The remaining
 * functions take a text snapshot apart by row and cell, or decode a PNG into packed pixels.
 */
#include "tests/support/runbinary.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

extern char** environ;

ProcessRun runBinary(const std::string& directory, const std::vector<std::string>& arguments,
                     const std::string& inputPath) {
    const std::string outputPath = directory + "/stdout.out";
    const std::string errorPath = directory + "/stderr.out";
    std::vector<std::string> command = {NUCLIVO_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of `command`, which must stay unchanged until the spawn;
    // the null pointer ends the list.
    for (auto& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added. The three opens come first, so relative paths
    // are resolved in the caller's directory, as they are when the output is read back below.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    ProcessRun run;
    // If the spawn fails, the status keeps its initial -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by SIGKILL, signal 9, gives 137, as a shell would report it.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = readFile(outputPath);
    run.errors = readFile(errorPath);
    return run;
}

RunResult runNuclivo(const std::string& directory, const std::string& keys,
                     const std::vector<std::string>& extraArguments) {
    const std::string inputPath = directory + "/keys.in";
    const std::string snapshotDir = directory + "/snap";
    writeFile(inputPath, keys);
    std::vector<std::string> arguments = {"--batch", "--snapshots", snapshotDir};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    RunResult result{runBinary(directory, arguments, inputPath), {}, {}};
    result.snapshots = snapshotTexts(snapshotDir);
    // Derives each image path from its text file by swapping the four-character ending, so
    // pngPaths runs parallel to snapshots. Whether the image exists is not checked here.
    for (const auto& name : textSnapshotNames(snapshotDir))
        result.pngPaths.push_back(snapshotDir + "/" + name.substr(0, name.size() - 4) + ".png");
    return result;
}

// A directory that cannot be opened gives an empty list. readdir promises no order, so the names
// are sorted as text; a file called just ".txt" is left out.
std::vector<std::string> textSnapshotNames(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> snapshotTexts(const std::string& directory) {
    std::vector<std::string> texts;
    for (const auto& name : textSnapshotNames(directory)) texts.push_back(readFile(directory + "/" + name));
    return texts;
}

// On failure the result stays empty, with width and height 0. The format has to be set before
// PNG_IMAGE_SIZE, which computes the buffer from it: three bytes a pixel.
RgbImage readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    RgbImage result;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    // Packs red, green and blue into one number: 0x12, 0x34, 0x56 become 0x123456.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        result.pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return result;
}

// A row beyond the last line gives an empty string, just as a blank line does.
std::string snapshotRow(const std::string& snapshot, int row) {
    std::istringstream lines(snapshot);
    std::string line;
    for (int i = 1; std::getline(lines, line); ++i)
        if (i == row) return line;
    return {};
}

// Counts characters, not bytes, because a cell may take several bytes in UTF-8. Continuation bytes
// have the form 10xxxxxx and are added to the character before them, so a two-byte letter still
// advances `cell` by one. Cells beyond the end of the line are simply missing from the result.
std::string snapshotCells(const std::string& snapshot, int row, int column, int count) {
    const std::string line = snapshotRow(snapshot, row);
    std::string cells;
    int cell = 1;
    for (std::size_t i = 0; i < line.size(); ++cell) {
        std::size_t length = 1;  // one UTF-8 character
        while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) ++length;
        if (cell >= column && cell < column + count) cells += line.substr(i, length);
        i += length;
    }
    return cells;
}

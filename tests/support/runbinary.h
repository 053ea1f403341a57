#pragma once
// Runs the real binary in batch with a key script, for end-to-end tests.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/filebytes.h"

// How a run of the real binary ended and what it wrote.
struct ProcessRun {
    int status = -1;     // the exit status, or 128 + the signal it died of
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs the binary with `arguments` in `directory`, standard input read from
// `inputPath`; what it writes is kept in files there too.
ProcessRun runBinary(const std::string& directory, const std::vector<std::string>& arguments,
                     const std::string& inputPath);

struct RunResult : ProcessRun {
    std::vector<std::string> snapshots;  // the .txt snapshots, in order
    std::vector<std::string> pngPaths;   // the matching .png files
};

// Runs `nuclivo --batch --snapshots <dir>/snap` in `directory` with `keys`
// as standard input.
RunResult runNuclivo(const std::string& directory, const std::string& keys,
                     const std::vector<std::string>& extraArguments = {});

// The names of the .txt snapshots in `directory`, in order.
std::vector<std::string> textSnapshotNames(const std::string& directory);
// Their texts.
std::vector<std::string> snapshotTexts(const std::string& directory);

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};
RgbImage readPng(const std::string& path);
// Line `row` (from 1) of a text snapshot.
std::string snapshotRow(const std::string& snapshot, int row);
// `count` cells of that line from `column` (from 1), as UTF-8.
std::string snapshotCells(const std::string& snapshot, int row, int column, int count);

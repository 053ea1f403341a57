/*
 * Reads and writes files in binary mode, so CR LF and control bytes reach the comparisons
 * unchanged, and lists directories in a fixed order.
 */
#include "tests/support/filebytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The temporary stream closes at the end of the statement, so the bytes can be read back at once.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> directoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

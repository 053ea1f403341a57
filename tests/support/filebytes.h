#pragma once
// Whole files as bytes, and what a directory holds.
#include <string>
#include <vector>

// The bytes of the file at `path`; empty when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The names in `directory`, sorted.
std::vector<std::string> directoryEntries(const std::string& directory = ".");

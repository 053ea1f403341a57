#include "tests/support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

std::string makeDirectory() {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/nuclivo-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

}  // namespace

TempDirectory::TempDirectory() : path(makeDirectory()) {}

TempDirectory::~TempDirectory() {
    namespace fs = std::filesystem;
    std::error_code error;
    // A directory left without write or search permission (a test of a
    // read-only place) is opened up before its entries can go; the walk
    // opens each one before it goes into it.
    const auto openUp = [&](const fs::path& directory) {
        fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, error);
    };
    openUp(path);
    for (auto entry = fs::recursive_directory_iterator(path, error); entry != fs::recursive_directory_iterator();
         entry.increment(error))
        if (entry->is_directory(error) && !entry->is_symlink(error)) openUp(entry->path());
    fs::remove_all(path, error);
}

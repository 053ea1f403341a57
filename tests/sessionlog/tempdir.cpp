/*
 * Gives each test an empty current directory, so that code which opens files by bare name cannot
 * touch those of another test. SetUp remembers the old directory and TearDown goes back to it
 * before deleting. The free functions work on relative names and therefore act inside that
 * directory while a test runs.
 */
#include "tests/sessionlog/tempdir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "system/clock.h"

// mkdtemp overwrites the X's in place, so the pattern must be a mutable string, and afterwards it
// holds the real path.
void TempDirTest::SetUp() {
    previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "nuclivo-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    std::filesystem::current_path(directory);
}

// The loop widens a directory's permissions before the iterator steps into it. Symbolic links are
// passed over, since changing permissions through one would reach its target.
void TempDirTest::TearDown() {
    std::filesystem::current_path(previous);
    // Read-only directories made by a test must be opened up to be removed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        if (entry.is_directory() && !entry.is_symlink())
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
    std::filesystem::remove_all(directory);
}

std::string fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFileBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

std::vector<std::string> directoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string todaysDateLine() {
    const CalendarDate date = todaysDate();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return std::string(text) + "\r\n";
}

// Only the soft limit is changed; the hard limit stays, so the old value can be restored without
// privileges.
void withResourceLimit(int resource, rlim_t limit, const std::function<void()>& step) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(resource, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(resource, &lowered), 0);
    step();
    setrlimit(resource, &saved);
}

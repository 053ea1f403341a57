#pragma once
// Each test runs in a fresh current directory of its own, removed afterwards.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path directory;

private:
    std::filesystem::path previous;
};

std::string fileBytes(const std::string& name);
void writeFileBytes(const std::string& name, const std::string& bytes);
// The names in the current directory, sorted.
std::vector<std::string> directoryEntries();
// The header's date line for today, CR LF included.
std::string todaysDateLine();
// Runs `step` with the soft limit of `resource` lowered to `limit`, then puts it back.
void withResourceLimit(int resource, rlim_t limit, const std::function<void()>& step);

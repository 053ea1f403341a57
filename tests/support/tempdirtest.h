#pragma once
// A fixture whose tests each run in a TempDirectory of their own as the
// current directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/tempdir.h"

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::current_path(directory.path); }
    void TearDown() override { std::filesystem::current_path(previous_); }

    const TempDirectory directory;

private:
    const std::filesystem::path previous_ = std::filesystem::current_path();
};

// A run in batch loads no SDL: the window's library is loaded only when a
// window is wanted (the dynamic loader's own account, LD_DEBUG).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"

namespace {

TEST(Libraries, ABatchRunLoadsNoSdl) {
    const TempDirectory temporary;
    const std::string& dir = temporary.path;
    const std::string command = "cd '" + dir +
                                "' && printf 'dp100\\rmCi\\rt14.3\\rqq ' | LD_DEBUG=files LD_DEBUG_OUTPUT='" + dir +
                                "/loaded' '" NUCLIVO_BINARY "' --batch >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string loaded;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("loaded")) loaded += readFile(entry.path().string());
    ASSERT_NE(loaded.find("file=libc.so"), std::string::npos) << "the loader wrote no account";
    EXPECT_EQ(loaded.find("libSDL2"), std::string::npos) << loaded;
}

}  // namespace

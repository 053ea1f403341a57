// make install: an install into a DESTDIR holds the program, its manual
// page, and the desktop entry with its icon; the program runs from there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/filebytes.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

// The exit status of a shell command, its output in `output`.
int shell(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Install, IntoADestdirHoldsWhatTheDesktopAndManNeedAndTheProgramRuns) {
    const TempDirectory temporary;
    const std::string root = temporary.path + "/root";
    const std::string build = std::filesystem::path(NUCLIVO_BINARY).parent_path().string();
    std::string said;
    ASSERT_EQ(shell("DESTDIR='" + root + "' cmake --install '" + build + "' --prefix /opt/nuclivo", &said), 0) << said;
    const std::string prefix = root + "/opt/nuclivo";

    struct stat program {};
    ASSERT_EQ(stat((prefix + "/bin/nuclivo").c_str(), &program), 0);
    EXPECT_TRUE(program.st_mode & S_IXUSR);

    const std::string manual = readFile(prefix + "/share/man/man1/nuclivo.1");
    for (const char* section : {".SH OPTIONS", ".SH KEYS", ".SH FILES", ".SH EXIT STATUS"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
    if (shell("command -v groff > /dev/null") == 0) {
        EXPECT_EQ(shell("groff -man -Tutf8 -ww -z '" + prefix + "/share/man/man1/nuclivo.1'", &said), 0);
        EXPECT_EQ(said, "") << "groff's warnings";
    }

    const std::string entry = readFile(prefix + "/share/applications/nuclivo.desktop");
    for (const char* line :
         {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=nuclivo --window\n", "\nIcon=nuclivo\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;

    // The icon is the title's emblem: yellow blades round a black hub.
    const RgbImage icon = readPng(prefix + "/share/icons/hicolor/256x256/apps/nuclivo.png");
    ASSERT_EQ(icon.width, 256);
    ASSERT_EQ(icon.height, 256);
    EXPECT_EQ(icon.at(128, 128), 0x000000u);  // the hub
    EXPECT_EQ(icon.at(128, 40), 0x000000u);   // the gap above it
    EXPECT_EQ(icon.at(60, 60), 0xFFFF55u);    // the upper left blade
    EXPECT_EQ(icon.at(196, 60), 0xFFFF55u);   // the upper right one
    EXPECT_EQ(icon.at(128, 216), 0xFFFF55u);  // the lower one

    // The installed program, run in a directory of its own, keeps its log there.
    const std::string work = temporary.path + "/work";
    std::filesystem::create_directory(work);
    EXPECT_EQ(shell("cd '" + work + "' && printf 'q ' | '" + prefix + "/bin/nuclivo' --batch", &said), 0) << said;
    EXPECT_NE(readFile(work + "/nuctemp.dat").find("NUCLIVO VERSION 1.0"), std::string::npos);
}

}  // namespace

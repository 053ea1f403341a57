// make install: an install into a DESTDIR holds the program, its manual
// page, the desktop entry with its icons and software centre metadata, the
// shell's completion and the font's terms; each passes its desktop's own
// validator, and the program runs from there.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/filebytes.h"
#include "tests/support/runbinary.h"
#include "tests/support/tempdir.h"

namespace {

// The exit status of a shell command, its output and errors in `output`.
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

// A tool the test runs, which make test's set-up installs.
void requireTool(const char* tool, const char* package) {
    if (shell(std::string("command -v ") + tool + " > /dev/null") != 0)
        FAIL() << tool << " is missing: install the Debian package " << package << " (make setup-test does)";
}

// One install under the prefix /opt/nuclivo, shared by the tests.
class Install : public testing::Test {
protected:
    static void SetUpTestSuite() {
        temporary = std::make_unique<TempDirectory>();
        const std::string build = std::filesystem::path(NUCLIVO_BINARY).parent_path().string();
        installStatus =
            shell("DESTDIR='" + temporary->path + "/root' cmake --install '" + build + "' --prefix /opt/nuclivo",
                  &installOutput);
    }
    static void TearDownTestSuite() { temporary.reset(); }
    void SetUp() override { ASSERT_EQ(installStatus, 0) << installOutput; }

    static std::string prefix() { return temporary->path + "/root/opt/nuclivo"; }

    static inline std::unique_ptr<TempDirectory> temporary;
    static inline int installStatus = -1;
    static inline std::string installOutput;
};

TEST_F(Install, TheProgramRunsFromThereAndKeepsItsLogInItsDirectory) {
    struct stat program {};
    ASSERT_EQ(stat((prefix() + "/bin/nuclivo").c_str(), &program), 0);
    EXPECT_TRUE(program.st_mode & S_IXUSR);
    const std::string work = temporary->path + "/work";
    std::filesystem::create_directory(work);
    std::string said;
    EXPECT_EQ(shell("cd '" + work + "' && printf 'q ' | '" + prefix() + "/bin/nuclivo' --batch", &said), 0) << said;
    EXPECT_NE(readFile(work + "/nuctemp.dat").find("NUCLIVO VERSION 1.0"), std::string::npos);
}

// A build of one's own carries its C++ runtime (NUCLIVO_STATIC_RUNTIME is
// on unless a package turns it off); a sanitizer's build loads it.
TEST_F(Install, TheProgramLoadsLibstdcxxOnlyWhenTheBuildDoesNotLinkItIn) {
    std::string dynamic;
    ASSERT_EQ(shell("readelf -d '" + prefix() + "/bin/nuclivo'", &dynamic), 0) << dynamic;
    EXPECT_NE(dynamic.find("libc.so"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libstdc++") == std::string::npos, NUCLIVO_RUNTIME_LINKED_IN) << dynamic;
}

TEST_F(Install, TheManualPageHasItsSectionsAndTheLicence) {
    const std::string manual = readFile(prefix() + "/share/man/man1/nuclivo.1");
    for (const char* section : {".SH OPTIONS", ".SH KEYS", ".SH FILES", ".SH EXIT STATUS", ".SH COPYRIGHT"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
    for (const char* words : {"The NUCLIVO authors", "MIT", "console-setup-linux", "public domain"})
        EXPECT_NE(manual.find(words), std::string::npos) << words;
    std::string said;
    if (shell("command -v groff > /dev/null") == 0) {
        EXPECT_EQ(shell("groff -man -Tutf8 -ww -z '" + prefix() + "/share/man/man1/nuclivo.1'", &said), 0);
        EXPECT_EQ(said, "") << "groff's warnings";
    }
}

// desktop-file-validate exits 0 on a hint (two main categories, say): its
// output is what must be empty.
TEST_F(Install, TheDesktopEntryPassesDesktopFileValidateWithoutAHint) {
    requireTool("desktop-file-validate", "desktop-file-utils");
    const std::string path = prefix() + "/share/applications/nuclivo.desktop";
    const std::string entry = readFile(path);
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=nuclivo --window\n",
                             "\nIcon=nuclivo\n", "\nCategories=Science;Physics;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    std::string said;
    EXPECT_EQ(shell("desktop-file-validate '" + path + "'", &said), 0) << said;
    EXPECT_EQ(said, "");
}

// --pedantic reports even the smallest remark, and the tree's check finds
// the desktop entry the metadata names and the icons it shows.
TEST_F(Install, TheMetainfoPassesAppstreamcliPedantically) {
    requireTool("appstreamcli", "appstream");
    const std::string path = prefix() + "/share/metainfo/org.nuclivo.nuclivo.metainfo.xml";
    const std::string metainfo = readFile(path);
    for (const char* element :
         {"<id>org.nuclivo.nuclivo</id>", "<project_license>MIT</project_license>", "<content_rating type=\"oars-1.1\"",
          "<release version=\"1.0\"", "<launchable type=\"desktop-id\">nuclivo.desktop</launchable>"})
        EXPECT_NE(metainfo.find(element), std::string::npos) << element;
    // Remarks and pedantic notes leave the exit status 0: none may be said.
    for (const std::string& command : {"appstreamcli validate --pedantic --no-net '" + path + "'",
                                       "appstreamcli validate-tree --pedantic --no-net '" + prefix() + "'"}) {
        std::string said;
        EXPECT_EQ(shell(command, &said), 0) << said;
        EXPECT_EQ(said.find("I:"), std::string::npos) << said;
        EXPECT_EQ(said.find("P:"), std::string::npos) << said;
    }
}

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;  // red, green, blue, alpha
    std::uint32_t rgb(int x, int y) const {
        const std::uint8_t* pixel = &bytes[static_cast<std::size_t>(y * width + x) * 4];
        return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
    }
    int alpha(int x, int y) const { return bytes[static_cast<std::size_t>(y * width + x) * 4 + 3]; }
};

RgbaImage readRgbaPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    RgbaImage result;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
    image.format = PNG_FORMAT_RGBA;
    result.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.bytes.data(), 0, nullptr)) return {};
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    return result;
}

// Every size of the hicolor theme a desktop asks for, the emblem on a
// transparent background and clear of the edges.
TEST_F(Install, IconsAtEverySizeAreTheEmblemOnATransparentBackgroundInsetFromTheEdges) {
    for (const int size : {16, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const std::string dimensions = std::to_string(size) + "x" + std::to_string(size);
        const RgbaImage icon = readRgbaPng(prefix() + "/share/icons/hicolor/" + dimensions + "/apps/nuclivo.png");
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        int edge = 0, cover = 0;
        for (int i = 0; i < size; ++i) {
            edge += icon.alpha(i, 0) + icon.alpha(i, size - 1) + icon.alpha(0, i) + icon.alpha(size - 1, i);
            for (int j = 0; j < size; ++j) cover += icon.alpha(i, j);
        }
        EXPECT_EQ(edge, 0) << "the emblem touches an edge";
        // The blades and hub cover about a quarter of the square, the rest shows through.
        EXPECT_GT(cover, 255 * size * size / 5);
        EXPECT_LT(cover, 255 * size * size / 2);
        const int at = size / 2;
        // Under 3 px wide at 16 px, the hub blends with its edges there.
        EXPECT_GT(icon.alpha(at, at), 192) << "the hub";
        EXPECT_LT(icon.rgb(at, at), 0x400000u) << "the hub";
        EXPECT_EQ(icon.alpha(at, size * 5 / 32), 0) << "the gap above the hub";
    }
    // Yellow blades round the black hub.
    const RgbaImage icon = readRgbaPng(prefix() + "/share/icons/hicolor/256x256/apps/nuclivo.png");
    for (const auto& [x, y] : {std::pair{60, 60}, {196, 60}, {128, 216}}) {
        EXPECT_EQ(icon.rgb(x, y), 0xFFFF55u) << x << "," << y;
        EXPECT_EQ(icon.alpha(x, y), 255) << x << "," << y;
    }
}

// bash-completion finds the file beside the program's bin/ (XDG_DATA_DIRS,
// as for /usr/share), and it completes calc's options from calc --help.
TEST_F(Install, BashCompletesTheOptionsAndCalcsOptions) {
    requireTool("bash", "bash");
    const char* loader = "/usr/share/bash-completion/bash_completion";
    if (!std::filesystem::exists(loader)) FAIL() << loader << " is missing: install the Debian package bash-completion";
    const std::string script = std::string("source ") + loader +
                               "; __load_completion nuclivo || exit 9; complete -p nuclivo; "
                               "complete_words() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); "
                               "_nuclivo; echo \"$*: ${COMPREPLY[*]}\"; }; "
                               "complete_words nuclivo calc --iso; complete_words nuclivo --ver; "
                               "complete_words nuclivo ca; complete_words nuclivo calc --format c";
    const std::string share = prefix() + "/share";
    std::string said;
    ASSERT_EQ(shell("PATH='" + prefix() + "/bin':\"$PATH\" XDG_DATA_DIRS='" + share +
                        "' BASH_COMPLETION_USER_DIR=/nonexistent bash --norc -c '" + script + "'",
                    &said),
              0)
        << said;
    for (const char* line : {"complete -F _nuclivo nuclivo\n", "nuclivo calc --iso: --isotope\n",
                             "nuclivo --ver: --version\n", "nuclivo ca: calc\n", "nuclivo calc --format c: csv\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << said;
}

// The font's terms as Debian's package states them, with the version the
// build read.
TEST_F(Install, TheFontsNoticeQuotesItsPackagesTerms) {
    const std::string notice = readFile(prefix() + "/share/doc/nuclivo/consolefont-notice");
    std::string version;
    ASSERT_EQ(shell("dpkg-query -W -f='${Version}' console-setup-linux", &version), 0) << version;
    EXPECT_NE(notice.find("console-setup-linux " + version + "."), std::string::npos) << notice;
    EXPECT_NE(notice.find("\"All console fonts are public domain by nature.\""), std::string::npos) << notice;
}

}  // namespace

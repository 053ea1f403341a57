// fontpack OUTPUT: reads Debian's console fonts as the native program does
// and writes their code page 437 glyphs packed for the page (packedfont.h),
// so that the browser draws with the very same font.
#include <cstdio>
#include <exception>
#include <fstream>

#include "frontends/shared/psffont.h"
#include "frontends/web/packedfont.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: fontpack OUTPUT\n", stderr);
        return 2;
    }
    try {
        const std::string bytes = packFont(loadConsoleFont());
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::fprintf(stderr, "fontpack: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

#pragma once
// A new empty directory under $TMPDIR (/tmp when unset), made by mkdtemp and
// removed with everything in it when it goes out of scope, also after a
// failed assertion: directories the test or the program under test made
// inside, and modes put on them, go with it.
#include <string>

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string path;
};

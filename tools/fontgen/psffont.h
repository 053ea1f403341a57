#pragma once
// The code page 437 font, read from Debian's console fonts (PSF, gzipped).
#include <string>

#include "console/console.h"

// Throws std::runtime_error with a line naming the package when missing.
Font loadConsoleFont();
Font loadConsoleFont(const std::string& font8Path, const std::string& font14Path);

#pragma once
// The console font as the page carries it: the code page 437 glyphs read at
// build time from Debian's console fonts (fontpack), packed as they are.
#include <string>

#include "console/console.h"

// The 8-row glyphs then the 14-row glyphs, one byte a pixel row.
std::string packFont(const Font& font);
// Throws std::runtime_error when `bytes` are not a packed font.
Font unpackFont(const std::string& bytes);

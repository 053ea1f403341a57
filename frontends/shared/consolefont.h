#pragma once
// The code page 437 glyphs read at build time from Debian's console fonts.
#include "console/console.h"

// Defined in the source nuclivo_fontgen writes (fontgen.cpp), constant-initialized:
// a run has its font without reading or building anything.
extern const Font consoleFont;

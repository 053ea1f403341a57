#pragma once
// Code page 437 characters the screens draw, and that reading the cells back
// (frontends/shared/cellreading.cpp) must prefer over other codes the font draws
// alike.
#include <cstdint>

namespace Glyph {
constexpr std::uint8_t Beta = 225;            // the half-life table's beta emission (drawn as sharp s)
constexpr std::uint8_t Gamma = 231;           // its gamma emission (drawn as tau)
constexpr std::uint8_t Shade = 177;           // the save's progress bar, a medium shade
constexpr std::uint8_t FullBlock = 219;       // the line editor's overwrite cursor
constexpr std::uint8_t LowerHalfBlock = 220;  // its insert cursor, drawn by exclusive-or
}  // namespace Glyph

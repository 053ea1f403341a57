#pragma once
// The program's pictures (the snapshots, calc's plot, the icons): the surface
// at 4 bits per pixel, and the PNG file of such a picture through a palette.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

// Bytes per row of packed pixels.
constexpr std::size_t PackedRowBytes = SurfaceWidth / 2;

// The surface two pixels to a byte, the left one in the high four bits, row
// after row (PackedRowBytes each).
void packPixels(const Console& console, std::vector<std::uint8_t>& packed);

// A paletted PNG of the packed pixels shown through the 16 display values,
// `rowBytes` to a row (a picture narrower than the surface: the icon), each
// entry as opaque as `opacities` says when it is given (the icon's
// transparent background), else opaque.
std::string encodePng(const std::vector<std::uint8_t>& packed, const std::array<std::uint8_t, 16>& palette,
                      std::size_t rowBytes = PackedRowBytes, const std::array<std::uint8_t, 16>* opacities = nullptr);

// The frame as a paletted PNG file, written as a save is (a temporary file
// renamed over `path` once whole); throws the file layer's RunError.
void writeFramePng(const Console& console, const std::string& path);

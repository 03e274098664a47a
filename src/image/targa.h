// Targa (.TGA) pictures converted to BMP file data in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/size_limits.h"

namespace image {

// Converts a whole Targa file (types 1, 2, 3 and their run-length forms 9, 10, 11; depths 1, 8,
// 16, 24, 32) into BMP file data: 14-byte file header, 40-byte info header, colour table
// (2 entries at depth 1, 256 at depth 8, none otherwise) and bottom-up rows padded to 4 bytes.
// Data missing from a short file reads as zero. Returns false, leaving bmpFile empty, for a type
// or depth it does not convert, a zero size, or a picture beyond limits.
bool TargaToBMP(std::span<const uint8_t> targa, std::vector<uint8_t>& bmpFile,
                const TSizeLimits& limits = {});

}  // namespace image

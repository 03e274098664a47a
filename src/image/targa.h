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
// Both origin bits of the descriptor count: 0x20 (rows stored top first) and 0x10 (pixels stored
// right to left, mirrored back). Grey pictures of 16 bits (types 3 and 11: a grey byte, then an
// alpha byte) become 8-bit grey with a grey ramp, the alpha dropped; other 16-bit pictures keep
// their 5-5-5 pixels. Data missing from a short file reads as zero. Returns false, leaving
// bmpFile empty, for a type or depth it does not convert, a zero size, or a picture beyond limits.
bool TargaToBMP(std::span<const uint8_t> targa, std::vector<uint8_t>& bmpFile,
                const TSizeLimits& limits = {});

}  // namespace image

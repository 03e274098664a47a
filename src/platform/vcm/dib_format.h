// Reading and making DIB format blocks (BITMAPINFOHEADER, colour table, pixels).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/avi_types.h"

namespace platform {

struct DibLayout {
  BITMAPINFOHEADER header{};
  int32_t width = 0;
  int32_t height = 0;            // always positive
  bool topDown = false;          // the header's height was negative
  size_t stride = 0;             // bytes per row, padded to 4 (for BI_RGB layouts)
  uint64_t imageBytes = 0;       // stride × height
  std::vector<RGBQUAD> palette;  // the colour table found after the header
};

// Checks a format block: header size, dimensions within kMaxPictureDimension, the pixel block
// within kMaxPixelBlockBytes (all products checked). Colours the block lacks are left out.
bool ParseDibFormat(std::span<const uint8_t> format, DibLayout* out);

// Colour-table entries a header at this depth declares (biClrUsed, or 2^bits up to 8 bits).
uint32_t DeclaredColours(const BITMAPINFOHEADER& h);

// A packed DIB: header, colour table, then bottom-up rows padded to 4 bytes.
// The same in a buffer of the caller's, reusing its memory; pixel bytes already there are not
// cleared, so the caller writes every row.
void MakePackedDibIn(std::vector<uint8_t>& dib, int32_t width, int32_t height, uint16_t bits,
                     std::span<const RGBQUAD> palette);
std::vector<uint8_t> MakePackedDib(int32_t width, int32_t height, uint16_t bits,
                                   std::span<const RGBQUAD> palette);
// Offset of the pixels in a packed DIB made by MakePackedDib.
size_t PackedDibPixelOffset(std::span<const uint8_t> dib);

// Row stride of a BI_RGB picture, or 0 when it would pass the limits.
size_t DibStride(int64_t width, int bits);

}  // namespace platform

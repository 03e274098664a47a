// A drawing surface with a palette: pictures are drawn into it stretched to a frame size and read
// back at a chosen bit count, in the layout of a bottom-up DIB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/avi_types.h"

namespace platform {

class Bitmap {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  // New size with black content; false (and unchanged) past the picture limits.
  bool SetSize(int width, int height);

  // True-colour pixels, 3 bytes each (blue, green, red), top row first.
  uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * RowBytes(); }
  const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * RowBytes(); }
  size_t RowBytes() const { return static_cast<size_t>(width_) * 3; }

  // The palette last realised for the surface (empty for a true-colour picture).
  const std::vector<RGBQUAD>& Palette() const { return palette_; }
  void SetPalette(std::vector<RGBQUAD> palette) { palette_ = std::move(palette); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<RGBQUAD> palette_;
};

// A DIB as the surface sees it: header, colour table and pixel rows (bottom row first, each row
// padded to a multiple of 4 bytes). Pixel indices beyond the table draw black.
struct DibView {
  const BITMAPINFOHEADER* header = nullptr;
  std::span<const RGBQUAD> colors;
  std::span<const uint8_t> bits;
};

// Draws the whole DIB stretched to width x height (aspect ratio not kept) into target, which takes
// that size and the DIB's colour table as its palette. Uncompressed 1, 2, 4, 8, 16 (5-5-5), 24 and
// 32 bits are drawable; false for anything else or sizes beyond the limits.
bool DrawDib(Bitmap& target, const DibView& dib, int width, int height);

// Reads the surface at bitCount (1, 4, 8, 16, 24 or 32 bits) into a bottom-up DIB pixel block of
// DibRowBytes(width, bitCount) x height bytes. For 8 bits and fewer, table receives the full colour
// table (2, 16 or 256 entries): 1 bit is black and white with error diffusion, 4 and 8 bits get a
// palette chosen for the picture and dithering; colors, when from 1 to 1 << bitCount, caps the
// entries used (the rest of the table is black). False for another bit count or short buffers.
bool ReadBitmapBits(const Bitmap& source, int bitCount, std::span<RGBQUAD> table,
                    std::span<uint8_t> bits, int colors = 0);

}  // namespace platform

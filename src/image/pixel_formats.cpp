/*
 * Detects when a picture's colour table differs from the last one recorded, and keeps that record
 * current. PaletteChanged and CopyPalette both size their work with PaletteEntries, so a picture
 * without a usable table leaves the record as it was.
 */
#include "image/pixel_formats.h"

#include <algorithm>

namespace image {
namespace {

// Entries compared and copied: the full table of the bit count, never more than the picture has.
uint32_t PaletteEntries(const TPackedDIB& picture) {
  if (!picture.Info) return 0;
  uint32_t n = 0;
  switch (picture.BitCount) {
    case 1: n = 2; break;
    case 4: n = 16; break;
    case 8: n = 256; break;
    default: return 0;
  }
  // An 8-bit picture with ColorsUsed 200 yields 200, so the table is not read past its end.
  return std::min(n, picture.ColorsUsed);
}

// The fourth byte is left out: CopyEntries does not store it, so a difference there would be
// reported again on every call.
bool SameColor(const platform::RGBQUAD& a, const platform::RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

void CopyEntries(const TPackedDIB& picture, uint32_t n, TSavedPalette& saved) {
  const platform::RGBQUAD* table = picture.Colors();
  for (uint32_t i = 0; i < n; ++i) {
    saved[i].rgbBlue = table[i].rgbBlue;
    saved[i].rgbGreen = table[i].rgbGreen;
    saved[i].rgbRed = table[i].rgbRed;
  }
}

}  // namespace

bool PaletteChanged(TPackedDIB& picture, TSavedPalette& saved) {
  const uint32_t n = PaletteEntries(picture);
  if (n == 0) return false;
  const platform::RGBQUAD* table = picture.Colors();
  uint32_t i = 0;
  while (i < n && SameColor(table[i], saved[i])) ++i;
  if (i == n) return false;
  picture.Info->biClrUsed = n;
  picture.ColorsUsed = n;
  picture.InfoSize = static_cast<int32_t>(sizeof(platform::BITMAPINFOHEADER) + 4 * n);
  CopyEntries(picture, n, saved);
  return true;
}

void CopyPalette(const TPackedDIB& picture, TSavedPalette& saved) {
  CopyEntries(picture, PaletteEntries(picture), saved);
}

}  // namespace image

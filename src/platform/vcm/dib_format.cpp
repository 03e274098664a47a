/*
 * Reads DIB format blocks into a checked DibLayout and lays out new packed DIBs. ParseDibFormat
 * establishes the size limits that the decoder and encoder then build on. The Make functions and
 * PackedDibPixelOffset share one layout: a 40-byte header, exactly biClrUsed colours, then the
 * pixels.
 */
#include "platform/vcm/dib_format.h"

#include <algorithm>
#include <cstring>

namespace platform {

// A row of 5 pixels at 24 bits holds 15 bytes and takes 16.
size_t DibStride(int64_t width, int bits) {
  if (width <= 0 || width > kMaxPictureDimension || bits <= 0 || bits > 32) return 0;
  return static_cast<size_t>(
      DibRowBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(bits)));
}

// An explicit count wins but is capped at 256; with a count of 0, 4 bits give 16 colours and 24
// bits give none.
uint32_t DeclaredColours(const BITMAPINFOHEADER& h) {
  if (h.biClrUsed != 0) return std::min<uint32_t>(h.biClrUsed, 256);
  if (h.biBitCount >= 1 && h.biBitCount <= 8) return 1u << h.biBitCount;
  return 0;
}

// Fills a local layout and assigns it at the end, so *out is unchanged on failure.
bool ParseDibFormat(std::span<const uint8_t> format, DibLayout* out) {
  if (format.size() < sizeof(BITMAPINFOHEADER)) return false;
  DibLayout d;
  std::memcpy(&d.header, format.data(), sizeof(d.header));
  const BITMAPINFOHEADER& h = d.header;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return false;
  if (h.biWidth <= 0 || h.biWidth > kMaxPictureDimension) return false;
  // The lower bound is tested before the height is negated below, which would overflow for the
  // smallest 32-bit value.
  if (h.biHeight == 0 || h.biHeight < -kMaxPictureDimension || h.biHeight > kMaxPictureDimension)
    return false;
  d.width = h.biWidth;
  d.topDown = h.biHeight < 0;
  d.height = d.topDown ? -h.biHeight : h.biHeight;
  // Other depths are still accepted, as compressed formats may carry them, but stride and
  // imageBytes then stay 0.
  if (h.biBitCount > 0 && h.biBitCount <= 32) {
    d.stride = DibStride(d.width, h.biBitCount);
    d.imageBytes = static_cast<uint64_t>(d.stride) * static_cast<uint64_t>(d.height);
  }
  // Decoders may still write 32-bit pictures of this size; keep every path within the limit.
  if (static_cast<uint64_t>(d.width) * static_cast<uint64_t>(d.height) * 4 > kMaxPixelBlockBytes)
    return false;
  const uint32_t colours = h.biBitCount <= 8 ? DeclaredColours(h) : 0;
  if (colours > 0 && h.biSize < format.size()) {
    // The table starts at biSize, and a short one is taken as far as it goes: an 8-bit format of
    // 100 bytes with biSize 40 has room for 15 of its 256 colours.
    const size_t available = (format.size() - h.biSize) / sizeof(RGBQUAD);
    d.palette.resize(std::min<size_t>(colours, available));
    if (!d.palette.empty())
      std::memcpy(d.palette.data(), format.data() + h.biSize, d.palette.size() * sizeof(RGBQUAD));
  }
  *out = std::move(d);
  return true;
}

// Width and height must already be positive and within the limits. A 5 by 2 picture at 24 bits
// gets two rows of 16 bytes, so the buffer is 40 + 32 = 72 bytes.
void MakePackedDibIn(std::vector<uint8_t>& dib, int32_t width, int32_t height, uint16_t bits,
                     std::span<const RGBQUAD> palette) {
  const size_t stride = DibStride(width, bits);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<uint32_t>(stride * static_cast<size_t>(height));
  h.biClrUsed = static_cast<uint32_t>(palette.size());
  const size_t head = sizeof(h) + palette.size() * sizeof(RGBQUAD);
  dib.resize(head + h.biSizeImage);
  std::memcpy(dib.data(), &h, sizeof(h));
  if (!palette.empty())
    std::memcpy(dib.data() + sizeof(h), palette.data(), palette.size() * sizeof(RGBQUAD));
}

std::vector<uint8_t> MakePackedDib(int32_t width, int32_t height, uint16_t bits,
                                   std::span<const RGBQUAD> palette) {
  std::vector<uint8_t> dib;
  MakePackedDibIn(dib, width, height, bits, palette);
  return dib;
}

// Needs at least a whole header. With 256 colours the pixels start at 40 + 1024 = 1064.
size_t PackedDibPixelOffset(std::span<const uint8_t> dib) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof(h));
  return h.biSize + static_cast<size_t>(h.biClrUsed) * sizeof(RGBQUAD);
}

}  // namespace platform

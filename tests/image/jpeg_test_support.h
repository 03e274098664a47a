// Reading BMP file data in tests: headers, colour table and rows in top-down order.
#pragma once

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/base/avi_types.h"

namespace testing_support {

// Check ok before using the other fields: ParseBmp may fill some of them and still return early
// with ok false.
struct BmpView {
  bool ok = false;
  uint32_t fileSize = 0, pixelOffset = 0;
  platform::BITMAPINFOHEADER info{};
  std::vector<platform::RGBQUAD> table;
  size_t stride = 0;
  std::vector<std::vector<uint8_t>> rows;  // top row first, padding cut off

  // One pixel's bytes, or its palette entry as blue, green, red for 8-bit pictures.
  std::vector<uint8_t> Colour(int x, int y) const {
    if (info.biBitCount == 8) {
      // The table holds biClrUsed entries, so an index beyond that count makes at() throw
      // std::out_of_range.
      const auto& q = table.at(rows.at(y).at(x));
      return {q.rgbBlue, q.rgbGreen, q.rgbRed};
    }
    // 3 bytes at 24 bits, 4 at 32. Only y is bounds-checked here, so x must be below the width.
    const size_t n = info.biBitCount / 8;
    return {rows.at(y).begin() + x * n, rows.at(y).begin() + (x + 1) * n};
  }
};

template <typename Bytes>
BmpView ParseBmp(const Bytes& data) {
  BmpView v;
  // 54 bytes are the 14-byte file header plus the 40-byte info header, which the copies below read
  // without further checks.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return v;
  std::memcpy(&v.fileSize, &data[2], 4);
  std::memcpy(&v.pixelOffset, &data[10], 4);
  std::memcpy(&v.info, &data[14], 40);
  v.table.resize(v.info.biClrUsed);
  if (54 + 4 * v.table.size() > data.size()) return v;
  if (!v.table.empty()) std::memcpy(v.table.data(), &data[54], 4 * v.table.size());
  // Widening before the negation keeps INT32_MIN from overflowing.
  const int64_t h = v.info.biHeight < 0 ? -int64_t{v.info.biHeight} : v.info.biHeight;
  // Rows are padded to 4 bytes: width 5 at 24 bits is 120 bits, giving a stride of 16, while used
  // is 15.
  v.stride = (size_t(v.info.biWidth) * v.info.biBitCount + 31) / 32 * 4;
  const size_t used = (size_t(v.info.biWidth) * v.info.biBitCount + 7) / 8;
  if (v.pixelOffset + v.stride * h > data.size()) return v;
  for (int64_t r = 0; r < h; ++r) {
    // Bottom-up files store the top row last: with h 3, r 0 reads stored row 2.
    const int64_t stored = v.info.biHeight < 0 ? r : h - 1 - r;
    const auto* p = reinterpret_cast<const uint8_t*>(&data[v.pixelOffset + stored * v.stride]);
    v.rows.emplace_back(p, p + used);
  }
  v.ok = true;
  return v;
}

}  // namespace testing_support

namespace testing_support {

// Uncompressed BMP file data in code: 24-bit, or 8-bit with a 256-entry map (colours used 0).
inline std::vector<uint8_t> MakeBmp(int width, int height, int bitCount, bool topDown = false,
                                    int32_t pelsPerMeter = 0) {
  const size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
  const uint32_t table = bitCount == 8 ? 1024 : 0;
  std::vector<uint8_t> f(54 + table + stride * height, 0);
  const uint32_t fileSize = static_cast<uint32_t>(f.size()), offset = 54 + table;
  f[0] = 'B';
  f[1] = 'M';
  std::memcpy(&f[2], &fileSize, 4);
  std::memcpy(&f[10], &offset, 4);
  platform::BITMAPINFOHEADER ih{};
  ih.biSize = 40;
  ih.biWidth = width;
  ih.biHeight = topDown ? -height : height;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<uint16_t>(bitCount);
  ih.biXPelsPerMeter = ih.biYPelsPerMeter = pelsPerMeter;
  std::memcpy(&f[14], &ih, 40);
  // With no table the condition fails at once, so 24-bit files skip this loop. The green byte 255
  // - i differs for each entry, so no two colours are equal.
  for (int i = 0; table && i < 256; ++i) {
    f[54 + 4 * i] = static_cast<uint8_t>(i * 5);
    f[55 + 4 * i] = static_cast<uint8_t>(255 - i);
    f[56 + 4 * i] = static_cast<uint8_t>((i * i) >> 6);
  }
  for (int y = 0; y < height; ++y) {  // y counts from the top
    const size_t row = offset + (topDown ? y : height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      if (bitCount == 8) {
        // The 7 added per row makes neighbouring rows differ, so a flipped picture shows up: the
        // first pixels of the top three rows are 0, 7 and 14.
        f[row + x] = static_cast<uint8_t>((x / 3 + y * 7) & 255);
      } else {
        f[row + 3 * x] = static_cast<uint8_t>(x * 255 / width);
        f[row + 3 * x + 1] = static_cast<uint8_t>(y * 255 / height);
        f[row + 3 * x + 2] = static_cast<uint8_t>(((x * y) ^ (x * 7)) & 255);
      }
    }
  }
  return f;
}

inline std::vector<uint8_t> ToBytes(const std::string& s) {
  return {s.begin(), s.end()};
}
inline std::string ToString(const std::vector<uint8_t>& b) {
  return {b.begin(), b.end()};
}

// A four-ink JPEG written through the library, width x height, stored as CMYK or YCCK, with or
// without the Adobe marker (the library writes one for these unless told not to). The samples
// are inverted CMYK, as Adobe's programs store them: 255 is no ink.
inline std::vector<uint8_t> MakeInkJpeg(int width, int height, J_COLOR_SPACE stored,
                                        bool adobeMarker = true) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored);
  c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 4);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < width; ++x) {
      row[4 * x] = static_cast<JSAMPLE>(x * 255 / width);
      row[4 * x + 1] = static_cast<JSAMPLE>(y * 255 / height);
      row[4 * x + 2] = static_cast<JSAMPLE>(((x * y) ^ (x * 7)) & 255);
      row[4 * x + 3] = static_cast<JSAMPLE>(255 - ((x + 2 * y) * 3 & 127));
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> result(out, out + size);
  std::free(out);
  return result;
}

// Offset of the first start-of-frame segment's precision byte; 0 when there is none.
inline size_t FrameHeaderAt(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 4 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) return i + 4;
  return 0;
}

// An 8-bit JPEG's frame header rewritten as a 12-bit file's: extended sequential (SOF1), 12-bit
// precision. The library refuses it at the frame header, before any scan, as it refuses a 12-bit
// file made by an encoder (no tool here writes one).
inline std::vector<uint8_t> AsTwelveBitJpeg(std::vector<uint8_t> jpeg) {
  const size_t at = FrameHeaderAt(jpeg);
  if (at == 0) return {};
  jpeg[at - 3] = 0xC1;
  jpeg[at] = 12;
  return jpeg;
}

}  // namespace testing_support

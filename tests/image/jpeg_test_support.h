// Reading BMP file data in tests: headers, colour table and rows in top-down order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/avifile/avi_types.h"

namespace testing_support {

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
      const auto& q = table.at(rows.at(y).at(x));
      return {q.rgbBlue, q.rgbGreen, q.rgbRed};
    }
    const size_t n = info.biBitCount / 8;
    return {rows.at(y).begin() + x * n, rows.at(y).begin() + (x + 1) * n};
  }
};

template <typename Bytes>
BmpView ParseBmp(const Bytes& data) {
  BmpView v;
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return v;
  std::memcpy(&v.fileSize, &data[2], 4);
  std::memcpy(&v.pixelOffset, &data[10], 4);
  std::memcpy(&v.info, &data[14], 40);
  v.table.resize(v.info.biClrUsed);
  if (54 + 4 * v.table.size() > data.size()) return v;
  if (!v.table.empty()) std::memcpy(v.table.data(), &data[54], 4 * v.table.size());
  const int64_t h = v.info.biHeight < 0 ? -int64_t{v.info.biHeight} : v.info.biHeight;
  v.stride = (size_t(v.info.biWidth) * v.info.biBitCount + 31) / 32 * 4;
  const size_t used = (size_t(v.info.biWidth) * v.info.biBitCount + 7) / 8;
  if (v.pixelOffset + v.stride * h > data.size()) return v;
  for (int64_t r = 0; r < h; ++r) {
    const int64_t stored = v.info.biHeight < 0 ? r : h - 1 - r;
    const auto* p = reinterpret_cast<const uint8_t*>(&data[v.pixelOffset + stored * v.stride]);
    v.rows.emplace_back(p, p + used);
  }
  v.ok = true;
  return v;
}

}  // namespace testing_support

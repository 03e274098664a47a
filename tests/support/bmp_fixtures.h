// Small BMP files made in code for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/avi_types.h"

namespace fixtures {

inline void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

struct BmpSpec {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bitCount = 24;
  uint16_t planes = 1;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  uint32_t headerSize = 40;       // 108 or 124 for V4/V5
  std::vector<uint32_t> masks{};  // bit-field masks from byte 40 of the info header on; what a
                                  // header does not hold follows it
  std::vector<uint8_t> extra{};   // bytes between the info header (and masks) and the table
  std::vector<uint32_t> table{};  // colour table entries 0x00RRGGBB
  std::vector<uint8_t> gap{};     // bytes between the table and the pixels
  std::vector<uint8_t> pixels{};  // as stored
  int64_t pixelOffset = -1;       // -1: right behind the gap
  const char* signature = "BM";
};

inline std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<uint8_t> v;
  const size_t maskRoom = s.headerSize > 40 ? s.headerSize - 40 : 0;
  const size_t maskTail = 4 * s.masks.size() > maskRoom ? 4 * s.masks.size() - maskRoom : 0;
  const uint32_t offset =
      static_cast<uint32_t>(s.pixelOffset >= 0 ? s.pixelOffset
                                               : 14 + s.headerSize + maskTail + s.extra.size() +
                                                     4 * s.table.size() + s.gap.size());
  v.push_back(static_cast<uint8_t>(s.signature[0]));
  v.push_back(static_cast<uint8_t>(s.signature[1]));
  Put32(v, 0);  // file size, patched below
  Put32(v, 0);
  Put32(v, offset);
  Put32(v, s.headerSize);
  Put32(v, static_cast<uint32_t>(s.width));
  Put32(v, static_cast<uint32_t>(s.height));
  Put16(v, s.planes);
  Put16(v, s.bitCount);
  Put32(v, s.compression);
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, s.colorsUsed);
  Put32(v, 0);
  v.resize(14 + s.headerSize, 0);
  v.resize(14 + s.headerSize + maskTail, 0);
  for (size_t i = 0; i < s.masks.size(); ++i)
    for (size_t b = 0; b < 4; ++b) v[54 + 4 * i + b] = static_cast<uint8_t>(s.masks[i] >> (8 * b));
  v.insert(v.end(), s.extra.begin(), s.extra.end());
  for (uint32_t c : s.table) Put32(v, c);
  v.insert(v.end(), s.gap.begin(), s.gap.end());
  if (s.pixelOffset >= 0) v.resize(static_cast<size_t>(s.pixelOffset), 0);
  v.insert(v.end(), s.pixels.begin(), s.pixels.end());
  const uint32_t size = static_cast<uint32_t>(v.size());
  std::memcpy(v.data() + 2, &size, 4);
  return v;
}

// An OS/2 1.x file: a 12-byte header with 16-bit sizes, 3-byte colour table entries (as many as
// given: the pixel offset tells where the table ends) and the pixels right behind them.
inline std::vector<uint8_t> MakeCoreBmp(uint16_t width, uint16_t height, uint16_t bitCount,
                                        const std::vector<uint32_t>& table,
                                        const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> v = {'B', 'M'};
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, static_cast<uint32_t>(26 + 3 * table.size()));
  Put32(v, 12);
  for (uint16_t x : {width, height, uint16_t{1}, bitCount}) Put16(v, x);
  for (uint32_t c : table)
    for (int i = 0; i < 3; ++i) v.push_back(static_cast<uint8_t>(c >> (8 * i)));
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
}

inline std::string AsString(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

}  // namespace fixtures

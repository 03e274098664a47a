// BMP file data as the converters to BMP (Targa, JPEG) write it: file header, 40-byte info
// header, colour table, bottom-up rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/base/avi_types.h"

namespace image::bmp_detail {

#pragma pack(push, 1)
struct BitmapFileHeader {
  uint16_t bfType;  // "BM"
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BitmapFileHeader) == 14);

constexpr size_t kHeadersSize = sizeof(BitmapFileHeader) + sizeof(platform::BITMAPINFOHEADER);

// Both headers of an uncompressed bottom-up picture whose colour table of colorsUsed entries
// follows them directly; out must hold kHeadersSize bytes.
inline void WriteBmpHeaders(uint8_t* out, uint32_t width, uint32_t height, unsigned bitCount,
                            uint32_t colorsUsed, size_t fileSize, int32_t xPelsPerMeter = 0,
                            int32_t yPelsPerMeter = 0) {
  const BitmapFileHeader fh{0x4D42, static_cast<uint32_t>(fileSize), 0, 0,
                            static_cast<uint32_t>(kHeadersSize + 4 * size_t{colorsUsed})};
  platform::BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = static_cast<int32_t>(width);
  ih.biHeight = static_cast<int32_t>(height);
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<uint16_t>(bitCount);
  ih.biCompression = platform::BI_RGB;
  ih.biXPelsPerMeter = xPelsPerMeter;
  ih.biYPelsPerMeter = yPelsPerMeter;
  ih.biClrUsed = colorsUsed;
  std::memcpy(out, &fh, sizeof fh);
  std::memcpy(out + sizeof fh, &ih, sizeof ih);
}

}  // namespace image::bmp_detail

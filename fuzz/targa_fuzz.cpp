// Targa file data converted to BMP file data, then loaded.
#include <cstdint>
#include <span>
#include <vector>

#include "image/packed_dib.h"
#include "image/targa.h"
#include "picture_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bmp;
  if (!image::TargaToBMP(std::span<const uint8_t>(data, size), bmp, kFuzzPictureLimits)) return 0;
  // Our own BMP data always loads, within the same limits.
  image::TPackedDIB dib;
  if (!dib.LoadFromStream(bmp, {}, kFuzzPictureLimits)) __builtin_trap();
  return 0;
}

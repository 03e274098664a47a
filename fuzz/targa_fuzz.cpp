// Targa file data converted to BMP file data, then loaded.
#include <cstdint>
#include <span>
#include <vector>

#include "image/packed_dib.h"
#include "image/targa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bmp;
  if (!image::TargaToBMP(std::span<const uint8_t>(data, size), bmp)) return 0;
  // Loading copies the whole picture again; pictures of up to 64 MiB are enough to check that
  // our own BMP data always loads.
  if (bmp.size() > (64u << 20)) return 0;
  image::TPackedDIB dib;
  if (!dib.LoadFromStream(bmp)) __builtin_trap();
  return 0;
}

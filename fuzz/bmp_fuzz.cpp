// BMP file data into a packed DIB.
#include <cstdint>
#include <span>

#include "image/packed_dib.h"
#include "picture_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image::TPackedDIB dib;
  if (dib.LoadFromStream(std::span<const uint8_t>(data, size), {}, kFuzzPictureLimits)) {
    // Every row the table hands out must lie inside the pixel block.
    for (uint8_t* row : dib.RowTable)
      if (row < dib.Bits || row + dib.Stride > dib.Bits + dib.BitsSize) __builtin_trap();
    std::vector<uint8_t> out;
    if (!dib.SaveToStream(out)) __builtin_trap();
  }
  return 0;
}

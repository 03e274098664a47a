// BMP file data into a packed DIB.
#include <cstdint>
#include <span>

#include "image/packed_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image::TPackedDIB dib;
  if (dib.LoadFromStream(std::span<const uint8_t>(data, size))) {
    // Every row the table hands out must lie inside the pixel block.
    for (uint8_t* row : dib.RowTable)
      if (row < dib.Bits || row + dib.Stride > dib.Bits + dib.BitsSize) __builtin_trap();
    // Saving copies the whole picture; small ones are enough to check it.
    std::vector<uint8_t> out;
    if (dib.BitsSize < (64 << 20)) dib.SaveToStream(out);
  }
  return 0;
}

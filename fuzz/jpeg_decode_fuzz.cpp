// JPEG file data decoded to BMP file data, with the default settings and without quantizing.
#include <cstdint>
#include <span>
#include <vector>

#include "image/jpeg.h"
#include "image/packed_dib.h"
#include "picture_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  image::TJPEGDecodeSettings settings;
  for (bool quantize : {true, false}) {
    settings.Quantize = quantize;
    std::vector<uint8_t> bmp;
    if (image::DecodeJPEGStream(in, bmp, settings, kFuzzPictureLimits)) {
      image::TPackedDIB dib;
      if (!dib.LoadFromStream(bmp, {}, kFuzzPictureLimits)) __builtin_trap();
    } else if (!bmp.empty()) {
      __builtin_trap();  // a failed decode leaves nothing behind
    }
  }
  return 0;
}

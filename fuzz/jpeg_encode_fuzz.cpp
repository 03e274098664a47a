// BMP file data encoded as JPEG.
#include <cstdint>
#include <span>
#include <vector>

#include "image/jpeg.h"
#include "picture_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> jpeg;
  image::TJPEGEncodeSettings settings;
  if (size > 0) settings.Quality = data[0] % 101;  // vary the settings a little
  if (size > 1) settings.Progressive = data[1] & 1;
  if (image::EncodeJPEGStream(std::span<const uint8_t>(data, size), jpeg, settings,
                              kFuzzPictureLimits)) {
    std::vector<uint8_t> back;
    image::TJPEGDecodeSettings plain;
    plain.Quantize = false;
    // Ours must decode. Without quantizing an 8-bit picture comes back at 24 bits, three times
    // its pixel block, so only the program's own limits apply here.
    if (!image::DecodeJPEGStream(jpeg, back, plain)) __builtin_trap();
  }
  return 0;
}

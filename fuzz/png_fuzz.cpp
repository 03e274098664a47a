// PNG data converted to BMP data in both layouts, and read straight into a picture: the two
// pictures are the same, whatever the pixel block held before.
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "image/packed_dib.h"
#include "image/png.h"
#include "picture_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> png(data, size);
  std::vector<uint8_t> encodable;
  const bool encodes =
      image::PNGToBMP(png, encodable, kFuzzPictureLimits, image::TPNGLayout::Encodable);
  image::TPackedDIB dib;
  if (encodes && !dib.LoadFromStream(encodable, {}, kFuzzPictureLimits)) __builtin_trap();
  if (encodes && dib.BitCount != 8 && dib.BitCount != 24) __builtin_trap();

  std::vector<uint8_t> bmp;
  const bool converts = image::PNGToBMP(png, bmp, kFuzzPictureLimits);
  if (converts != encodes) __builtin_trap();  // the layout never decides whether a file loads
  if (!converts) return 0;
  // Our own BMP data always loads, within the same limits.
  if (!dib.LoadFromStream(bmp, {}, kFuzzPictureLimits)) __builtin_trap();
  // Straight into a used block of the size: the same pixels, padding included.
  image::TSpareBlock spare{image::AllocateUnfilledBlock(static_cast<size_t>(dib.BitsSize)),
                           static_cast<size_t>(dib.BitsSize)};
  if (!spare.block) return 0;
  std::memset(spare.block.get(), 0xA5, spare.bytes);
  image::TPackedDIB direct;
  if (!image::LoadPNGData(direct, png, std::move(spare), kFuzzPictureLimits)) __builtin_trap();
  if (direct.BitsSize != dib.BitsSize || direct.InfoSize != dib.InfoSize ||
      std::memcmp(direct.Bits, dib.Bits, static_cast<size_t>(dib.BitsSize)) != 0 ||
      std::memcmp(direct.Info, dib.Info, static_cast<size_t>(dib.InfoSize)) != 0)
    __builtin_trap();
  return 0;
}

// PNG (.PNG) pictures converted to BMP file data in memory, through libpng; read into a picture,
// the common layout of rendered sequences goes through libdeflate and the program's own filters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/packed_dib.h"
#include "image/size_limits.h"

namespace image {

// Which pixel layouts the BMP data may take.
enum class TPNGLayout {
  // The picture as the file holds it: palettes of 1, 2 and 4 bits as 1-, 4- and 4-bit colour
  // indices (2 widened to 4), palettes of 8 bits and grey levels of 1 to 16 bits as 8 bits (grey
  // with a grey ramp), grey with alpha and RGB with alpha as 32 bits (blue, green, red, alpha),
  // RGB as 24 bits.
  AsStored,
  // Only what the JPEG encoder takes: palettes as 8-bit indices, alpha dropped (24 bits).
  Encodable,
};

// Converts a whole PNG file into BMP file data: 14-byte file header, 40-byte info header, colour
// table (2, 16 or 256 entries for 1-, 4- and 8-bit pictures, entries past the file's palette
// black) and bottom-up rows padded to 4 bytes. 16-bit samples are scaled to 8 with rounding;
// interlaced files are read whole; transparency (tRNS) and colour management (gAMA, cHRM, sRGB,
// iCCP) are ignored. Returns false, leaving bmpFile empty, for a damaged file (a bad signature
// or CRC, data missing at the end, a broken compressed stream) and for a picture beyond limits,
// which is refused before its pixels are allocated.
bool PNGToBMP(std::span<const uint8_t> png, std::vector<uint8_t>& bmpFile,
              const TSizeLimits& limits = {}, TPNGLayout layout = TPNGLayout::AsStored);

// Converts the file to BMP data in memory and loads that, into spare's block when it has the
// size; a file that cannot be read throws platform::FileError.
bool LoadPNG(TPackedDIB& image, const std::string& name, TSpareBlock spare = {});
// The same from the file's data: the picture as PNGToBMP makes it, its rows read straight into
// the pixel block (8-bit RGB and RGBA without interlacing inflated by libdeflate and unfiltered
// here; every other file, and one that path does not find sound, by libpng). False, with the
// record empty, when the data does not convert.
bool LoadPNGData(TPackedDIB& image, std::span<const uint8_t> png, TSpareBlock spare = {},
                 const TSizeLimits& limits = {});

// A 24-bit picture as PNG file data (8-bit RGB, not interlaced), so that a picture saved under a
// PNG name is one; false, with png empty, for another bit count and on any library error.
bool EncodePNG(const TPackedDIB& picture, std::vector<uint8_t>& png);

}  // namespace image

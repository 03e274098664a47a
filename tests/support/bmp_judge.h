// Outside readings of BMP files: ImageMagick and Pillow as judges of what a BMP holds, and
// ImageMagick as the maker of BMP kinds the program did not write.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
inline void PrintTo(const Rgba& c, std::ostream* os) {
  *os << int{c.r} << " " << int{c.g} << " " << int{c.b} << " " << int{c.a};
}

// The four masks of a bit-field BMP: red, green, blue, alpha (0 for none).
using BitMasks = std::array<uint32_t, 4>;

// A mask's field value scaled to 8 bits exactly: (v * 255 + max / 2) / max; 0 for no mask.
uint8_t ScaleField(uint32_t value, uint32_t mask);

// ImageMagick's reading of a BMP with the masks given, as each pixel's field values (red, green,
// blue, alpha), top row first; empty when it reads nothing of that size. Its 16-bit samples hold
// a field of up to 16 bits in their top bits, so the values are exact, whatever ImageMagick's own
// scaling to 8 bits (bit copies, which neither rounds nor reaches 255 for every width).
std::vector<std::array<uint32_t, 4>> ImageMagickFields(const std::string& bmp, int width,
                                                       int height, const BitMasks& masks);
// The same, each field scaled by ScaleField: the picture a bit-field reader must produce.
std::vector<Rgba> ImageMagickScaled(const std::string& bmp, int width, int height,
                                    const BitMasks& masks);

// Pillow's RGB reading of a picture file, top row first; empty when it cannot read it. Skips
// (or, where judges must be there, fails) the calling test without a Python that has Pillow.
std::vector<Rgba> PillowRgb(const std::string& file, int width, int height);
// A Python interpreter that imports PIL: python3 on PATH, else Debian's; "" (and the test
// skipped or failed as for a missing judge) without one.
std::string PillowPython();

// A PAM file (ImageMagick reads it exactly) of RGB or, with alpha, RGB_ALPHA samples.
void WritePam(const std::string& path, int width, int height, bool alpha,
              const std::function<Rgba(int x, int y)>& pixel);
// ImageMagick's conversion of a source picture to the BMP kind given: a bmp:subtype value
// ("RGB565", "ARGB4444", ...) and an output prefix ("bmp2:", "bmp3:" or ""). True on success.
bool ImageMagickBmp(const std::string& source, const std::string& subtype,
                    const std::string& prefix, const std::string& out);

}  // namespace testing_support

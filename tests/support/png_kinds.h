// A table of PNG files of every kind the loader takes, made at test time by ImageMagick and Pillow
// from one 21 x 9 picture (odd width, so rows of every depth end inside a byte and need padding),
// and ImageMagick's decode of a file as the judge of its pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct PngKind {
  std::string name;  // file name in the folder, e.g. "palette2.png"
  int depth;         // the file's bit depth and colour type (IHDR), checked once it is made
  int colorType;
  bool interlaced;
  int loadedBits;  // bits per pixel of the picture the loader makes
};

constexpr int kPngKindWidth = 21;
constexpr int kPngKindHeight = 9;

// The kinds: palettes of 1, 2, 4 and 8 bits (one with a tRNS chunk), grey of 1, 4, 8 and 16 bits,
// grey with alpha of 8 and 16, RGB of 8 and 16, RGB with alpha of 8 and 16, interlaced RGB,
// RGB with alpha and grey, and 8-bit RGB and RGBA whose rows take every filter type in turn.
const std::vector<PngKind>& PngKinds();

// Makes every kind in folder; false (the test then skips or fails through Installed) when
// ImageMagick or Pillow is missing. A made file whose header differs from its row fails the test.
bool MakePngKinds(const std::string& folder);

// ImageMagick's decode of a picture file: 8-bit samples (16-bit ones rounded), top row first, in
// the order of map ("rgb" or "rgba"); empty when it cannot decode it.
std::vector<uint8_t> MagickPixels(const std::string& path, const std::string& map = "rgb");

}  // namespace testing_support

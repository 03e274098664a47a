// Colour effects applied to a loaded frame: on the colour table of palette pictures, on the
// pixels of 24-bit pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "image/packed_dib.h"
#include "image/random.h"

namespace image {

enum TColorEffect : uint8_t {
  ceNone = 0,
  ceCustomPalette = 1,
  ceNegative = 2,
  ceRandomColor = 4,
  ceColorScale = 8,
  ceMaximumColor = 16,
  ceAdjustToColor = 32,
};

struct TRGB {
  int32_t Red = 0;
  int32_t Green = 0;
  int32_t Blue = 0;
  bool operator==(const TRGB&) const = default;
};

// One colour p under effect kind with the chosen colour c. ceRandomColor draws red, green, blue
// in that order from random, the program's generator. ceNone and ceCustomPalette return p.
TRGB ApplyEffectToColor(uint8_t kind, TRGB p, TRGB c, TRandom& random);

// Walks the pixels of a 24-bit picture a row at a time in storage order (bottom row first). The
// processed rows go into a new pixel block, which replaces the picture's when the walk finishes.
class T24bitStream {
 public:
  explicit T24bitStream(TPackedDIB& picture);
  // The next row's Width * 3 bytes (blue, green, red) to edit in place; null after the last row.
  uint8_t* NextRow();
  // Takes the row last handed out into the new block (padding zero).
  void WriteRow();
  // Installs the new block; false when the picture is not 24-bit or memory ran out.
  bool Finish();
  bool Valid() const { return valid_; }

 private:
  TPackedDIB& picture_;
  Block target_;
  std::vector<uint8_t> row_;
  int32_t next_ = 0;
  bool valid_ = false;
};

}  // namespace image

/*
 * Changes a picture's colors in place, mostly through one function that maps a single color.
 * Pictures of up to 8 bits get a new color table while their pixels stay as they are. 24-bit
 * pictures go row by row through a stream that fills a second pixel block and swaps it in at the
 * end. Results are computed as ints and limited to a byte when stored.
 */
#include "image/color_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/dib_object.h"

namespace image {
namespace {

// The brightness is the mean of p's channels above 0, and it goes to the channels where c has its
// highest value. For p (90, 0, 30) it is 120 / 2 = 60; c (255, 128, 0) then gives (60, 0, 0), and
// c (255, 255, 0) gives (60, 60, 0).
TRGB ColorScale(TRGB p, TRGB c) {
  const int32_t top = std::max({c.Red, c.Green, c.Blue});
  int32_t sum = 0, lit = 0;
  for (int32_t v : {p.Red, p.Green, p.Blue}) {
    if (v > 0) {
      sum += v;
      ++lit;
    }
  }
  const int32_t v = lit ? sum / lit : 0;
  auto masked = [&](int32_t channel) { return channel > 0 && channel == top ? v : 0; };
  return {masked(c.Red), masked(c.Green), masked(c.Blue)};
}

// A channel of c above 0 replaces p's, and a 0 lets p's through. When all three are above 0, the
// tests may clear one first: c (200, 100, 50) loses its blue, so p (10, 20, 30) becomes (200, 100,
// 30).
TRGB MaximumColor(TRGB p, TRGB c) {
  TRGB m = c;
  if (c.Red > 0 && c.Green > 0 && c.Blue > 0) {
    if (c.Green <= c.Red && c.Green >= c.Blue)
      m.Blue = 0;
    else if (c.Blue <= c.Green && c.Blue >= c.Red)
      m.Red = 0;
    else if (c.Red <= c.Blue && c.Red >= c.Green)
      m.Green = 0;
  }
  return {m.Red > 0 ? m.Red : p.Red, m.Green > 0 ? m.Green : p.Green, m.Blue > 0 ? m.Blue : p.Blue};
}

// Scales c by the mean brightness of p and c together. For p (100, 50, 0) and c (200, 100, 0) the
// channel means are 150, 75 and 0, so l is 75; red is 58.8, rounded to 59, and green 29.4, rounded
// to 29. A channel that is 0 in p stays 0.
TRGB AdjustToColor(TRGB p, TRGB c) {
  const double mr = (p.Red + c.Red) * 0.5;
  const double mg = (p.Green + c.Green) * 0.5;
  const double mb = (p.Blue + c.Blue) * 0.5;
  const double l = (mr + mb + mg) * (1.0 / 3.0);
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  auto channel = [&](int32_t pv, int32_t cv) {
    return pv == 0 ? 0 : static_cast<int32_t>(std::nearbyint(l * cv / 255.0));
  };
  return {channel(p.Red, c.Red), channel(p.Green, c.Green), channel(p.Blue, c.Blue)};
}

uint8_t Byte(int32_t v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

TRGB ApplyEffectToColor(uint8_t kind, TRGB p, TRGB c, TRandom& random) {
  switch (kind) {
    case ceNegative: return {255 - p.Red, 255 - p.Green, 255 - p.Blue};
    case ceRandomColor: {
      TRGB q;
      // The order of the three draws decides which number each channel gets from the shared
      // generator; another order gives other colors.
      q.Red = static_cast<int32_t>(random.Random(static_cast<uint32_t>(p.Red)));
      q.Green = static_cast<int32_t>(random.Random(static_cast<uint32_t>(p.Green)));
      q.Blue = static_cast<int32_t>(random.Random(static_cast<uint32_t>(p.Blue)));
      return q;
    }
    case ceColorScale: return ColorScale(p, c);
    case ceMaximumColor: return MaximumColor(p, c);
    case ceAdjustToColor: return AdjustToColor(p, c);
    default: return p;
  }
}

T24bitStream::T24bitStream(TPackedDIB& picture) : picture_(picture) {
  if (picture.BitCount != 24 || !picture.Bits || picture.Height <= 0) return;
  target_ = AllocateBlock(static_cast<size_t>(picture.BitsSize));
  if (!target_) return;
  row_.resize(static_cast<size_t>(picture.Width) * 3);
  // Set only after the depth, pixels, height and new block have passed. Until then NextRow gives
  // null and Finish false, so the picture is left as it was.
  valid_ = true;
}

// Hands out a copy of the current row without its padding. It does not move on: that is WriteRow's
// part, and a second call before it reads the same stored row again, dropping any edits.
uint8_t* T24bitStream::NextRow() {
  if (!valid_ || next_ >= picture_.Height) return nullptr;
  const uint8_t* stored = picture_.Bits + static_cast<int64_t>(picture_.Stride) * next_;
  std::memcpy(row_.data(), stored, row_.size());
  return row_.data();
}

void T24bitStream::WriteRow() {
  if (!valid_ || next_ >= picture_.Height) return;
  // The new block is zero-filled, so the padding after each row stays 0.
  std::memcpy(target_.get() + static_cast<int64_t>(picture_.Stride) * next_, row_.data(),
              row_.size());
  ++next_;
}

bool T24bitStream::Finish() {
  if (!valid_) return false;
  // The block is given away below, so the stream must refuse further calls. Without Finish the
  // picture keeps its old pixels.
  valid_ = false;
  picture_.ReplaceBits(std::move(target_));
  return true;
}

void TDIBObject::ApplyColorEffect() {
  if (!Image.Info) return;
  const TRGB chosen{EffectRed, EffectGreen, EffectBlue};
  TRandom& random = context_.Random;
  // Handled ahead of the depth check, as it replaces table entries without looking at the old
  // colors. Entries past the first 256 are not touched.
  if (EffectKind == ceCustomPalette) {
    platform::RGBQUAD* table = Image.Colors();
    const uint32_t n = std::min<uint32_t>(Image.ColorsUsed, 256);
    for (uint32_t i = 0; i < n; ++i) {
      table[i].rgbBlue = CustomPalette[i].rgbtBlue;
      table[i].rgbGreen = CustomPalette[i].rgbtGreen;
      table[i].rgbRed = CustomPalette[i].rgbtRed;
    }
    return;
  }
  if (EffectKind == ceNone) return;
  // Changing the table recolors all pixels that share an entry alike. With ceRandomColor those
  // pixels keep one common color, while in a 24-bit picture each pixel draws its own.
  if (Image.BitCount <= 8) {
    platform::RGBQUAD* table = Image.Colors();
    const uint32_t n = std::min(ColorCount(Image.BitCount), Image.ColorsUsed);
    for (uint32_t i = 0; i < n; ++i) {
      const TRGB q = ApplyEffectToColor(
          EffectKind, {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue}, chosen, random);
      table[i].rgbRed = Byte(q.Red);
      table[i].rgbGreen = Byte(q.Green);
      table[i].rgbBlue = Byte(q.Blue);
    }
  } else if (Image.BitCount == 24) {
    T24bitStream stream(Image);
    while (uint8_t* row = stream.NextRow()) {
      for (int32_t x = 0; x < Image.Width; ++x) {
        // The bytes of a pixel are stored blue, green, red, so red is px[2].
        uint8_t* px = row + 3 * x;
        const TRGB q = ApplyEffectToColor(EffectKind, {px[2], px[1], px[0]}, chosen, random);
        px[0] = Byte(q.Blue);
        px[1] = Byte(q.Green);
        px[2] = Byte(q.Red);
      }
      stream.WriteRow();
    }
    stream.Finish();
  }
}

}  // namespace image

#include "image/color_effects.h"

#include <gtest/gtest.h>

#include "image/dib_object.h"
#include "image/random.h"
#include "support/bmp_fixtures.h"
#include "support/image_objects.h"

using image::TRGB;

namespace {

// A picture of the given depth loaded from a small BMP made in code.
image::TPackedDIB Picture(uint16_t bits, int32_t width, int32_t height, std::vector<uint32_t> table,
                          std::vector<uint8_t> pixels) {
  fixtures::BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitCount = bits;
  s.table = std::move(table);
  s.colorsUsed = static_cast<uint32_t>(s.table.size());
  s.pixels = std::move(pixels);
  image::TPackedDIB p;
  EXPECT_TRUE(p.LoadFromStream(fixtures::MakeBmp(s)));
  return p;
}

}  // namespace

TEST(ColorEffects, PerColourResults) {
  struct Case {
    uint8_t kind;
    TRGB c, p, q;
  };
  const Case cases[] = {
      {image::ceNegative, {}, {10, 200, 255}, {245, 55, 0}},
      {image::ceColorScale, {255, 0, 0}, {30, 60, 90}, {60, 0, 0}},
      {image::ceColorScale, {255, 0, 0}, {0, 0, 200}, {200, 0, 0}},
      {image::ceColorScale, {255, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {image::ceColorScale, {200, 200, 50}, {30, 60, 90}, {60, 60, 0}},
      {image::ceColorScale, {0, 0, 0}, {30, 60, 90}, {0, 0, 0}},
      {image::ceColorScale, {9, 9, 9}, {1, 2, 4}, {2, 2, 2}},  // 7 / 3 truncated
      {image::ceMaximumColor, {200, 100, 50}, {1, 2, 3}, {200, 100, 3}},
      {image::ceMaximumColor, {200, 50, 100}, {1, 2, 3}, {200, 50, 100}},
      {image::ceMaximumColor, {255, 0, 0}, {1, 2, 3}, {255, 2, 3}},
      {image::ceMaximumColor, {50, 200, 100}, {1, 2, 3}, {1, 200, 100}},  // second test
      {image::ceAdjustToColor, {255, 0, 0}, {101, 40, 10}, {68, 0, 0}},
      {image::ceAdjustToColor, {255, 255, 255}, {0, 128, 255}, {0, 191, 191}},
      {image::ceAdjustToColor, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}},
      {image::ceAdjustToColor, {85, 85, 85}, {85, 85, 85}, {28, 28, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int(c.kind) << " p " << c.p.Red << "," << c.p.Green << "," << c.p.Blue);
    image::TRandom random;
    const TRGB q = image::ApplyEffectToColor(c.kind, c.p, c.c, random);
    EXPECT_EQ(q.Red, c.q.Red);
    EXPECT_EQ(q.Green, c.q.Green);
    EXPECT_EQ(q.Blue, c.q.Blue);
  }
}

TEST(ColorEffects, AdjustToColorRoundsHalvesToEven) {
  // With c white, q = L = mean of (p + 255) / 2: p = (2, 2, 2) gives 128.5, p = (4, 4, 4) 129.5.
  const TRGB white{255, 255, 255};
  image::TRandom random;
  EXPECT_EQ(image::ApplyEffectToColor(image::ceAdjustToColor, {2, 2, 2}, white, random),
            (TRGB{128, 128, 128}));
  EXPECT_EQ(image::ApplyEffectToColor(image::ceAdjustToColor, {4, 4, 4}, white, random),
            (TRGB{130, 130, 130}));
  // A zero channel of p stays zero whatever the colour.
  EXPECT_EQ(image::ApplyEffectToColor(image::ceAdjustToColor, {0, 4, 0}, white, random),
            (TRGB{0, 128, 0}));
}

TEST(ColorEffects, RandomColourDrawsRedGreenBlueFromTheSharedGenerator) {
  image::TRandom fresh;
  EXPECT_EQ(fresh.Seed(), 0u);  // a new generator starts where the program's does
  EXPECT_EQ(fresh.Random(0), 0u);
  EXPECT_EQ(fresh.Seed(), 1u);  // a draw of 0 still advances the seed
  // seed 1 -> 134775814: high word of 134775814 x 100 is 3.
  EXPECT_EQ(fresh.Random(100), 3u);
  EXPECT_EQ(fresh.Seed(), 134775814u);

  const uint32_t start = 0xDEADBEEF;
  image::TRandom draws(start);
  const uint32_t r = draws.Random(200), g = draws.Random(100), b = draws.Random(50);
  image::TRandom effect(start);
  const TRGB q = image::ApplyEffectToColor(image::ceRandomColor, {200, 100, 50}, {}, effect);
  EXPECT_EQ(q.Red, static_cast<int32_t>(r));
  EXPECT_EQ(q.Green, static_cast<int32_t>(g));
  EXPECT_EQ(q.Blue, static_cast<int32_t>(b));

  // On a 24-bit picture: bottom row first, left to right, red before green before blue, drawn
  // from the program's generator itself, which moves on by every draw.
  testing_support::ImageObjects program;
  program.random = image::TRandom(start);
  image::TDIBObject obj(program.Context());
  obj.Image =
      Picture(24, 2, 2, {}, {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0});
  obj.EffectKind = image::ceRandomColor;
  image::TRandom reference(start);
  std::vector<uint32_t> expected;
  for (uint32_t v : {30, 20, 10, 60, 50, 40, 90, 80, 70, 120, 110, 100})
    expected.push_back(reference.Random(v));
  obj.ApplyColorEffect();
  const uint8_t* bits = obj.Image.Bits;
  const std::vector<uint32_t> got = {bits[2],  bits[1], bits[0], bits[5],  bits[4],  bits[3],
                                     bits[10], bits[9], bits[8], bits[13], bits[12], bits[11]};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(program.random.Seed(), reference.Seed());
}

TEST(ColorEffects, PaletteFramesChangeTheirTableOnly) {
  testing_support::ImageObjects program;
  image::TDIBObject obj(program.Context());
  obj.Image = Picture(1, 9, 1, {0x000000, 0xFFFFFF}, {0x55, 0x80, 0, 0});
  obj.Image.Colors()[0].rgbReserved = 7;
  obj.EffectKind = image::ceNegative;
  obj.ApplyColorEffect();
  const platform::RGBQUAD* t = obj.Image.Colors();
  EXPECT_EQ(t[0].rgbRed + t[0].rgbGreen + t[0].rgbBlue, 3 * 255);
  EXPECT_EQ(t[1].rgbRed + t[1].rgbGreen + t[1].rgbBlue, 0);
  EXPECT_EQ(t[0].rgbReserved, 7);  // never touched
  EXPECT_EQ(obj.Image.Bits[0], 0x55);

  // The custom palette puts the two chosen colours on entries 0 and 1.
  obj.EffectKind = image::ceCustomPalette;
  obj.CustomPalette[0] = {1, 2, 3};
  obj.CustomPalette[1] = {4, 5, 6};
  obj.ApplyColorEffect();
  EXPECT_EQ(t[0].rgbBlue, 1);
  EXPECT_EQ(t[0].rgbRed, 3);
  EXPECT_EQ(t[1].rgbGreen, 5);
}

TEST(ColorEffects, HighColourAndCustomPaletteOnTrueColourLeaveFramesUnchanged) {
  struct Case {
    uint16_t bits;
    uint8_t kind;
  };
  for (const Case& c :
       {Case{16, image::ceNegative}, Case{32, image::ceNegative}, Case{32, image::ceRandomColor},
        Case{24, image::ceCustomPalette}, Case{24, image::ceNone}}) {
    SCOPED_TRACE(c.bits);
    testing_support::ImageObjects program;
    image::TDIBObject obj(program.Context());
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    obj.Image = Picture(c.bits, 1, 2, {}, pixels);
    obj.EffectKind = c.kind;
    obj.ApplyColorEffect();
    EXPECT_EQ(std::vector<uint8_t>(obj.Image.Bits, obj.Image.Bits + obj.Image.BitsSize),
              std::vector<uint8_t>(pixels.begin(), pixels.begin() + obj.Image.BitsSize));
  }
}

TEST(ColorEffects, TrueColourStreamKeepsPaddingZeroAndRowsInPlace) {
  testing_support::ImageObjects program;
  image::TDIBObject obj(program.Context());
  // 1 pixel wide: 3 bytes of pixel and one padding byte per row, padding dirty on purpose.
  // Stored blue, green, red: the pixel (red 10, green 200, blue 255).
  obj.Image = Picture(24, 1, 2, {}, {255, 200, 10, 99, 0, 0, 0, 99});
  const uint8_t* before = obj.Image.Bits;
  obj.EffectKind = image::ceNegative;
  obj.ApplyColorEffect();
  EXPECT_NE(obj.Image.Bits, before);  // a new block took over
  EXPECT_EQ(std::vector<uint8_t>(obj.Image.Bits, obj.Image.Bits + 8),
            (std::vector<uint8_t>{0, 55, 245, 0, 255, 255, 255, 0}));
  EXPECT_EQ(obj.Image.RowTable[0], obj.Image.Bits + 4);  // row table rebuilt
}

/*
 * Loads BMP pictures through TDIBObject::LoadFrame at 1, 4, 8 and 24 bits and compares the
 * resulting pixels with the ones put in. The tests write a source picture to a temporary
 * directory, load it, and read colours back through RGBAt, which hides the differences between bit
 * depths. GreyRampBmp gives pictures whose grey levels Ramp can compute again for a chosen
 * position, while Psnr judges the noisy picture as a whole. The last test covers saved palettes,
 * where CopyPalette fills the copy that PaletteChanged then compares with.
 */
#include "image/pixel_formats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image/color_effects.h"
#include "support/bmp_fixtures.h"
#include "support/image_objects.h"
#include "support/test_support.h"

namespace {

// Grey level of the ramp at (x, y from the top): dark top-left, light bottom-right.
int Ramp(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The divisor is the largest value of x + y, so the last pixel gets exactly 255: at 640x480 it
  // is 1118, and (300, 400) gives 159. Width and height must add up to more than 2, or it would be
  // zero.
  return (x + y) * 255 / (width + height - 2);
}

// An 8-bit BMP of the ramp with a grey table.
std::vector<uint8_t> GreyRampBmp(int32_t width, int32_t height) {
  fixtures::BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitCount = 8;
  // The factor repeats the index in all three colour bytes, so entry 77 is grey 77 and a stored
  // index can be compared directly with a grey level.
  for (uint32_t i = 0; i < 256; ++i) s.table.push_back(i * 0x010101);
  const int32_t stride = image::RowStride(width, 8);
  s.pixels.assign(static_cast<size_t>(stride) * height, 0);
  // Memory row 0 is the bottom of the picture, so it takes the ramp's row height - 1.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      s.pixels[y * stride + x] = static_cast<uint8_t>(Ramp(x, height - 1 - y, width, height));
  return fixtures::MakeBmp(s);
}

// Red, green, blue of a picture's pixel (x, y from the top), through the table when there is one.
std::array<int, 3> RGBAt(const image::TPackedDIB& p, int x, int y) {
  const uint8_t* row = p.RowTable[y];
  auto entry = [&](uint32_t i) {
    const platform::RGBQUAD& q = p.Colors()[i];
    return std::array<int, 3>{q.rgbRed, q.rgbGreen, q.rgbBlue};
  };
  switch (p.BitCount) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5.
    case 1: return entry((row[x / 8] >> (7 - x % 8)) & 1);
    // An even x is the high half of its byte, an odd x the low half.
    case 4: return entry(x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
    case 8: return entry(row[x]);
    // Pixels are stored blue, green, red, hence the falling indexes.
    case 24: return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    default: return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
  }
}

// Peak signal-to-noise ratio in decibels, from the squared error averaged over the three channels.
// The size is taken from a, so b must be at least as large. Equal pictures give a zero error and
// so infinity, which still passes a lower bound.
double Psnr(const image::TPackedDIB& a, const image::TPackedDIB& b) {
  double sum = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      const auto p = RGBAt(a, x, y), q = RGBAt(b, x, y);
      for (int c = 0; c < 3; ++c) sum += (p[c] - q[c]) * (p[c] - q[c]);
    }
  const double mse = sum / (3.0 * a.Width * a.Height);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TEST(LoadFrame, FirstFrameFixesTheSizeLaterFramesAreStretched) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("big.bmp"), fixtures::AsString(GreyRampBmp(640, 480)));
  testing_support::WriteFile(dir.File("small.BMP"), fixtures::AsString(GreyRampBmp(320, 240)));
  testing_support::ImageObjects program;
  image::TDIBObject obj(program.Context());
  int32_t w = 0, h = 0;
  ASSERT_TRUE(obj.LoadFrame(dir.File("big.bmp"), 8, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_TRUE(obj.WorkBitmap.Empty());           // no conversion: the work surface was never drawn
  EXPECT_EQ(obj.Image.Colors()[77].rgbRed, 77);  // the file's own table
  EXPECT_EQ(obj.Image.RowTable[400][300], Ramp(300, 400, 640, 480));

  ASSERT_TRUE(obj.LoadFrame(dir.File("small.BMP"), 8, w, h));
  EXPECT_EQ(obj.Image.Width, 640);
  EXPECT_EQ(obj.Image.Height, 480);
  EXPECT_EQ(obj.Image.BitCount, 8);
  EXPECT_EQ(obj.Image.ColorsUsed, 256u);
  // The stretched ramp still rises from the top-left to the bottom-right corner.
  EXPECT_LT(RGBAt(obj.Image, 0, 0)[0] + 100, RGBAt(obj.Image, 600, 450)[0]);
  // (320, 240) in the stretched picture lies over (160, 120) of the small one, where the ramp is
  // 127; the margin of 3 leaves room for resampling.
  EXPECT_NEAR(RGBAt(obj.Image, 320, 240)[0], Ramp(160, 120, 320, 240), 3);

  // Same size, other depth: converted.
  ASSERT_TRUE(obj.LoadFrame(dir.File("big.bmp"), 24, w, h));
  EXPECT_EQ(obj.Image.BitCount, 24);
  const int v = Ramp(10, 20, 640, 480);
  EXPECT_EQ(RGBAt(obj.Image, 10, 20), (std::array<int, 3>{v, v, v}));

  // A failed load leaves the width from the earlier loads in place.
  EXPECT_FALSE(obj.LoadFrame(dir.File("nothing.gif"), 8, w, h));
  EXPECT_EQ(w, 640);
}

TEST(LoadFrame, TwoColourVideoPutsTheFirstColourOnDarkPixels) {
  testing_support::TempDir dir;
  fixtures::BmpSpec s;
  s.width = 4;
  s.height = 1;
  s.pixels = {10, 10, 10, 20, 20, 20, 240, 240, 240, 250, 250, 250};  // dark, dark, light, light
  testing_support::WriteFile(dir.File("two.bmp"), fixtures::AsString(fixtures::MakeBmp(s)));
  testing_support::ImageObjects program;
  image::TDIBObject obj(program.Context());
  obj.EffectOn = true;
  obj.EffectKind = image::ceCustomPalette;
  // RGBQUAD lists blue first, so the 255 in third place is red.
  obj.CustomPalette[0] = {0, 0, 255};  // red
  obj.CustomPalette[1] = {255, 0, 0};  // blue
  int32_t w = 0, h = 0;
  ASSERT_TRUE(obj.LoadFrame(dir.File("two.bmp"), 1, w, h));
  EXPECT_EQ(obj.Image.BitCount, 1);
  EXPECT_EQ(obj.Image.ColorsUsed, 2u);
  EXPECT_EQ(RGBAt(obj.Image, 0, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(RGBAt(obj.Image, 1, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(RGBAt(obj.Image, 2, 0), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(RGBAt(obj.Image, 3, 0), (std::array<int, 3>{0, 0, 255}));
}

TEST(LoadFrame, NoisyTestPictureKeepsItsQualityAtEightAndFourBits) {
  REQUIRE_JUDGE("ffmpeg");
  testing_support::TempDir dir;
  const std::string source = dir.File("x.bmp");
  ASSERT_EQ(testing_support::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "testsrc2=size=1280x720,noise=alls=20:allf=t", "-frames:v",
                                         "1", source}),
            0);
  image::TPackedDIB original;
  ASSERT_TRUE(original.LoadFromFile(source));
  ASSERT_EQ(original.BitCount, 24);
  // A floor of 32 dB allows a mean squared error of about 41, and 23 dB one of about 326, since 16
  // colours can follow the noise far less closely than 256.
  for (auto [bits, floor] : {std::pair{8, 32.0}, std::pair{4, 23.0}}) {
    // A new object for each depth makes this load a first frame, with nothing kept from the depth
    // before.
    testing_support::ImageObjects program;
    image::TDIBObject obj(program.Context());
    int32_t w = 0, h = 0;
    ASSERT_TRUE(obj.LoadFrame(source, bits, w, h));
    ASSERT_EQ(obj.Image.BitCount, bits);
    ASSERT_EQ(obj.Image.ColorsUsed, image::ColorCount(bits));
    const double psnr = Psnr(original, obj.Image);
    std::printf("PSNR at %d bits: %.2f dB\n", bits, psnr);
    RecordProperty("psnr_" + std::to_string(bits), std::to_string(psnr));
    EXPECT_GE(psnr, floor);
  }
}

TEST(Palettes, ChangedOnlyWhenTheTableDiffers) {
  image::TPackedDIB p;
  fixtures::BmpSpec s;
  s.bitCount = 4;
  s.table.assign(16, 0x102030);
  s.pixels = {0, 0, 0, 0};
  ASSERT_TRUE(p.LoadFromStream(fixtures::MakeBmp(s)));
  image::TSavedPalette saved{};
  // The marker 9 shows that copying and comparing leave the reserved byte alone.
  for (auto& e : saved) e.rgbReserved = 9;
  image::CopyPalette(p, saved);
  EXPECT_EQ(saved[15].rgbRed, 0x10);
  EXPECT_EQ(saved[16].rgbRed, 0);  // only the picture's 16 entries
  EXPECT_EQ(saved[0].rgbReserved, 9);

  EXPECT_FALSE(image::PaletteChanged(p, saved));
  EXPECT_EQ(p.Info->biClrUsed, 16u);
  // One step in one channel of the last used entry is enough to count as a change.
  p.Colors()[15].rgbBlue = 0x31;
  EXPECT_TRUE(image::PaletteChanged(p, saved));
  // PaletteChanged also brings the saved copy up to date, which is why asking again below gives
  // false.
  EXPECT_EQ(saved[15].rgbBlue, 0x31);
  EXPECT_EQ(saved[15].rgbReserved, 9);
  EXPECT_FALSE(image::PaletteChanged(p, saved));

  image::TPackedDIB trueColour;
  fixtures::BmpSpec t;
  t.pixels = {1, 2, 3, 0};
  ASSERT_TRUE(trueColour.LoadFromStream(fixtures::MakeBmp(t)));
  // Without a colour table there is nothing to compare, so the answer is false and not an error.
  EXPECT_FALSE(image::PaletteChanged(trueColour, saved));
  image::TPackedDIB empty;
  EXPECT_FALSE(image::PaletteChanged(empty, saved));
}

/*
 * Checks both directions between device-independent bitmaps and the 24-bit Bitmap surface. DrawDib
 * is fed hand-packed pictures from MakeDib, and its result is read through Pixel; ReadBitmapBits
 * starts from a picture made by Surface and is compared as raw bytes or through the colour table
 * it fills. The two sides count rows differently: DIB rows are stored bottom first, while Bitmap
 * rows count from the top.
 */
#include "platform/gdi/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using platform::Bitmap;
using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

namespace {

struct Dib {
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> colors;
  std::vector<uint8_t> bits;
  // The view holds a pointer to this object's header, so the Dib has to outlive it.
  platform::DibView View() const { return {&header, colors, bits}; }
};

// Gives a zeroed picture with an empty colour table, which callers fill for the indexed depths.
// The positive biHeight means bottom-up rows, and DibRowBytes includes the padding to four bytes:
// 2 pixels at 24 bits need 6 bytes and take 8.
Dib MakeDib(int width, int height, int bitCount) {
  Dib d;
  d.header.biSize = 40;
  d.header.biWidth = width;
  d.header.biHeight = height;
  d.header.biPlanes = 1;
  d.header.biBitCount = static_cast<uint16_t>(bitCount);
  d.bits.assign(platform::DibRowBytes(width, bitCount) * height, 0);
  return d;
}

// Returns blue, green, red, the order in which the surface stores its three bytes per pixel; y
// counts from the top.
std::array<uint8_t, 3> Pixel(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.Row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// A surface of given colours (blue, green, red), row by row from the top.
Bitmap Surface(int width, int height, const std::vector<std::array<uint8_t, 3>>& colors) {
  Bitmap b;
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::memcpy(b.Row(y) + 3 * x, colors[y * width + x].data(), 3);
  return b;
}

}  // namespace

TEST(GdiBitmap, DrawsEveryDepthAtItsOwnSizeExactly) {
  // RGBQUAD lists blue first, so {0, 0, 255, 0} is red.
  const RGBQUAD red{0, 0, 255, 0}, blue{255, 0, 0, 0};
  // 2 x 2: bottom stored row first; the top row is (red, blue), the bottom row (blue, red).
  Dib one = MakeDib(2, 2, 1);
  one.colors = {red, blue};
  // The leftmost pixel is the highest bit: 0x80 starts with bits 1 0, which is blue, red for the
  // bottom row, and 0x40 starts with 0 1, red, blue for the top.
  one.bits = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  Dib four = MakeDib(2, 2, 4);
  four.colors.assign(16, RGBQUAD{});
  four.colors[3] = red;
  four.colors[9] = blue;
  // The high half of each byte is the left pixel, so 0x93 is entry 9 (blue), then entry 3 (red).
  four.bits = {0x93, 0, 0, 0, 0x39, 0, 0, 0};
  Dib eight = MakeDib(2, 2, 8);
  eight.colors.assign(256, RGBQUAD{});
  eight.colors[200] = red;
  eight.colors[7] = blue;
  eight.bits = {7, 200, 0, 0, 200, 7, 0, 0};
  Dib two = MakeDib(2, 2, 2);
  two.colors = {RGBQUAD{}, red, RGBQUAD{}, blue};
  two.bits = {0xD0, 0, 0, 0, 0x70, 0, 0, 0};  // bottom 3 1, top 1 3
  Dib sixteen = MakeDib(2, 2, 16);            // 5-5-5: red 0x7C00, blue 0x001F
  // The 16-bit values are little-endian: 0x1F, 0x00 reads as 0x001F.
  sixteen.bits = {0x1F, 0x00, 0x00, 0x7C, 0x00, 0x7C, 0x1F, 0x00};
  Dib twentyFour = MakeDib(2, 2, 24);
  twentyFour.bits = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0};
  Dib thirtyTwo = MakeDib(2, 2, 32);
  // The fourth byte of each pixel is a nonzero 9, which must not affect the colour.
  thirtyTwo.bits = {255, 0, 0, 9, 0, 0, 255, 9, 0, 0, 255, 9, 255, 0, 0, 9};

  for (const Dib* d : {&one, &two, &four, &eight, &sixteen, &twentyFour, &thirtyTwo}) {
    SCOPED_TRACE(d->header.biBitCount);
    Bitmap b;
    // The target has the same size as the source, so no scaling can blend colours and exact
    // comparison is possible.
    ASSERT_TRUE(platform::DrawDib(b, d->View(), 2, 2));
    using P = std::array<uint8_t, 3>;
    EXPECT_EQ(Pixel(b, 0, 0), (P{0, 0, 255}));
    EXPECT_EQ(Pixel(b, 1, 0), (P{255, 0, 0}));
    EXPECT_EQ(Pixel(b, 0, 1), (P{255, 0, 0}));
    EXPECT_EQ(Pixel(b, 1, 1), (P{0, 0, 255}));
    EXPECT_EQ(b.Palette().size(), d->colors.size());  // the palette used is the DIB's table
  }
}

TEST(GdiBitmap, RefusesWhatItCannotDrawAndZeroFillsShortPixels) {
  Dib rle = MakeDib(2, 2, 8);
  rle.header.biCompression = platform::BI_RLE8;
  Dib two = MakeDib(2, 2, 3);
  Dib empty = MakeDib(0, 2, 24);
  Bitmap b;
  EXPECT_FALSE(platform::DrawDib(b, rle.View(), 2, 2));
  EXPECT_FALSE(platform::DrawDib(b, two.View(), 2, 2));
  EXPECT_FALSE(platform::DrawDib(b, empty.View(), 2, 2));
  EXPECT_FALSE(platform::DrawDib(b, platform::DibView{}, 2, 2));

  Dib shortBits = MakeDib(2, 2, 24);
  // A full picture takes 16 bytes. Of these four, three make the bottom left pixel and the fourth
  // is the blue of its right neighbour, whose green and red then read as 0.
  shortBits.bits.assign(4, 200);  // only the bottom row's first pixel and a bit
  ASSERT_TRUE(platform::DrawDib(b, shortBits.View(), 2, 2));
  EXPECT_EQ(Pixel(b, 0, 1), (std::array<uint8_t, 3>{200, 200, 200}));
  EXPECT_EQ(Pixel(b, 1, 1), (std::array<uint8_t, 3>{200, 0, 0}));
  EXPECT_EQ(Pixel(b, 0, 0), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(GdiBitmap, StretchesTheWholePictureWithoutKeepingTheAspect) {
  Dib d = MakeDib(2, 1, 24);
  d.bits = {0, 0, 0, 255, 255, 255, 0, 0};  // black, white
  for (auto [w, h] : {std::pair{8, 3}, std::pair{1, 1}, std::pair{301, 7}}) {
    SCOPED_TRACE(w);
    Bitmap b;
    ASSERT_TRUE(platform::DrawDib(b, d.View(), w, h));
    EXPECT_EQ(b.Width(), w);
    EXPECT_EQ(b.Height(), h);
    // At width 1 both source pixels fall into one target pixel, so there are no dark and bright
    // ends to compare. The bounds of 40 and 215 leave room for some blending at the edges.
    if (w > 1) {
      for (int y = 0; y < h; ++y) {
        EXPECT_LT(Pixel(b, 0, y)[1], 40);
        EXPECT_GT(Pixel(b, w - 1, y)[1], 215);
      }
    }
  }
  // A flat colour stays exactly that colour whichever way it is scaled.
  Dib flat = MakeDib(5, 3, 24);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Five pixels of 3 bytes make 15, padded to a row of 16.
      flat.bits[y * 16 + 3 * x] = 10;
      flat.bits[y * 16 + 3 * x + 1] = 128;
      flat.bits[y * 16 + 3 * x + 2] = 250;
    }
  }
  for (auto [w, h] : {std::pair{17, 9}, std::pair{2, 2}}) {
    Bitmap b;
    ASSERT_TRUE(platform::DrawDib(b, flat.View(), w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(Pixel(b, x, y), (std::array<uint8_t, 3>{10, 128, 250})) << x << "," << y;
  }
}

TEST(GdiBitmap, ReadsBackTrueAndHighColourLayouts) {
  const Bitmap b = Surface(2, 1, {{1, 2, 3}, {0xF8, 0x08, 0xFF}});
  // Eight bytes fit both layouts tested with it: 2 pixels at 24 bits are 6 bytes plus 2 of
  // padding, and at 32 bits exactly 8.
  std::vector<uint8_t> bits(8);
  ASSERT_TRUE(platform::ReadBitmapBits(b, 24, {}, bits));
  EXPECT_EQ(bits, (std::vector<uint8_t>{1, 2, 3, 0xF8, 0x08, 0xFF, 0, 0}));
  ASSERT_TRUE(platform::ReadBitmapBits(b, 32, {}, bits));
  EXPECT_EQ(bits, (std::vector<uint8_t>{1, 2, 3, 0, 0xF8, 0x08, 0xFF, 0}));
  std::vector<uint8_t> hi(4);
  ASSERT_TRUE(platform::ReadBitmapBits(b, 16, {}, hi));
  // (r >> 3) << 10 | (g >> 3) << 5 | b >> 3: 0x0000 and 0x7C3F.
  EXPECT_EQ(hi, (std::vector<uint8_t>{0x00, 0x00, 0x3F, 0x7C}));
  // Seven bytes are one short of the padded row, so the call must refuse even though the pixels
  // alone would fit.
  EXPECT_FALSE(platform::ReadBitmapBits(b, 24, {}, std::span<uint8_t>(bits).first(7)));
  EXPECT_FALSE(platform::ReadBitmapBits(b, 12, {}, bits));
}

TEST(GdiBitmap, MonochromeIsBlackAndWhiteWithDiffusion) {
  // Dark pixels map to entry 0 (black), bright ones to entry 1 (white); mid grey dithers.
  const int w = 64, h = 16;
  std::vector<std::array<uint8_t, 3>> colors(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      colors[y * w + x] = x < 8    ? std::array<uint8_t, 3>{0, 0, 0}
                          : x < 16 ? std::array<uint8_t, 3>{255, 255, 255}
                                   : std::array<uint8_t, 3>{128, 128, 128};
  const Bitmap b = Surface(w, h, colors);
  std::array<RGBQUAD, 2> table{};
  std::vector<uint8_t> bits(platform::DibRowBytes(w, 1) * h);
  ASSERT_TRUE(platform::ReadBitmapBits(b, 1, table, bits));
  EXPECT_EQ(table[0].rgbRed + table[0].rgbGreen + table[0].rgbBlue, 0);
  EXPECT_EQ(table[1].rgbRed + table[1].rgbGreen + table[1].rgbBlue, 3 * 255);
  int ones = 0;
  for (int y = 0; y < h; ++y) {
    // A row of 64 one-bit pixels is 8 bytes: byte 0 holds the black pixels, byte 1 the white ones
    // and bytes 2 to 7 the 48 grey ones. All rows have the same layout, so their stored order does
    // not matter here.
    const uint8_t* row = bits.data() + y * 8;
    EXPECT_EQ(row[0], 0x00);
    EXPECT_EQ(row[1], 0xFF);
    for (int i = 2; i < 8; ++i) ones += __builtin_popcount(row[i]);
  }
  // There are 48 * 16 = 768 grey pixels. Level 128 is about half of 255, so about half should turn
  // white; the checks accept 308 to 459 without fixing the exact dither pattern.
  const int grey = 48 * h;
  EXPECT_GT(ones, grey * 4 / 10);
  EXPECT_LT(ones, grey * 6 / 10);
}

TEST(GdiBitmap, PaletteDepthsKeepFewColoursExactlyWithFullTables) {
  std::vector<std::array<uint8_t, 3>> colors;
  const std::array<std::array<uint8_t, 3>, 5> set = {
      {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {30, 200, 90}, {250, 10, 120}}};
  const int w = 37, h = 11;
  // Runs of five pixels cycle through the five colours, and i / 41 shifts the cycle as it goes.
  // Five colours fit in a table of 16 as well as one of 256, so no colour needs approximating.
  for (int i = 0; i < w * h; ++i) colors.push_back(set[(i / 5 + i / 41) % set.size()]);
  const Bitmap b = Surface(w, h, colors);
  for (int bitCount : {4, 8}) {
    SCOPED_TRACE(bitCount);
    // Prefilled with ones, so an entry the call leaves alone keeps rgbReserved at 1 and fails the
    // last check.
    std::vector<RGBQUAD> table(1u << bitCount, RGBQUAD{1, 1, 1, 1});
    std::vector<uint8_t> bits(platform::DibRowBytes(w, bitCount) * h);
    ASSERT_TRUE(platform::ReadBitmapBits(b, bitCount, table, bits));
    for (int y = 0; y < h; ++y) {
      // Turns a row counted from the top into its stored place: y = 0 is stored row 10 of 0 to 10.
      const uint8_t* row = bits.data() + (h - 1 - y) * platform::DibRowBytes(w, bitCount);
      for (int x = 0; x < w; ++x) {
        // At 4 bits two pixels share a byte, the even x in the high half: x = 3 is the low half of
        // byte 1.
        const int index = bitCount == 8 ? row[x] : (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
        const RGBQUAD& q = table[index];
        ASSERT_EQ((std::array<uint8_t, 3>{q.rgbBlue, q.rgbGreen, q.rgbRed}), colors[y * w + x])
            << x << "," << y;
      }
    }
    for (const RGBQUAD& q : table) EXPECT_EQ(q.rgbReserved, 0);  // every entry was written
  }
}

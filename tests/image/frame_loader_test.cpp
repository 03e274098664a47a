/*
 * Loads one small computed picture from several kinds of file and checks which pixel source the
 * loader reports and what packed bitmap comes out. Pixel gives the colours, Rows lays them out as
 * a block, and Bmp and Targa turn them into file bytes that each test writes to its own temporary
 * folder. The 24-bit bottom-up block from Rows is also the expected result, so input and reference
 * cannot drift apart. Later tests cover missing files, JPEG settings and the handing over of pixel
 * blocks.
 */
#include "image/frame_loader.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/files.h"
#include "support/bmp_fixtures.h"
#include "support/test_support.h"

using fixtures::BmpSpec;
using image::TPixelSource;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr int kW = 5, kH = 3;  // rows of 15 bytes padded to 16

// Blue, green, red of the pixel at x, y counted from the top.
std::array<uint8_t, 3> Pixel(int x, int y) {
  // Position shows in the values, so a flipped or shifted picture fails the comparison: x = 4, y =
  // 2 gives 42, 186, 11.
  return {static_cast<uint8_t>(10 * x + y), static_cast<uint8_t>(200 - 7 * y),
          static_cast<uint8_t>(x * y + 3)};
}

// The picture as a bottom-up pixel block of bits 24 or 32, top-down when asked.
std::vector<uint8_t> Rows(int bits, bool topDown) {
  // For 24 bits the stride is 16 and the block 48 bytes. Padding bytes, and the fourth byte of a
  // 32-bit pixel, stay 0 from the fill.
  const size_t stride = image::RowStride(kW, static_cast<uint32_t>(bits));
  std::vector<uint8_t> out(stride * kH, 0);
  for (int y = 0; y < kH; ++y) {
    // Bottom-up, the top line y = 0 lands in the last stored row, at offset 32 of the 24-bit
    // block.
    uint8_t* row = out.data() + stride * static_cast<size_t>(topDown ? y : kH - 1 - y);
    for (int x = 0; x < kW; ++x) {
      const auto p = Pixel(x, y);
      std::copy(p.begin(), p.end(), row + x * (bits / 8));
    }
  }
  return out;
}

// Builds a BMP file of the picture. gap goes into the spec beside the pixels, cut drops bytes from
// the end of the pixels and tail adds 0xAB bytes there. Callers use cut or tail, not both, since
// the two are netted into a single resize.
std::string Bmp(int bits, bool topDown, std::vector<uint8_t> gap = {}, size_t cut = 0,
                size_t tail = 0) {
  BmpSpec s;
  s.width = kW;
  // A negative height is how a BMP marks its rows as top-down, so it must agree with the row order
  // passed to Rows.
  s.height = topDown ? -kH : kH;
  s.bitCount = static_cast<uint16_t>(bits);
  s.gap = std::move(gap);
  s.pixels = Rows(bits, topDown);
  s.pixels.resize(s.pixels.size() - cut + tail, 0xAB);
  return fixtures::AsString(fixtures::MakeBmp(s));
}

// The same picture as an uncompressed 24-bit Targa, bottom row first.
std::string Targa() {
  // The 18-byte header has no ID field or colour map, so pixels follow at once. Sizes are 16-bit
  // little-endian and fit in their low bytes. Byte 17 stays 0, which puts the origin at the bottom
  // left.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = kW;
  t[14] = kH;
  t[16] = 24;
  // Targa rows have no padding: 15 bytes each, 63 for the whole file. The loader has to add the
  // sixteenth byte to match the expected block.
  for (int y = kH - 1; y >= 0; --y)
    for (int x = 0; x < kW; ++x)
      for (uint8_t b : Pixel(x, y)) t += static_cast<char>(b);
  return t;
}

// Copies all BitsSize bytes, so padding is compared as well as pixels.
std::vector<uint8_t> BitsOf(const image::TPackedDIB& p) {
  return {p.Bits, p.Bits + p.BitsSize};
}

}  // namespace

TEST(FrameLoader, OnlyAFileThatAlreadyHoldsTheFrameKeepsItsRowsAndEveryFormGivesTheSameFrame) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    TPixelSource source;
  } cases[] = {
      {"bottom-up.bmp", Bmp(24, false), TPixelSource::FileRows},
      {"gap-and-tail.bmp", Bmp(24, false, {1, 2, 3, 4, 5, 6}, 0, 9), TPixelSource::FileRows},
      {"top-down.bmp", Bmp(24, true), TPixelSource::Decoded},
      {"picture.tga", Targa(), TPixelSource::Decoded},
      {"thirty-two.bmp", Bmp(32, false), TPixelSource::Converted},
  };
  const std::vector<uint8_t> expected = Rows(24, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.bytes);
    image::TPackedDIB picture;
    platform::Bitmap surface;
    // The wanted size equals the picture's, so only the file's layout decides the source.
    int32_t w = kW, h = kH;
    EXPECT_EQ(image::LoadFramePicture(dir.File(c.name), {}, 24, w, h, surface, picture), c.source);
    EXPECT_EQ(picture.BitCount, 24);
    EXPECT_EQ(picture.Info->biSizeImage, expected.size());
    EXPECT_EQ(BitsOf(picture), expected);
  }

  // A short file is completed with zeros: decoded, never the file's rows.
  WriteFile(dir.File("short.bmp"), Bmp(24, false, {}, 20));
  // This picture and surface are reused by all the checks below, so each load also has to replace
  // what the one before left.
  image::TPackedDIB picture;
  platform::Bitmap surface;
  int32_t w = kW, h = kH;
  EXPECT_EQ(image::LoadFramePicture(dir.File("short.bmp"), {}, 24, w, h, surface, picture),
            TPixelSource::Decoded);
  std::vector<uint8_t> cut = expected;
  // Rows are stored bottom first, so the last 20 bytes are the whole top row (16) and the final
  // pixel of the middle row with its padding byte (4).
  std::fill(cut.end() - 20, cut.end(), 0);
  EXPECT_EQ(BitsOf(picture), cut);

  // Another size or bit count goes through the surface; 0 x 0 takes the picture's size.
  for (auto [bits, fw, fh] : {std::tuple{24, 10, 6}, std::tuple{8, kW, kH}}) {
    w = fw, h = fh;
    EXPECT_EQ(image::LoadFramePicture(dir.File("bottom-up.bmp"), {}, bits, w, h, surface, picture),
              TPixelSource::Converted);
    EXPECT_EQ(picture.Width, fw);
    EXPECT_EQ(picture.BitCount, bits);
  }
  // w and h are passed as variables because the loader writes the size back into them.
  w = h = 0;
  EXPECT_EQ(image::LoadFramePicture(dir.File("bottom-up.bmp"), {}, 24, w, h, surface, picture),
            TPixelSource::FileRows);
  EXPECT_EQ(std::pair(w, h), std::pair(kW, kH));

  // An extension that is not loaded gives None and leaves the earlier picture in place.
  EXPECT_EQ(image::LoadFramePicture(dir.File("bottom-up.gif"), {}, 24, w, h, surface, picture),
            TPixelSource::None);
  EXPECT_EQ(picture.Width, kW);  // kept
  // A missing file is reported in two ways: the BMP path throws, while the JPEG path returns None.
  EXPECT_THROW(image::LoadPictureFile(dir.File("missing.bmp"), {}, picture), platform::FileError);
  EXPECT_EQ(image::LoadPictureFile(dir.File("missing.jpg"), {}, picture), TPixelSource::None);
}

TEST(FrameLoader, JpegFilesAreDecodedWithTheRecordHandedIn) {
  TempDir dir;
  std::vector<uint8_t> jpeg;
  const std::string bmp = Bmp(24, false);
  ASSERT_TRUE(image::EncodeJPEGStream(std::vector<uint8_t>(bmp.begin(), bmp.end()), jpeg, {}));
  // The upper-case extension must be recognised as JPEG too.
  WriteFile(dir.File("a.JPG"), fixtures::AsString(jpeg));

  // The record handed in decides: colour-mapped or true colour.
  for (bool quantize : {true, false}) {
    SCOPED_TRACE(quantize);
    image::TJPEGDecodeSettings settings;
    settings.Quantize = quantize;
    image::TPackedDIB picture;
    EXPECT_EQ(image::LoadPictureFile(dir.File("a.JPG"), settings, picture), TPixelSource::Decoded);
    // Quantizing gives 8-bit pixels with a colour table; without it the colour JPEG stays at 24
    // bits.
    EXPECT_EQ(picture.BitCount, quantize ? 8 : 24);
    EXPECT_EQ(picture.Width, kW);
  }
}

TEST(FrameLoader, ASpareBlockOfTheRightSizeTakesThePixels) {
  TempDir dir;
  WriteFile(dir.File("a.bmp"), Bmp(24, false));
  WriteFile(dir.File("top.bmp"), Bmp(24, true));
  WriteFile(dir.File("short.bmp"), Bmp(24, false, {}, 4));
  WriteFile(dir.File("a.tga"), Targa());
  std::vector<uint8_t> jpeg;
  const std::string bmp = Bmp(24, false);
  ASSERT_TRUE(image::EncodeJPEGStream(std::vector<uint8_t>(bmp.begin(), bmp.end()), jpeg, {}));
  WriteFile(dir.File("a.jpg"), fixtures::AsString(jpeg));
  image::TJPEGDecodeSettings trueColour;
  trueColour.Quantize = false;

  // 48 bytes, the size a spare block must have to be taken.
  const size_t bytes = Rows(24, false).size();
  struct Case {
    const char* name;
    size_t spareBytes;
    bool used;
  } cases[] = {{"a.bmp", bytes, true}, {"top.bmp", bytes, true},     {"a.tga", bytes, true},
               {"a.jpg", bytes, true}, {"a.bmp", bytes + 16, false}, {"short.bmp", bytes, false}};
  for (const Case& c : cases) {
    const std::string name = c.name;
    SCOPED_TRACE(name + " " + std::to_string(c.spareBytes));
    // A block of 64 bytes is too large by one row and must be passed over, as must one of the
    // right size when the file is short.
    image::TSpareBlock spare{image::AllocateBlock(c.spareBytes), c.spareBytes};
    // The address is noted before the move, since spare no longer owns the block afterwards.
    const uint8_t* block = spare.block.get();
    image::TPackedDIB picture;
    EXPECT_NE(image::LoadPictureFile(dir.File(name), trueColour, picture, std::move(spare)),
              TPixelSource::None);
    EXPECT_EQ(picture.Bits == block, c.used);
    std::vector<uint8_t> expected = Rows(24, false);
    // Four missing bytes are the last pixel of the top row and its padding byte.
    if (name == "short.bmp") std::fill(expected.end() - 4, expected.end(), 0);
    if (name != "a.jpg") {  // lossy
      EXPECT_EQ(BitsOf(picture), expected);
    }

    // A picture done with hands its block on and is empty.
    const uint8_t* bits = picture.Bits;
    image::TSpareBlock back = picture.ReleaseBits();
    EXPECT_EQ(back.block.get(), bits);
    // The size handed back is that of the picture's own block, so it is 48 even in the case that
    // offered 64.
    EXPECT_EQ(back.bytes, bytes);
    EXPECT_TRUE(picture.Empty());
  }
}

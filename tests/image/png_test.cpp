// PNG files of every kind, made by ImageMagick and Pillow, loaded and compared pixel for pixel
// with ImageMagick's decode; damaged files and pictures beyond limits refused.
#include "image/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "image/frame_loader.h"
#include "image/packed_dib.h"
#include "support/png_kinds.h"
#include "support/test_support.h"

using testing_support::MagickPixels;
using testing_support::PngKind;
using testing_support::PngKinds;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Bytes = std::vector<uint8_t>;

// The picture's colours, top row first, in the order of map ("rgb", or "rgba" for 32 bits).
Bytes Samples(const image::TPackedDIB& p, bool alpha = false) {
  Bytes out;
  const platform::RGBQUAD* table = p.Colors();
  for (int y = 0; y < p.Height; ++y) {
    const uint8_t* row = p.Bits + size_t(p.Height - 1 - y) * p.Stride;
    for (int x = 0; x < p.Width; ++x) {
      uint8_t b = 0, g = 0, r = 0, a = 0;
      if (p.BitCount <= 8) {
        const int perByte = 8 / p.BitCount;
        const int shift = 8 - p.BitCount * (x % perByte + 1);
        const unsigned index = (row[x / perByte] >> shift) & ((1u << p.BitCount) - 1);
        EXPECT_LT(index, p.ColorsUsed);
        b = table[index].rgbBlue, g = table[index].rgbGreen, r = table[index].rgbRed;
      } else {
        const uint8_t* px = row + x * (p.BitCount / 8);
        b = px[0], g = px[1], r = px[2], a = p.BitCount == 32 ? px[3] : 0;
      }
      out.insert(out.end(), {r, g, b});
      if (alpha) out.push_back(a);
    }
  }
  return out;
}

// The mean of one channel of 8-bit RGB samples.
double Mean(const Bytes& rgb, int channel) {
  double sum = 0;
  for (size_t i = channel; i < rgb.size(); i += 3) sum += rgb[i];
  return sum / double(rgb.size() / 3);
}

Bytes Load(const std::string& path, image::TPNGLayout layout, image::TPackedDIB& picture) {
  Bytes bmp;
  const std::string file = ReadFile(path);
  if (!image::PNGToBMP({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, bmp, {},
                       layout))
    return {};
  return picture.LoadFromStream(bmp) ? bmp : Bytes{};
}

class PngKinds_ : public testing::Test {
 protected:
  TempDir dir;
};

}  // namespace

// Every kind, through the loader the program uses (by its name), as stored and in the layout the
// JPEG encoder takes: the bit count the table gives, the colours and, in 32 bits, the alpha of
// ImageMagick's decode.
TEST_F(PngKinds_, EveryKindLoadsWithImageMagicksPixels) {
  if (!testing_support::MakePngKinds(dir.Path())) return;
  for (const PngKind& kind : PngKinds()) {
    SCOPED_TRACE(kind.name);
    const std::string path = dir.File(kind.name);
    const Bytes rgb = MagickPixels(path);
    ASSERT_EQ(rgb.size(), 3u * testing_support::kPngKindWidth * testing_support::kPngKindHeight);

    image::TPackedDIB picture;
    ASSERT_EQ(image::LoadPictureFile(path, {}, picture), image::TPixelSource::Decoded);
    EXPECT_EQ(picture.Width, testing_support::kPngKindWidth);
    EXPECT_EQ(picture.Height, testing_support::kPngKindHeight);
    EXPECT_EQ(picture.BitCount, kind.loadedBits);
    EXPECT_EQ(picture.ColorsUsed, image::ColorCount(kind.loadedBits));
    EXPECT_EQ(Samples(picture), rgb);
    if (kind.loadedBits == 32) {
      EXPECT_EQ(Samples(picture, true), MagickPixels(path, "rgba"));
    }

    image::TPackedDIB encodable;
    ASSERT_FALSE(Load(path, image::TPNGLayout::Encodable, encodable).empty());
    EXPECT_EQ(encodable.BitCount, kind.loadedBits <= 8 ? 8 : 24);
    EXPECT_EQ(Samples(encodable), rgb);

    // Converted as "Save All" converts it: to a bitmap with the same pixels, to a JPEG file
    // (whatever the PNG's layout) that ImageMagick decodes to the same size and mean colour (the
    // pattern's fine colour detail does not survive the encoder's chroma subsampling).
    const std::string file = ReadFile(path);
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    Bytes converted;
    ASSERT_TRUE(image::LoadConversion(path, data, dir.File("out.BMP"), {}, converted));
    image::TPackedDIB bitmap;
    ASSERT_TRUE(bitmap.LoadFromStream(converted));
    EXPECT_EQ(Samples(bitmap), rgb);
    ASSERT_TRUE(image::LoadConversion(path, data, dir.File("out.jpg"), {}, converted));
    WriteFile(dir.File("out.jpg"), std::string(converted.begin(), converted.end()));
    const Bytes jpeg = MagickPixels(dir.File("out.jpg"));
    ASSERT_EQ(jpeg.size(), rgb.size());
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Mean(jpeg, c), Mean(rgb, c), 3) << "channel " << c;
  }
  // The extension in any case.
  std::filesystem::copy_file(dir.File("rgb8.png"), dir.File("UPPER.PNG"));
  image::TPackedDIB upper;
  EXPECT_EQ(image::LoadPictureFile(dir.File("UPPER.PNG"), {}, upper), image::TPixelSource::Decoded);
  EXPECT_EQ(upper.BitCount, 24);
}

namespace {

// A chunk of the given type and data with its length and CRC.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string c;
  for (int s = 24; s >= 0; s -= 8) c += static_cast<char>(data.size() >> s);
  c += type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), uInt(c.size() - 4));
  for (int s = 24; s >= 0; s -= 8) c += static_cast<char>(crc >> s);
  return c;
}

std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// An 8-bit RGB file of width x height whose rows are all zero (filter byte 0), compressed with
// zlib, with a gAMA chunk before the data.
std::string RgbFile(uint32_t width, uint32_t height, size_t rowsStored = SIZE_MAX) {
  const std::string ihdr = Be32(width) + Be32(height) + std::string("\x08\x02\0\0\0", 5);
  std::string raw(std::min<size_t>(rowsStored, height) * (1 + 3 * size_t{width}), '\0');
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("gAMA", Be32(45455)) +
         Chunk("IDAT", packed) + Chunk("IEND", "");
}

bool Converts(const std::string& file, const image::TSizeLimits& limits = {}) {
  Bytes bmp = {1, 2, 3};
  const bool ok =
      image::PNGToBMP({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, bmp, limits);
  EXPECT_EQ(ok, !bmp.empty());  // nothing is left behind on failure
  return ok;
}

}  // namespace

TEST(PngDamage, DamagedFilesAndPicturesBeyondLimitsAreRefused) {
  const std::string good = RgbFile(5, 3);
  ASSERT_TRUE(Converts(good));
  const size_t gama = good.find("gAMA"), idat = good.find("IDAT"), iend = good.find("IEND");
  // Cut anywhere: in the header, in the data, right before the end chunk, inside it.
  for (size_t length : {size_t{0}, size_t{7}, size_t{20}, idat + 6, iend - 4, iend + 2})
    EXPECT_FALSE(Converts(good.substr(0, length))) << "cut at " << length;
  // A wrong CRC fails, of the data and of a chunk the loader otherwise skips.
  for (size_t at : {idat + 5, gama + 5}) {
    std::string bad = good;
    bad[at] ^= 0x40;
    EXPECT_FALSE(Converts(bad)) << "flipped at " << at;
  }
  std::string signature = good;
  signature[1] = 'Q';
  EXPECT_FALSE(Converts(signature));
  // Rows missing from the compressed data.
  EXPECT_FALSE(Converts(RgbFile(5, 3, 2)));
  // Beyond the loader's limits: refused from the header, before the pixels are made.
  EXPECT_FALSE(Converts(RgbFile(40000, 1, 0)));
  EXPECT_FALSE(Converts(RgbFile(30000, 30000, 0)));  // 2.7 GB of pixels
  EXPECT_FALSE(Converts(good, {4, 1u << 20}));
  EXPECT_FALSE(Converts(good, {100, 3 * 16 - 1}));
  EXPECT_TRUE(Converts(good, {5, 3 * 16}));
}

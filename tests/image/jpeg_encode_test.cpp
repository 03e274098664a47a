/*
 * Checks the JPEG encoder by its pixels, by its bytes and by what it refuses. Lossy output is
 * judged by decoding both its JPEG and cjpeg's with djpeg, so the two are compared after the same
 * decoding. Where two bitmaps hold the same picture in different layouts, their JPEGs must be
 * equal byte for byte and no outside program is needed. Helpers build the unusual layouts: OS/2
 * headers, run-length data, stored rows in either order and colour tables. The last tests cover
 * refused bitmaps and the file form.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "image/jpeg.h"
#include "image/jpeg_test_support.h"
#include "support/bmp_fixtures.h"
#include "support/test_support.h"

using image::EncodeJPEGFile;
using image::EncodeJPEGStream;
using image::TJPEGEncodeSettings;
using testing_support::BmpView;
using testing_support::MakeBmp;
using testing_support::ParseBmp;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::ToBytes;
using testing_support::ToString;
using testing_support::WriteFile;

namespace {

using Bytes = std::vector<uint8_t>;

// djpeg's reading of a JPEG: the pixels an encoder's output stands for.
BmpView DecodeWithDjpeg(const TempDir& dir, const Bytes& jpeg) {
  // The fixed file names are overwritten by the next call, so the picture is parsed into memory
  // before returning.
  WriteFile(dir.File("judge.jpg"), ToString(jpeg));
  EXPECT_EQ(RunProgram({"djpeg", "-bmp", "-outfile", dir.File("judge.bmp"), dir.File("judge.jpg")}),
            0);
  BmpView v = ParseBmp(ReadFile(dir.File("judge.bmp")));
  EXPECT_TRUE(v.ok);
  return v;
}

// Encodes the bitmap with cjpeg as the reference. A failed run is only recorded, since ASSERT_EQ
// cannot be used in a function that returns a value.
Bytes Cjpeg(const TempDir& dir, const Bytes& bmp, std::vector<std::string> args) {
  WriteFile(dir.File("in.bmp"), ToString(bmp));
  args.insert(args.begin(), "cjpeg");
  args.insert(args.end(), {"-outfile", dir.File("cjpeg.jpg"), dir.File("in.bmp")});
  EXPECT_EQ(RunProgram(args), 0);
  return ToBytes(ReadFile(dir.File("cjpeg.jpg")));
}

// The start-of-frame marker code (0xC0 baseline, 0xC1 extended: quantizer values past 255,
// 0xC2 progressive) and the number of components.
std::pair<int, int> FrameKind(const Bytes& jpeg) {
  // From the marker, two bytes each for code and length, one for precision and two each for height
  // and width put the component count at i + 9. The loop bound keeps that byte inside the data.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2)
      return {jpeg[i + 1], jpeg[i + 9]};
  // No frame marker found; this pair equals none of the expected ones.
  return {0, 0};
}

// An OS/2 bitmap: 12-byte header with 16-bit sizes, 3-byte map entries.
Bytes MakeCoreBmp(int width, int height, int bitCount) {
  const Bytes modern = MakeBmp(width, height, bitCount);
  // map is the size of the 3-byte table and pixels the offset of the rows in the modern file: 54,
  // or 1078 with its 4-byte table.
  const size_t map = bitCount == 8 ? 256 * 3 : 0, pixels = 54 + (bitCount == 8 ? 1024 : 0);
  Bytes f(26 + map + modern.size() - pixels, 0);
  f[0] = 'B', f[1] = 'M';
  // Pixel offset, low byte first. With a map it is 26 + 768 = 794, stored as 0x1A, 0x03.
  f[10] = static_cast<uint8_t>(26 + map), f[11] = static_cast<uint8_t>((26 + map) >> 8);
  f[14] = 12;
  // Only the low bytes of the 16-bit sizes are written, so width and height must stay below 256.
  f[18] = static_cast<uint8_t>(width), f[20] = static_cast<uint8_t>(height);
  f[22] = 1, f[24] = static_cast<uint8_t>(bitCount);
  // Copies blue, green and red of each entry and drops the fourth byte, which the old format
  // lacks.
  for (size_t i = 0; i < map / 3; ++i)
    std::copy_n(modern.begin() + 54 + 4 * i, 3, f.begin() + 26 + 3 * i);
  // Rows are padded alike in both formats, so they are copied unchanged.
  std::copy(modern.begin() + static_cast<long>(pixels), modern.end(),
            f.begin() + 26 + static_cast<long>(map));
  return f;
}

}  // namespace

TEST(JPEGEncode, DecodesToTheSamePixelsAsCjpeg) {
  REQUIRE_JUDGE("cjpeg", "djpeg");
  TempDir dir;
  // cjpegArgs must describe the same encoding as the settings after change. frame is the expected
  // marker code and component count, which the pixel comparison alone would not show.
  struct Case {
    const char* name;
    Bytes bmp;
    std::function<void(TJPEGEncodeSettings&)> change;
    std::vector<std::string> cjpegArgs;
    std::pair<int, int> frame;
  };
  const std::vector<std::string> defaults = {"-quality", "100", "-optimize", "-dct", "fast"};
  const Bytes colour = MakeBmp(67, 45, 24);
  // Mapped bitmaps still give three components; only GrayScale gives one. Quality 1 scales the
  // standard tables by 50, so an entry of 16 becomes 800. Without BaseLine such values are kept,
  // and the frame is then 0xC1 instead of 0xC0.
  const Case cases[] = {
      {"defaults", colour, [](auto&) {}, defaults, {0xC0, 3}},
      {"defaults, 8-bit map with colours used 0",
       MakeBmp(50, 21, 8),
       [](auto&) {},
       defaults,
       {0xC0, 3}},
      {"defaults, OS/2 header", MakeCoreBmp(30, 17, 24), [](auto&) {}, defaults, {0xC0, 3}},
      {"defaults, OS/2 header with map", MakeCoreBmp(30, 17, 8), [](auto&) {}, defaults, {0xC0, 3}},
      {"progressive",
       colour,
       [](auto& s) { s.Progressive = true; },
       {"-quality", "100", "-optimize", "-dct", "fast", "-progressive"},
       {0xC2, 3}},
      {"grey",
       colour,
       [](auto& s) { s.GrayScale = true; },
       {"-quality", "100", "-optimize", "-dct", "fast", "-grayscale"},
       {0xC0, 1}},
      {"baseline at quality 40, slow DCT, no optimising",
       colour,
       [](auto& s) {
         s.Quality = 40;
         s.BaseLine = true;
         // Optimize is on by default, so it is cleared here to match the missing -optimize.
         s.Optimize = false;
         s.DCTSlow = true;
         s.DCTFast = false;
       },
       {"-quality", "40", "-baseline", "-dct", "int"},
       {0xC0, 3}},
      {"DCT flags ignored without SelectIDCT",
       colour,
       [](auto& s) {
         // DCTFast is still set but no longer counts, and the library's default, the slow integer
         // DCT, is used.
         s.SelectIDCT = false;
         s.Quality = 75;
       },
       {"-quality", "75", "-optimize", "-dct", "int"},
       {0xC0, 3}},
      {"float DCT wins over fast",
       colour,
       [](auto& s) {
         // DCTFast is left on, so both flags are set and the float one must win.
         s.DCTFloat = true;
         s.Quality = 60;
       },
       {"-quality", "60", "-optimize", "-dct", "float"},
       {0xC0, 3}},
      {"smoothing",
       colour,
       [](auto& s) {
         s.Smooth = true;
         s.SmoothFactor = 35;
       },
       {"-quality", "100", "-optimize", "-dct", "fast", "-smooth", "35"},
       {0xC0, 3}},
      {"smoothing factor above 100 taken as 100",
       colour,
       [](auto& s) {
         s.Smooth = true;
         // Far above the range, to show that the factor is limited to 100 and not cut down to its
         // low bits.
         s.SmoothFactor = 1 << 30;
       },
       {"-quality", "100", "-optimize", "-dct", "fast", "-smooth", "100"},
       {0xC0, 3}},
      {"smoothing factor unused without Smooth",
       colour,
       [](auto& s) { s.SmoothFactor = 90; },
       defaults,
       {0xC0, 3}},
      {"quality 0 is raised to 1",
       colour,
       [](auto& s) { s.Quality = 0; },
       {"-quality", "1", "-optimize", "-dct", "fast"},
       {0xC1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGEncodeSettings settings;
    c.change(settings);
    // Old contents must be replaced: with the two bytes 9, 9 still in front, djpeg would not
    // accept the file.
    Bytes jpeg = {9, 9};
    ASSERT_TRUE(EncodeJPEGStream(c.bmp, jpeg, settings));
    EXPECT_EQ(FrameKind(jpeg), c.frame);
    const BmpView ours = DecodeWithDjpeg(dir, jpeg);
    // cjpeg gets the same bitmap bytes as our encoder, so any difference comes from the encoding.
    const BmpView judge = DecodeWithDjpeg(dir, Cjpeg(dir, c.bmp, c.cjpegArgs));
    EXPECT_EQ(ours.info.biWidth, judge.info.biWidth);
    EXPECT_EQ(ours.info.biHeight, judge.info.biHeight);
    EXPECT_EQ(ours.info.biBitCount, judge.info.biBitCount);
    EXPECT_TRUE(ours.rows == judge.rows);
  }
}

TEST(JPEGEncode, TopDownBitmapsAndResolution) {
  const TJPEGEncodeSettings settings;
  Bytes bottomUp, topDown;
  ASSERT_TRUE(EncodeJPEGStream(MakeBmp(20, 9, 24), bottomUp, settings));
  ASSERT_TRUE(EncodeJPEGStream(MakeBmp(20, 9, 24, true), topDown, settings));
  // Equal pixels and settings must give equal bytes, so the row order of the source leaves no
  // trace.
  EXPECT_EQ(bottomUp, topDown);

  // 2835 pixels per metre are 28 dots per centimetre in the JFIF header.
  Bytes jpeg;
  ASSERT_TRUE(EncodeJPEGStream(MakeBmp(8, 8, 24, false, 2835), jpeg, settings));
  ASSERT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 10), "JFIF");
  // Unit 2 is dots per centimetre. 2835 / 100 = 28.35 loses its fraction, since the JFIF fields
  // hold whole numbers.
  EXPECT_EQ(jpeg[13], 2);
  EXPECT_EQ(jpeg[14] << 8 | jpeg[15], 28);
  EXPECT_EQ(jpeg[16] << 8 | jpeg[17], 28);
}

// A picture of w x h pixels as stored rows (bottom row first unless topDown), padded to whole
// words: 24-bit colours, or 8-bit indexes below `colours`.
Bytes StoredRows(int w, int h, int bits, bool topDown, int colours = 256) {
  // Rounds up to 32-bit words: 23 pixels of 24 bits are 69 bytes and take 72, while 23 of 8 bits
  // take 24.
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  Bytes rows(stride * h, 0);
  for (int y = 0; y < h; ++y) {  // y counts from the top
    uint8_t* row = rows.data() + (topDown ? y : h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      if (bits == 8) {
        // The remainder keeps each index inside a table of that many colours. For x = 22, y = 10
        // the sum is 184, which 40 colours turn into 24.
        row[x] = static_cast<uint8_t>((x * 7 + y * 3) % colours);
      } else {
        row[3 * x] = static_cast<uint8_t>(x * 255 / w);
        row[3 * x + 1] = static_cast<uint8_t>(y * 255 / h);
        row[3 * x + 2] = static_cast<uint8_t>((x * y) ^ 0x5A);
      }
    }
  }
  return rows;
}

std::vector<uint32_t> Colours(int n) {
  std::vector<uint32_t> table;
  // An entry depends only on its index, so Colours(40) equals the first 40 entries of
  // Colours(256). The comparison of the short table with the full one rests on this. Entry 1 is
  // 0x351BDC.
  for (int i = 0; i < n; ++i) table.push_back(static_cast<uint32_t>(i * 0x0A1B2C ^ 0x3F00F0));
  return table;
}

// RLE8 data of bottom-up 8-bit rows: one run per pixel, an end of line per row.
Bytes Rle8(const Bytes& rows, int w, int h) {
  // The stride is needed to step over the padding, which is not encoded.
  const size_t stride = (size_t(w) + 3) / 4 * 4;
  Bytes out;
  for (int y = 0; y < h; ++y) {
    // A count of 1 and then the index. This saves no space but covers each pixel without looking
    // for runs.
    for (int x = 0; x < w; ++x) out.insert(out.end(), {1, rows[y * stride + x]});
    // 0, 0 ends a line and 0, 1 after the last line ends the bitmap.
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

// Every layout the image loader reads encodes to the very JPEG of its plain form: 40-byte header,
// bottom-up rows, pixels right behind the colour table.
TEST(JPEGEncode, EveryLayoutTheLoaderReadsEncodesLikeItsPlainForm) {
  // 23 is not a multiple of 4, so rows are padded at 8 and at 24 bits.
  constexpr int w = 23, h = 11;
  using fixtures::BmpSpec;
  const BmpSpec plain24{.width = w, .height = h, .pixels = StoredRows(w, h, 24, false)};
  const BmpSpec plain8{.width = w,
                       .height = h,
                       .bitCount = 8,
                       .table = Colours(256),
                       .pixels = StoredRows(w, h, 8, false)};
  // Takes the spec by value and returns the edited copy, so plain24 and plain8 stay unchanged for
  // all cases.
  auto change = [](BmpSpec s, auto f) {
    f(s);
    return s;
  };
  auto topDown = [](int bits) {
    // The inner function is called after topDown has returned, so it keeps its own copy of bits.
    // Sign of height and order of rows change together; one without the other would be a different
    // picture.
    return [bits](BmpSpec& s) {
      s.height = -h;
      s.pixels = StoredRows(w, h, bits, true);
    };
  };
  const Bytes short24 = fixtures::MakeBmp(plain24);
  Bytes zeroFilled24 = short24;
  // Stands for the file with its last 100 bytes missing: the top row of 72 bytes and the last 28
  // of the row below it.
  std::fill(zeroFilled24.end() - 100, zeroFilled24.end(), 0);
  Bytes offsetInTable = fixtures::MakeBmp(plain8);
  // The table spans offsets 54 to 1078, so 60 points into it. Both bytes are written because the
  // right offset, 0x0436, has a high byte that must be cleared.
  offsetInTable[10] = 60;
  offsetInTable[11] = 0;
  BmpSpec few = plain8;
  few.colorsUsed = 40;
  few.table = Colours(40);
  // The indexes must stay below 40, or the file would point past its own table.
  few.pixels = StoredRows(w, h, 8, false, 40);
  struct Case {
    const char* name;
    Bytes bmp;
    Bytes plain;
  };
  // Each layout is paired with the plain file of the same picture. For 40 colours that is the full
  // 256-entry table with the same indexes, since plain8's own pixels use higher ones.
  const Case cases[] = {
      {"V5 header, 24 bits",
       fixtures::MakeBmp(change(plain24, [](BmpSpec& s) { s.headerSize = 124; })),
       fixtures::MakeBmp(plain24)},
      {"V5 header, 8 bits",
       fixtures::MakeBmp(change(plain8, [](BmpSpec& s) { s.headerSize = 124; })),
       fixtures::MakeBmp(plain8)},
      {"V4 header", fixtures::MakeBmp(change(plain24, [](BmpSpec& s) { s.headerSize = 108; })),
       fixtures::MakeBmp(plain24)},
      {"top-down, 8 bits", fixtures::MakeBmp(change(plain8, topDown(8))),
       fixtures::MakeBmp(plain8)},
      {"top-down V5 header",
       fixtures::MakeBmp(change(plain24,
                                [&](BmpSpec& s) {
                                  // Applies the change for top-down rows first and then enlarges
                                  // the header, so both departures are tested in one file.
                                  topDown(24)(s);
                                  s.headerSize = 124;
                                })),
       fixtures::MakeBmp(plain24)},
      {"RLE8",
       fixtures::MakeBmp(change(plain8,
                                [](BmpSpec& s) {
                                  s.compression = platform::BI_RLE8;
                                  // Encodes the plain rows already in the spec, so the compressed
                                  // file holds the same picture as plain8.
                                  s.pixels = Rle8(s.pixels, w, h);
                                })),
       fixtures::MakeBmp(plain8)},
      {"pixels behind a gap",
       fixtures::MakeBmp(change(plain8, [](BmpSpec& s) { s.gap.assign(10, 0xEE); })),
       fixtures::MakeBmp(plain8)},
      {"pixel offset inside the table, which is passed over", offsetInTable,
       fixtures::MakeBmp(plain8)},
      {"40 of 256 colours", fixtures::MakeBmp(few),
       fixtures::MakeBmp(change(plain8, [&](BmpSpec& s) { s.pixels = few.pixels; }))},
      {"pixels cut short read as zero", Bytes(short24.begin(), short24.end() - 100), zeroFilled24},
  };
  const TJPEGEncodeSettings settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes plain, jpeg;
    ASSERT_TRUE(EncodeJPEGStream(c.plain, plain, settings));
    ASSERT_TRUE(EncodeJPEGStream(c.bmp, jpeg, settings));
    // A plain bool comparison keeps a failure from printing two whole JPEGs.
    EXPECT_TRUE(jpeg == plain);
  }
}

TEST(JPEGEncode, RefusesBitmapsItDoesNotRead) {
  const Bytes good = MakeBmp(9, 5, 24);
  const Bytes mapped = MakeBmp(9, 5, 8);
  // Patches a copy at a file offset: 14 header size, 18 width, 22 height, 26 planes, 28 bit count,
  // 30 compression, 46 colours used.
  auto with = [](Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  struct Bad {
    const char* why;
    Bytes bmp;
  };
  // Patched numbers are little-endian: 0x2D, 0x01 is 301 colours, the wide case is 0x9001 = 36865
  // pixels and the high one 65536. The last height is the smallest 32-bit number, whose positive
  // counterpart does not fit in 32 bits. Header sizes 11 and 39 lie one below the 12 and 40 bytes
  // of the two basic headers.
  const Bad cases[] = {
      {"empty", {}},
      {"file header only", Bytes(good.begin(), good.begin() + 14)},
      {"not BM", with(good, 0, {'M', 'B'})},
      {"4 bits", with(good, 28, {4})},
      {"32 bits", with(good, 28, {32})},
      {"RLE4, which decodes to 4 bits", fixtures::MakeBmp({.width = 2,
                                                           .height = 1,
                                                           .bitCount = 4,
                                                           .compression = platform::BI_RLE4,
                                                           .table = std::vector<uint32_t>(16),
                                                           .pixels = {2, 0x12, 0, 1}})},
      {"16-bit bit fields",
       fixtures::MakeBmp({.width = 2,
                          .height = 1,
                          .bitCount = 16,
                          .compression = platform::BI_BITFIELDS,
                          .extra = {0, 0x7C, 0, 0, 0xE0, 3, 0, 0, 0x1F, 0, 0, 0},
                          .pixels = {1, 2, 3, 4}})},
      {"24 bits with bit fields", with(good, 30, {platform::BI_BITFIELDS})},
      {"JPEG inside", with(good, 30, {4})},
      {"two planes", with(good, 26, {2})},
      {"header size 11", with(good, 14, {11})},
      {"header size 39", with(good, 14, {39})},
      {"301 colours", with(mapped, 46, {0x2D, 0x01})},
      {"index beyond the map", with(mapped, 46, {16})},  // 16 colours, pixels use more
      {"zero width", with(good, 18, {0, 0, 0, 0})},
      {"width beyond the limit", with(good, 18, {0x01, 0x90, 0x00, 0x00})},
      {"height beyond the limit", with(good, 22, {0x00, 0x00, 0x01, 0x00})},
      {"huge negative height", with(good, 22, {0x00, 0x00, 0x00, 0x80})},
  };
  const TJPEGEncodeSettings settings;
  for (const auto& c : cases) {
    // Filled beforehand, so the check for empty shows that a refusal clears old output.
    Bytes jpeg = {1};
    EXPECT_FALSE(EncodeJPEGStream(c.bmp, jpeg, settings)) << c.why;
    EXPECT_TRUE(jpeg.empty()) << c.why;
  }
}

TEST(JPEGEncode, FileFormWritesTheTargetOnlyOnSuccess) {
  TempDir dir;
  TJPEGEncodeSettings settings;
  const std::string target = dir.File("out.jpg");
  WriteFile(target, "keep");
  EXPECT_FALSE(EncodeJPEGFile(dir.File("missing.bmp"), target, settings));
  EXPECT_EQ(ReadFile(target), "keep");

  // The signature is right but only 17 bytes follow in all, too few for any info header.
  WriteFile(dir.File("bad.bmp"), "BM but not really");
  EXPECT_FALSE(EncodeJPEGFile(dir.File("bad.bmp"), dir.File("none.jpg"), settings));
  EXPECT_FALSE(std::ifstream(dir.File("none.jpg")).good());

  // The file holds what the stream form makes with the same options.
  WriteFile(dir.File("in.bmp"), ToString(MakeBmp(12, 7, 24)));
  // A setting other than the default shows whether the file form passes its options on.
  settings.Quality = 30;
  ASSERT_TRUE(EncodeJPEGFile(dir.File("in.bmp"), target, settings));
  Bytes jpeg, best;
  ASSERT_TRUE(EncodeJPEGStream(MakeBmp(12, 7, 24), jpeg, settings));
  EXPECT_EQ(ToBytes(ReadFile(target)), jpeg);
  ASSERT_TRUE(EncodeJPEGStream(MakeBmp(12, 7, 24), best, TJPEGEncodeSettings{}));
  // Without this check the equality above would hold even if both forms ignored Quality.
  EXPECT_NE(jpeg, best);  // quality 30 is not the default's 100
}

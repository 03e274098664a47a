#include "image/packed_dib.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "support/bmp_fixtures.h"
#include "support/bmp_judge.h"
#include "support/test_support.h"

using fixtures::BmpSpec;
using fixtures::MakeBmp;
using image::TPackedDIB;

namespace {

// Reads four bytes, lowest first. The cast on the top byte matters: shifted as a signed int, a
// value of 128 or more would reach the sign bit. The caller must keep at + 3 inside the vector.
uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

// The invariants every loaded, attached or read picture keeps.
void ExpectConsistent(const TPackedDIB& p) {
  // A failed ASSERT leaves only this helper, so the calling test carries on after it.
  ASSERT_NE(p.Info, nullptr);
  EXPECT_EQ(p.Info->biClrUsed, p.ColorsUsed);
  EXPECT_EQ(p.InfoSize, 40 + 4 * static_cast<int32_t>(p.ColorsUsed));
  EXPECT_EQ(p.Stride, image::RowStride(p.Width, p.BitCount));
  EXPECT_EQ(p.BitsSize, p.Stride * p.Height);
  EXPECT_EQ(p.Info->biWidth, p.Width);
  EXPECT_EQ(p.Info->biHeight, p.Height);
  // The row count has to match before the loop indexes RowTable by height.
  ASSERT_EQ(p.RowCount, p.Height);
  // Bits is stored bottom-up but RowTable counts from the top: with height 2 and stride 8,
  // RowTable[0] is Bits + 8 and RowTable[1] is Bits.
  for (int32_t r = 0; r < p.Height; ++r)
    EXPECT_EQ(p.RowTable[r], p.Bits + p.Stride * (p.Height - 1 - r));
}

using testing_support::BitMasks;
using testing_support::Rgba;

// The loaded picture's pixel at (x, y from the top): blue, green, red and the fourth byte of a
// 24- or 32-bit picture as r, g, b, a (a 255 at 24 bits); the 5-bit fields of a 16-bit one.
Rgba PixelAt(const TPackedDIB& p, int x, int y) {
  const uint8_t* row = p.RowTable[static_cast<size_t>(y)];
  if (p.BitCount == 16) {
    const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
    return {static_cast<uint8_t>(v >> 10 & 31), static_cast<uint8_t>(v >> 5 & 31),
            static_cast<uint8_t>(v & 31), 0};
  }
  const uint8_t* px = row + x * (p.BitCount / 8);
  return {px[2], px[1], px[0], p.BitCount == 32 ? px[3] : uint8_t{255}};
}

// Stored pixel bytes of a w x h picture at bitCount, each byte random (padding included).
std::vector<uint8_t> RandomRows(int32_t width, int32_t height, uint16_t bitCount, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(static_cast<size_t>(image::RowStride(width, bitCount)) *
                             static_cast<size_t>(std::abs(height)));
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

}  // namespace

TEST(PackedDIB, ColorCountAndRowStride) {
  EXPECT_EQ(image::ColorCount(1), 2u);
  EXPECT_EQ(image::ColorCount(2), 4u);
  EXPECT_EQ(image::ColorCount(4), 16u);
  EXPECT_EQ(image::ColorCount(8), 256u);
  EXPECT_EQ(image::ColorCount(16), 0u);
  EXPECT_EQ(image::ColorCount(24), 0u);
  // Rows round up to whole 4-byte units: 33 bits need two units, hence 8 bytes, and 9 pixels of 4
  // bits make 36 bits, also 8.
  EXPECT_EQ(image::RowStride(33, 1), 8);
  EXPECT_EQ(image::RowStride(9, 4), 8);
  EXPECT_EQ(image::RowStride(1, 24), 4);
  EXPECT_EQ(image::RowStride(5, 8), 8);
}

TEST(PackedDIB, EightBitWithoutColourCountGetsAFullTableAndSavesItBack) {
  BmpSpec s;
  s.width = 5;
  s.height = 2;
  s.bitCount = 8;
  s.table.assign(256, 0);
  s.table[3] = 0x112233;
  // Each row is 5 pixels and 3 padding bytes, bottom row first.
  s.pixels = {3, 1, 2, 3, 4, 0, 0, 0, 9, 8, 7, 6, 5, 0, 0, 0};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  ExpectConsistent(p);
  EXPECT_EQ(p.ColorsUsed, 256u);
  EXPECT_EQ(p.Stride, 8);
  EXPECT_EQ(p.Colors()[3].rgbRed, 0x11);
  EXPECT_EQ(p.RowTable[0][0], 9);  // the stored second row is the top row
  std::vector<uint8_t> out;
  ASSERT_TRUE(p.SaveToStream(out));
  EXPECT_EQ(out.size(), 14u + 40 + 1024 + 16);
  // The pixel offset must count the full 256-entry table: 14 + 40 + 1024 = 1078.
  EXPECT_EQ(Le32(out, 10), 14u + 40 + 1024);
  EXPECT_EQ(Le32(out, 2), out.size());
  EXPECT_EQ(Le32(out, 14 + 32), 256u);  // colours used
  EXPECT_EQ(Le32(out, 14 + 20), 16u);   // size of image
}

TEST(PackedDIB, TwentyFourBitHasNoTableAndSavesWithOffset54) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.pixels = {10, 20, 30, 0};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  ExpectConsistent(p);
  EXPECT_EQ(p.InfoSize, 40);
  std::vector<uint8_t> out;
  ASSERT_TRUE(p.SaveToStream(out));
  EXPECT_EQ(Le32(out, 10), 54u);
  // The single 3-byte pixel is padded to a 4-byte row, so the file is 54 + 4 bytes.
  EXPECT_EQ(out.size(), 58u);
}

TEST(PackedDIB, MendedHeaderForms) {
  // Each form stores the same 2 x 2 picture: top row red, green; bottom row blue, white.
  const std::vector<uint8_t> bottomUp32 = {255, 0, 0,   0, 255, 255, 255, 0,
                                           0,   0, 255, 0, 0,   255, 0,   0};
  std::vector<uint8_t> topDown32(bottomUp32.begin() + 8, bottomUp32.end());
  topDown32.insert(topDown32.end(), bottomUp32.begin(), bottomUp32.begin() + 8);

  struct Case {
    const char* name;
    BmpSpec spec;
  };
  std::vector<Case> cases;
  BmpSpec base;
  base.width = 2;
  base.height = 2;
  base.bitCount = 32;
  base.pixels = bottomUp32;
  cases.push_back({"plain", base});
  {
    BmpSpec s = base;  // standard masks after a 40-byte header, pixels behind a gap
    s.compression = platform::BI_BITFIELDS;
    for (uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu}) fixtures::Put32(s.extra, m);
    s.gap = {0xEE, 0xEE, 0xEE, 0xEE};
    cases.push_back({"bitfields", s});
  }
  {
    BmpSpec s = base;  // V5 header carrying the masks inside
    s.headerSize = 124;
    s.compression = platform::BI_BITFIELDS;
    cases.push_back({"v5", s});
  }
  {
    BmpSpec s = base;
    s.height = -2;
    s.pixels = topDown32;
    cases.push_back({"top-down", s});
  }
  {
    // An alpha mask without BI_BITFIELDS means nothing: ImageMagick and Pillow read no alpha.
    BmpSpec s = base;
    s.headerSize = 124;
    s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    cases.push_back({"v5 plain with an alpha mask", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = MakeBmp(c.spec);
    if (std::string(c.name) == "v5") {
      for (int i = 0; i < 3; ++i) {
        const uint32_t mask = 0xFF0000u >> (8 * i);
        std::memcpy(bytes.data() + 14 + 40 + 4 * i, &mask, 4);
      }
    }
    TPackedDIB p;
    ASSERT_TRUE(p.LoadFromStream(bytes));
    ExpectConsistent(p);
    EXPECT_EQ(p.Info->biSize, 40u);
    EXPECT_EQ(p.Height, 2);
    EXPECT_EQ(p.Compression, platform::BI_RGB);
    EXPECT_EQ(std::vector<uint8_t>(p.Bits, p.Bits + p.BitsSize), bottomUp32);
  }
}

TEST(PackedDIB, OS2HeadersLoadLikeTheirWindowsTwins) {
  std::vector<uint32_t> grey(256);
  for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101 ^ 0x00FF00;
  const std::vector<uint8_t> mapped = {1, 200, 0, 0, 255, 3, 0, 0};
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> os2;
    BmpSpec twin;
  } cases[] = {
      {"8 bits", fixtures::MakeCoreBmp(2, 2, 8, grey, mapped),
       BmpSpec{.width = 2, .height = 2, .bitCount = 8, .table = grey, .pixels = mapped}},
      {"24 bits", fixtures::MakeCoreBmp(2, 2, 24, {}, rgb),
       BmpSpec{.width = 2, .height = 2, .pixels = rgb}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPackedDIB a, b;
    ASSERT_TRUE(a.LoadFromStream(c.os2));
    ASSERT_TRUE(b.LoadFromStream(MakeBmp(c.twin)));
    ExpectConsistent(a);
    EXPECT_EQ(a.Info->biSize, 40u);
    std::vector<uint8_t> savedA, savedB;
    ASSERT_TRUE(a.SaveToStream(savedA));
    ASSERT_TRUE(b.SaveToStream(savedB));
    EXPECT_EQ(savedA, savedB);
  }
}

TEST(PackedDIB, RunLengthPicturesAreDecoded) {
  BmpSpec s;
  s.width = 6;
  s.height = 2;
  s.bitCount = 8;
  s.compression = platform::BI_RLE8;
  // Only four entries are stored, fewer than the 256 that 8 bits allow, so the table's length must
  // follow this count.
  s.colorsUsed = 4;
  s.table = {0, 0xFF0000, 0x00FF00, 0x0000FF};
  // Bottom row: run of 3 x 1, literal 2 3 1; end of line; top row: move 2 right, run 2 x 3.
  s.pixels = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  ExpectConsistent(p);
  EXPECT_EQ(p.Compression, platform::BI_RGB);
  EXPECT_EQ(std::vector<uint8_t>(p.Bits, p.Bits + 6), (std::vector<uint8_t>{1, 1, 1, 2, 3, 1}));
  // The move skips two pixels and the end code leaves two unwritten; these skipped pixels must
  // read 0.
  EXPECT_EQ(std::vector<uint8_t>(p.RowTable[0], p.RowTable[0] + 6),
            (std::vector<uint8_t>{0, 0, 3, 3, 0, 0}));

  BmpSpec f = s;
  f.bitCount = 4;
  f.compression = platform::BI_RLE4;
  // Run of 5 alternating 1 and 2, literal 3 pixels 3 0 1, end of picture.
  f.pixels = {5, 0x12, 0, 3, 0x30, 0x10, 0, 1};
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(f)));
  // The row holds only 6 pixels: the run gives 1 2 1 2 1 and the literal adds 3. Its last two
  // pixels, 0 and 1, fall past the right edge and are dropped, so the fourth byte stays 0 as
  // padding.
  EXPECT_EQ(std::vector<uint8_t>(p.Bits, p.Bits + 4), (std::vector<uint8_t>{0x12, 0x12, 0x13, 0}));
  EXPECT_EQ(std::vector<uint8_t>(p.RowTable[0], p.RowTable[0] + 3),
            (std::vector<uint8_t>{0, 0, 0}));
}

TEST(PackedDIB, PixelOffsetBeyondTheTableIsHonoured) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 8;
  s.table.assign(256, 0);
  // Reading straight after the table would give 7 instead of 42.
  s.gap = {7, 7, 7, 7, 7, 7, 7, 7};
  s.pixels = {42, 0, 0, 0};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  EXPECT_EQ(p.Bits[0], 42);
}

TEST(PackedDIB, ShortFileLoadsWithZeros) {
  BmpSpec s;
  s.width = 4;
  s.height = 3;
  // Four pixels of 3 bytes make a 12-byte row, times 3 rows. The five bytes present must land at
  // the start of Bits and the rest must be zero, not left over memory.
  s.pixels = {1, 2, 3, 4, 5};  // 36 bytes announced
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  ExpectConsistent(p);
  EXPECT_EQ(p.Bits[4], 5);
  for (int i = 5; i < p.BitsSize; ++i) ASSERT_EQ(p.Bits[i], 0) << i;
}

TEST(PackedDIB, TopDownFileCutShortKeepsWhatItHoldsUpright) {
  // 2 x 5 at 24 bits: rows of 8 bytes, stored top row first; no byte is zero.
  constexpr int32_t kHeight = 5;
  constexpr size_t kStride = 8;
  testing_support::TempDir dir;
  BmpSpec s;
  s.width = 2;
  s.height = -kHeight;
  for (size_t i = 0; i < kStride * kHeight; ++i) s.pixels.push_back(static_cast<uint8_t>(i + 1));
  const std::vector<uint8_t> whole = MakeBmp(s);
  const size_t pixelStart = whole.size() - s.pixels.size();
  // Cut inside a row and at row ends; 20 ends inside the middle row, 27 past it.
  for (size_t kept : {0u, 3u, 8u, 13u, 16u, 20u, 24u, 27u, 39u}) {
    SCOPED_TRACE(kept);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + pixelStart + kept);
    std::vector<uint8_t> expected(kStride * kHeight, 0);  // bottom row first
    for (size_t i = 0; i < kept; ++i)
      expected[(kHeight - 1 - i / kStride) * kStride + i % kStride] = s.pixels[i];
    testing_support::WriteFile(dir.File("cut.bmp"), fixtures::AsString(cut));
    TPackedDIB memory, file;
    ASSERT_TRUE(memory.LoadFromStream(cut));
    ASSERT_EQ(file.LoadBmpFile(dir.File("cut.bmp")), image::TPixelSource::Decoded);
    for (const TPackedDIB* p : {&memory, &file}) {
      ExpectConsistent(*p);
      EXPECT_EQ(std::vector<uint8_t>(p->Bits, p->Bits + p->BitsSize), expected);
    }
  }
}

TEST(PackedDIB, RefusedHeadersLeaveTheRecordEmpty) {
  struct Case {
    const char* name;
    BmpSpec spec;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, auto change) {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.pixels.assign(16, 1);
    change(s);
    cases.push_back({name, s});
  };
  add("planes 2", [](BmpSpec& s) { s.planes = 2; });
  add("planes 0", [](BmpSpec& s) { s.planes = 0; });
  add("no BM", [](BmpSpec& s) { s.signature = "XX"; });
  add("zero width", [](BmpSpec& s) { s.width = 0; });
  add("zero height", [](BmpSpec& s) { s.height = 0; });
  add("negative width", [](BmpSpec& s) { s.width = -5; });
  add("too wide", [](BmpSpec& s) { s.width = 32769; });
  add("too tall top-down", [](BmpSpec& s) { s.height = -32769; });
  add("most negative height", [](BmpSpec& s) { s.height = INT32_MIN; });
  add("over 1 GiB", [](BmpSpec& s) {
    s.width = 32768;
    s.height = 32768;
    s.bitCount = 32;
  });
  add("257 colours", [](BmpSpec& s) {
    s.bitCount = 8;
    s.colorsUsed = 257;
  });
  add("huge colour count", [](BmpSpec& s) {
    s.bitCount = 8;
    s.colorsUsed = 0xFFFFFFFF;
  });
  add("bit count 7", [](BmpSpec& s) { s.bitCount = 7; });
  add("RLE8 at 24 bits", [](BmpSpec& s) { s.compression = platform::BI_RLE8; });
  add("header of 16 bytes", [](BmpSpec& s) { s.headerSize = 16; });
  // Bit fields the format does not allow; ImageMagick decodes them somehow, Pillow refuses.
  auto fields = [](std::vector<uint32_t> masks, uint32_t compression = platform::BI_BITFIELDS) {
    return [=](BmpSpec& s) {
      s.bitCount = 16;
      s.compression = compression;
      s.masks = masks;
    };
  };
  add("no colour masks", fields({0, 0, 0}));
  add("no colour masks, only alpha", fields({0, 0, 0, 0xF000}, platform::BI_ALPHABITFIELDS));
  add("overlapping masks", fields({0xFF00, 0x0FF0, 0x000F}));
  add("alpha overlapping blue", fields({0x7C00, 0x03E0, 0x001F, 0x8001}, 6));
  add("mask not one run", fields({0xF00F, 0x00F0, 0x0F00}));
  add("mask past the pixel", fields({0x1F0000, 0x07E0, 0x001F}));
  add("bit fields at 8 bits", [&](BmpSpec& s) {
    fields({0xE0, 0x1C, 0x03})(s);
    s.bitCount = 8;
  });
  add("top-down RLE8", [](BmpSpec& s) {
    s.bitCount = 8;
    s.compression = platform::BI_RLE8;
    s.height = -2;
    s.pixels = {2, 1, 0, 0, 2, 1, 0, 1};
  });
  add("top-down RLE4", [](BmpSpec& s) {
    s.bitCount = 4;
    s.compression = platform::BI_RLE4;
    s.height = -2;
    s.pixels = {2, 0x11, 0, 0, 2, 0x11, 0, 1};
  });
  add("JPEG inside", [](BmpSpec& s) { s.compression = 4; });
  add("PNG inside", [](BmpSpec& s) { s.compression = 5; });
  add("OS/2 2.x Huffman", [](BmpSpec& s) {
    s.headerSize = 64;
    s.bitCount = 1;
    s.compression = 3;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPackedDIB p;
    BmpSpec ok;
    ok.pixels = {1, 2, 3, 0};
    ASSERT_TRUE(p.LoadFromStream(MakeBmp(ok)));
    EXPECT_FALSE(p.LoadFromStream(MakeBmp(c.spec)));
    EXPECT_TRUE(p.Empty());
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.RowCount, 0);
  }
  TPackedDIB p;
  EXPECT_FALSE(p.LoadFromStream({}));
  std::vector<uint8_t> out;
  EXPECT_FALSE(p.SaveToStream(out));
  EXPECT_TRUE(out.empty());
}

TEST(PackedDIB, ArbitraryBytesNeverCrash) {
  // Mutations of valid files of every kind; run under the sanitizer build to catch overreads.
  std::vector<std::vector<uint8_t>> seeds;
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    BmpSpec s;
    s.width = 7;
    s.height = 5;
    s.bitCount = bits;
    if (bits <= 8) s.table.assign(image::ColorCount(bits), 0x808080);
    s.pixels.assign(static_cast<size_t>(image::RowStride(7, bits)) * 5, 0x5A);
    seeds.push_back(MakeBmp(s));
  }
  BmpSpec rle;
  rle.width = 9;
  rle.height = 4;
  rle.bitCount = 8;
  rle.compression = platform::BI_RLE8;
  rle.table.assign(256, 0);
  rle.pixels = {0, 2, 200, 200, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 255, 3, 0, 0};
  seeds.push_back(MakeBmp(rle));
  for (auto [bits, compression, masks] :
       {std::tuple{16, platform::BI_BITFIELDS, std::vector<uint32_t>{0x30, 0x0E, 0x01}},
        std::tuple{32, platform::BI_ALPHABITFIELDS,
                   std::vector<uint32_t>{0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}}}) {
    BmpSpec s{.width = 7, .height = -5, .bitCount = static_cast<uint16_t>(bits)};
    s.compression = compression;
    s.masks = masks;
    s.pixels.assign(static_cast<size_t>(image::RowStride(7, bits)) * 5, 0x5A);
    seeds.push_back(MakeBmp(s));
  }
  std::mt19937 rng(1234);
  TPackedDIB p;
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes = seeds[round % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    if (p.LoadFromStream(bytes)) {
      ExpectConsistent(p);
      ASSERT_LE(static_cast<uint64_t>(p.BitsSize), platform::kMaxPixelBlockBytes);
      platform::Bitmap surface;
      p.DrawToBitmap(surface);
    }
  }
}

TEST(PackedDIB, AttachBorrowsAndCompletesTheColourCount) {
  // A header, 256 table entries of 4 bytes, and one row of 3 pixels padded to 4. The header's
  // colour count stays 0, for Attach to complete.
  std::vector<uint8_t> frame(40 + 1024 + 4, 0);
  platform::BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 3;
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 8;
  std::memcpy(frame.data(), &h, sizeof h);
  frame[1064] = 77;
  TPackedDIB p;
  ASSERT_TRUE(p.Attach(frame));
  ExpectConsistent(p);
  EXPECT_TRUE(p.Attached());
  EXPECT_EQ(p.ColorsUsed, 256u);
  // The pointer lies inside the caller's block, so nothing was copied and frame must outlive the
  // attachment.
  EXPECT_EQ(p.Bits, frame.data() + 1064);
  EXPECT_EQ(p.Bits[0], 77);
  uint32_t used;
  // Offset 32 is where biClrUsed sits in the 40-byte header.
  std::memcpy(&used, frame.data() + 32, 4);
  EXPECT_EQ(used, 256u);  // the frame's own header was completed
  p.Detach();
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(frame[1064], 77);  // still valid: nothing freed

  // A block shorter than its header says is refused.
  std::vector<uint8_t> shortFrame(frame.begin(), frame.end() - 1);
  EXPECT_FALSE(p.Attach(shortFrame));
  EXPECT_TRUE(p.Empty());
  EXPECT_FALSE(p.Attach({}));
}

TEST(PackedDIB, ReadFromBitmapBlockLayout) {
  platform::Bitmap surface;
  ASSERT_TRUE(surface.SetSize(3, 2));
  struct Case {
    int bits;
    int32_t infoSize;
    uint32_t colorsUsed;
  };
  // The info size is the header plus 4 bytes per colour: 40 + 4 * 2 = 48 at 1 bit, and 40 + 4 * 16
  // = 104 at 4 bits.
  for (const Case& c : {Case{1, 48, 2}, Case{4, 104, 16}, Case{8, 1064, 256}, Case{16, 40, 0},
                        Case{24, 40, 0}, Case{32, 40, 0}}) {
    SCOPED_TRACE(c.bits);
    TPackedDIB p;
    ASSERT_TRUE(p.ReadFromBitmap(surface, c.bits));
    ExpectConsistent(p);
    EXPECT_EQ(p.InfoSize, c.infoSize);
    EXPECT_EQ(p.ColorsUsed, c.colorsUsed);
    EXPECT_EQ(p.Info->biSizeImage, static_cast<uint32_t>(p.BitsSize));
    EXPECT_EQ(p.Height, 2);
  }
  TPackedDIB p;
  // Two bits are refused here although ColorCount(2) gives 4.
  EXPECT_FALSE(p.ReadFromBitmap(surface, 2));
  EXPECT_FALSE(p.ReadFromBitmap(surface, 15));
}

TEST(PackedDIB, FilesRoundTripAndMissingFilesThrow) {
  testing_support::TempDir dir;
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 4;
  s.table.assign(16, 0x010203);
  s.pixels = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  ASSERT_TRUE(p.SaveToFile(dir.File("a.bmp")));
  TPackedDIB q;
  ASSERT_TRUE(q.LoadFromFile(dir.File("a.bmp")));
  EXPECT_EQ(std::vector<uint8_t>(q.Bits, q.Bits + q.BitsSize),
            std::vector<uint8_t>(p.Bits, p.Bits + p.BitsSize));
  EXPECT_EQ(q.ColorsUsed, 16u);
  EXPECT_THROW(q.LoadFromFile(dir.File("missing.bmp")), platform::FileError);
  EXPECT_THROW(q.LoadFromFile(dir.Path()), platform::FileError);
  // Failing to open a file happens before the record is touched, unlike a refused header, which
  // empties it.
  EXPECT_EQ(q.Width, 3);  // unchanged
  EXPECT_THROW(p.SaveToFile(dir.File("no/such/folder.bmp")), platform::FileError);
  TPackedDIB empty;
  EXPECT_FALSE(empty.SaveToFile(dir.File("empty.bmp")));
  // Saving an empty record returns false without creating a file.
  EXPECT_FALSE(platform::FileExists(dir.File("empty.bmp")));
}

TEST(PackedDIB, DrawToBitmapShowsThePictureAtItsSizeWithItsPalette) {
  BmpSpec s;
  s.width = 5;
  s.height = 2;
  s.bitCount = 8;
  s.table.assign(256, 0);
  s.table[1] = 0x0000FF;  // blue
  s.table[2] = 0xFF0000;  // red
  s.pixels = {1, 1, 1, 1, 1, 0, 0, 0, 2, 2, 2, 2, 2, 0, 0, 0};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  platform::Bitmap surface;
  // The starting size differs from the picture's, so drawing must resize the surface.
  ASSERT_TRUE(surface.SetSize(100, 100));
  p.DrawToBitmap(surface);
  EXPECT_EQ(surface.Width(), 5);
  EXPECT_EQ(surface.Height(), 2);
  ASSERT_EQ(surface.Palette().size(), 256u);
  EXPECT_EQ(surface.Palette()[2].rgbRed, 255);
  EXPECT_EQ(surface.Row(0)[2], 255);  // top row red (blue, green, red order)
  EXPECT_EQ(surface.Row(1)[0], 255);  // bottom row blue

  TPackedDIB empty;
  // Drawing an empty record must clear the surface, not leave the previous picture on it.
  empty.DrawToBitmap(surface);
  EXPECT_TRUE(surface.Empty());
}

TEST(PackedDIB, FilesLoadAsTheirBytesDoInMemory) {
  // Valid seeds, each with how a file's pixels must arrive, and mutations of them; some pixels
  // lie past the first 4 KiB a file read starts with.
  testing_support::TempDir dir;
  struct Seed {
    std::vector<uint8_t> bytes;
    image::TPixelSource source;
  };
  std::vector<Seed> seeds;
  for (auto [bits, width, height] :
       {std::tuple{24, 7, 5}, std::tuple{24, 40, 40}, std::tuple{8, 70, 60}, std::tuple{1, 9, 3}}) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bitCount = static_cast<uint16_t>(bits);
    if (bits <= 8) s.table.assign(image::ColorCount(bits), 0x808080);
    s.pixels.resize(static_cast<size_t>(image::RowStride(width, bits)) * height);
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint8_t>(i * 7);
    seeds.push_back({MakeBmp(s), image::TPixelSource::FileRows});
    s.height = -height;
    seeds.push_back({MakeBmp(s), image::TPixelSource::Decoded});
    s.height = height;
    s.gap.assign(4000, 0xEE);  // the pixels start beyond the first read
    seeds.push_back({MakeBmp(s), image::TPixelSource::FileRows});
  }
  seeds.push_back({fixtures::MakeCoreBmp(40, 40, 8, std::vector<uint32_t>(256, 0x123456),
                                         std::vector<uint8_t>(40 * 40, 9)),
                   image::TPixelSource::FileRows});
  for (auto [height, header, masks] :
       {std::tuple{50, 40u, std::vector<uint32_t>{0xF800, 0x07E0, 0x001F}},
        std::tuple{-50, 108u, std::vector<uint32_t>{0x0F00, 0x00F0, 0x000F, 0xF000}}}) {
    BmpSpec s{.width = 45, .height = height, .bitCount = 16, .compression = 3};
    s.headerSize = header;
    s.masks = masks;
    s.pixels = RandomRows(45, height, 16, 3);
    seeds.push_back({MakeBmp(s), image::TPixelSource::Decoded});
  }
  std::mt19937 rng(99);
  const std::string path = dir.File("m.bmp");
  for (int round = 0; round < 600; ++round) {
    const bool mutated = round >= static_cast<int>(seeds.size());
    std::vector<uint8_t> bytes = seeds[round % seeds.size()].bytes;
    if (mutated) {
      const int edits = static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) bytes[rng() % 60] = static_cast<uint8_t>(rng());
      if (rng() % 3 == 0) bytes.resize(rng() % bytes.size());
    }
    testing_support::WriteFile(path, fixtures::AsString(bytes));
    TPackedDIB memory, file;
    const bool inMemory = memory.LoadFromStream(bytes);
    const image::TPixelSource source = file.LoadBmpFile(path);
    ASSERT_EQ(inMemory, source != image::TPixelSource::None) << round;
    if (!inMemory) {
      EXPECT_TRUE(file.Empty());
      continue;
    }
    ExpectConsistent(file);
    ASSERT_EQ(file.InfoSize, memory.InfoSize) << round;
    EXPECT_EQ(std::memcmp(file.Info, memory.Info, static_cast<size_t>(file.InfoSize)), 0) << round;
    ASSERT_EQ(file.BitsSize, memory.BitsSize) << round;
    EXPECT_EQ(std::memcmp(file.Bits, memory.Bits, static_cast<size_t>(file.BitsSize)), 0) << round;
    if (!mutated) {
      EXPECT_EQ(source, seeds[static_cast<size_t>(round)].source) << round;
    }
  }
}

// Every bit-field kind with fields of up to 8 bits, made by ImageMagick or written here, loads as
// ImageMagick reads it: the same field values in every pixel, scaled exactly to 8 bits; a plain
// layout is kept as stored. BI_ALPHABITFIELDS files, which no judge reads, are judged by their
// twin with the same masks in a V4 header. (ImageMagick 6 scrambles wider fields and Pillow
// refuses them: those are judged by the next test.)
TEST(PackedDIB, BitFieldPicturesHoldWhatImageMagickReads) {
  REQUIRE_JUDGE("convert");
  testing_support::TempDir dir;
  constexpr int kWidth = 37, kHeight = 13;  // odd: rows of 16 and 24 bits are padded
  std::mt19937 rng(25);
  auto random = [&](int, int) {
    return Rgba{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
  };
  testing_support::WritePam(dir.File("rgb.pam"), kWidth, kHeight, false, random);
  testing_support::WritePam(dir.File("rgba.pam"), kWidth, kHeight, true, random);

  struct Kind {
    std::string name;
    BitMasks masks;
    uint16_t loadedBits;
    std::string file;         // the file loaded
    std::string judged = {};  // the file the judge reads, when not the same
  };
  std::vector<Kind> kinds;
  auto magick = [&](const std::string& subtype, const char* source, BitMasks masks,
                    uint16_t loadedBits) {
    const std::string file = dir.File("im-" + subtype + "-" + source + ".bmp");
    ASSERT_TRUE(
        testing_support::ImageMagickBmp(dir.File(std::string(source) + ".pam"), subtype, "", file))
        << subtype;
    kinds.push_back(
        {"ImageMagick " + (subtype.empty() ? "32-bit" : subtype), masks, loadedBits, file});
  };
  magick("RGB565", "rgb", {0xF800, 0x07E0, 0x001F, 0}, 24);
  magick("RGB555", "rgb", {0x7C00, 0x03E0, 0x001F, 0}, 16);  // the plain layout, as stored
  magick("ARGB4444", "rgba", {0x0F00, 0x00F0, 0x000F, 0xF000}, 32);
  magick("ARGB1555", "rgba", {0x7C00, 0x03E0, 0x001F, 0x8000}, 32);
  magick("", "rgba", {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 32);  // plain with alpha, as stored

  auto written = [&](const std::string& name, uint16_t bits, uint32_t compression,
                     uint32_t headerSize, BitMasks masks, uint16_t loadedBits,
                     bool topDown = false) {
    const int32_t height = topDown ? -kHeight : kHeight;
    BmpSpec s;
    s.width = kWidth;
    s.height = height;
    s.bitCount = bits;
    s.compression = compression;
    s.headerSize = headerSize;
    s.masks.assign(masks.begin(), masks.begin() + (compression == 6 || headerSize >= 56 ? 4 : 3));
    s.pixels = RandomRows(kWidth, height, bits, static_cast<uint32_t>(kinds.size()));
    const std::string file = dir.File("k" + std::to_string(kinds.size()) + ".bmp");
    testing_support::WriteFile(file, fixtures::AsString(MakeBmp(s)));
    Kind k{name, masks, loadedBits, file};
    if (compression == platform::BI_ALPHABITFIELDS) {
      s.compression = platform::BI_BITFIELDS;
      s.headerSize = 108;
      k.judged = file + ".v4.bmp";
      testing_support::WriteFile(k.judged, fixtures::AsString(MakeBmp(s)));
    }
    kinds.push_back(k);
  };
  constexpr uint32_t kFields = platform::BI_BITFIELDS, kAlphaFields = platform::BI_ALPHABITFIELDS;
  written("5-6-5 after a 40-byte header", 16, kFields, 40, {0xF800, 0x07E0, 0x001F, 0}, 24);
  written("5-6-5 top-down", 16, kFields, 40, {0xF800, 0x07E0, 0x001F, 0}, 24, true);
  written("2-3-1", 16, kFields, 40, {0x30, 0x0E, 0x01, 0}, 24);
  written("no red mask", 16, kFields, 40, {0, 0x07E0, 0x001F, 0}, 24);
  written("4-4-4 in a V2 header", 16, kFields, 52, {0x0F00, 0x00F0, 0x000F, 0}, 24);
  written("4-4-4-4 in a V3 header", 16, kFields, 56, {0x0F00, 0x00F0, 0x000F, 0xF000}, 32);
  written("1-5-5-5 BI_ALPHABITFIELDS", 16, kAlphaFields, 40, {0x7C00, 0x03E0, 0x001F, 0x8000}, 32);
  written("5-5-5 with an alpha mask in a V5 header", 16, kFields, 124,
          {0x7C00, 0x03E0, 0x001F, 0x8000}, 32);
  written("8-8-8 in RGB order", 32, kFields, 40, {0xFF, 0xFF00, 0xFF0000, 0}, 32);
  written("8-8-8-8 high to low, BI_ALPHABITFIELDS", 32, kAlphaFields, 40,
          {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, 32);
  written("plain 8-8-8 with a top byte, in a V4 header", 32, kFields, 108,
          {0xFF0000, 0xFF00, 0xFF, 0}, 32);

  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    TPackedDIB p;
    ASSERT_NE(p.LoadBmpFile(k.file), image::TPixelSource::None);
    ExpectConsistent(p);
    EXPECT_EQ(p.Compression, platform::BI_RGB);
    EXPECT_EQ(p.ColorsUsed, 0u);
    ASSERT_EQ(p.BitCount, k.loadedBits);
    ASSERT_EQ(p.Width, kWidth);
    ASSERT_EQ(p.Height, kHeight);
    const auto fields = testing_support::ImageMagickFields(k.judged.empty() ? k.file : k.judged,
                                                           kWidth, kHeight, k.masks);
    ASSERT_EQ(fields.size(), static_cast<size_t>(kWidth * kHeight)) << "ImageMagick read nothing";
    // A plain 8-8-8 layout without alpha mask keeps the file's fourth byte.
    const bool storedTopByte = k.masks[3] == 0 && k.masks[0] == 0xFF0000;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto& f = fields[static_cast<size_t>(y * kWidth + x)];
        Rgba want{};
        if (p.BitCount == 16) {
          want = {static_cast<uint8_t>(f[0]), static_cast<uint8_t>(f[1]),
                  static_cast<uint8_t>(f[2]), 0};
        } else {
          want = {testing_support::ScaleField(f[0], k.masks[0]),
                  testing_support::ScaleField(f[1], k.masks[1]),
                  testing_support::ScaleField(f[2], k.masks[2]),
                  p.BitCount == 24 ? uint8_t{255} : testing_support::ScaleField(f[3], k.masks[3])};
        }
        Rgba got = PixelAt(p, x, y);
        if (storedTopByte) got.a = want.a;
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << int{got.r} << " " << int{got.g}
                        << " " << int{got.b} << " " << int{got.a} << ", ImageMagick's "
                        << int{want.r} << " " << int{want.g} << " " << int{want.b} << " "
                        << int{want.a};
      }
    EXPECT_EQ(wrong, 0);
  }
}

// (v * 255 + max / 2) / max, where ImageMagick copies bits and Pillow truncates: the largest
// value of each width is 255, and 3 of 31 is 25 (both judges say 24).
TEST(PackedDIB, ShortFieldsScaleExactlyTo8Bits) {
  BmpSpec s;
  s.width = 3;
  s.height = 1;
  s.bitCount = 16;
  s.compression = platform::BI_BITFIELDS;
  s.masks = {0xF800, 0x07E0, 0x001F};
  // white; red 3 of 31, green 1 of 63, blue 16 of 31; black
  s.pixels = {0xFF, 0xFF, 0x30, 0x18, 0, 0, 0, 0};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  EXPECT_EQ(PixelAt(p, 0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(PixelAt(p, 1, 0), (Rgba{25, 4, 132, 255}));
  EXPECT_EQ(PixelAt(p, 2, 0), (Rgba{0, 0, 0, 255}));

  BmpSpec w = s;  // 10-10-10-2: 512 of 1023 is 128, alpha 1 of 3 is 85
  w.width = 1;
  w.bitCount = 32;
  w.headerSize = 108;
  w.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
  fixtures::Put32(w.pixels = {}, (1u << 30) | (512u << 20) | (1023u << 10) | 1u);
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(w)));
  EXPECT_EQ(PixelAt(p, 0, 0), (Rgba{128, 255, 0, 85}));
}

// Fields wider than 8 bits, which no judge here reads right: pixels composed of known field
// values, and bits outside every mask that must not count.
TEST(PackedDIB, FieldsWiderThanEightBitsScaleDownExactly) {
  struct Kind {
    const char* name;
    uint16_t bits;
    uint32_t compression, headerSize;
    BitMasks masks;
  } kinds[] = {
      {"3-10-3", 16, platform::BI_BITFIELDS, 40, {0xE000, 0x1FF8, 0x0007, 0}},
      {"10-10-10-2 in a V4 header",
       32,
       platform::BI_BITFIELDS,
       108,
       {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
      {"10-10-10 and two free bits",
       32,
       platform::BI_BITFIELDS,
       40,
       {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
      {"8-12-8-4, alpha lowest, BI_ALPHABITFIELDS",
       32,
       platform::BI_ALPHABITFIELDS,
       40,
       {0xFF000000, 0x00FFF000, 0x00000FF0, 0x0000000F}},
      {"11-11-10 in a V3 header",
       32,
       platform::BI_BITFIELDS,
       56,
       {0xFFE00000, 0x001FFC00, 0x000003FF, 0}},
      {"6-17-5-4",
       32,
       platform::BI_BITFIELDS,
       124,
       {0xFC000000, 0x03FFFE00, 0x000001F0, 0x0000000F}},
  };
  constexpr int kWidth = 9, kHeight = 4;
  std::mt19937 rng(10);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    BmpSpec s{.width = kWidth, .height = kHeight, .bitCount = k.bits};
    s.compression = k.compression;
    s.headerSize = k.headerSize;
    s.masks.assign(k.masks.begin(), k.masks.begin() + (k.masks[3] ? 4 : 3));
    const size_t stride = static_cast<size_t>(image::RowStride(kWidth, k.bits));
    s.pixels.assign(stride * kHeight, 0);
    std::vector<Rgba> want;  // top row first
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint32_t pixel = rng();  // the free bits stay random
        uint8_t scaled[4];
        for (int c = 0; c < 4; ++c) {
          const uint32_t mask = k.masks[static_cast<size_t>(c)];
          const uint32_t value = mask ? rng() % ((mask >> std::countr_zero(mask)) + 1) : 0;
          if (mask) pixel = (pixel & ~mask) | (value << std::countr_zero(mask));
          scaled[c] = testing_support::ScaleField(value, mask);
        }
        want.push_back({scaled[0], scaled[1], scaled[2],
                        k.masks[3] || k.bits == 32 ? scaled[3] : uint8_t{255}});
        uint8_t* at = s.pixels.data() + stride * (kHeight - 1 - y) + x * k.bits / 8;
        for (int b = 0; b < k.bits / 8; ++b) at[b] = static_cast<uint8_t>(pixel >> (8 * b));
      }
    TPackedDIB p;
    ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
    ASSERT_EQ(p.BitCount, k.bits == 32 || k.masks[3] ? 32 : 24);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(PixelAt(p, x, y), want[static_cast<size_t>(y * kWidth + x)]) << x << "," << y;
  }
}

// OS/2 files, with colour tables shorter than their bit count allows, and the V3 header, as
// Pillow reads them (ImageMagick 6 loses OS/2 2.x colour tables and short OS/2 1.x ones).
TEST(PackedDIB, OS2AndV3PicturesShowWhatPillowReads) {
  testing_support::TempDir dir;
  constexpr int kWidth = 11, kHeight = 5;
  std::mt19937 rng(7);
  std::vector<uint32_t> palette(256);
  for (uint32_t& c : palette) c = rng() & 0xFFFFFF;
  auto indexes = [&](uint16_t bits, uint32_t colours) {
    std::vector<uint8_t> rows(static_cast<size_t>(image::RowStride(kWidth, bits)) * kHeight, 0);
    const size_t stride = rows.size() / kHeight;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t i = rng() % colours;
        uint8_t& b = rows[y * stride + x * bits / 8];
        b = static_cast<uint8_t>(b | (i << (8 - bits - (x * bits) % 8)));
      }
    return rows;
  };
  struct Kind {
    const char* name;
    std::string file;
  };
  std::vector<Kind> kinds;
  auto add = [&](const char* name, const std::vector<uint8_t>& bytes) {
    const std::string file = dir.File("k" + std::to_string(kinds.size()) + ".bmp");
    testing_support::WriteFile(file, fixtures::AsString(bytes));
    kinds.push_back({name, file});
  };
  add("OS/2 1.x, 8 bits, 5 colours",
      fixtures::MakeCoreBmp(kWidth, kHeight, 8, {palette.begin(), palette.begin() + 5},
                            indexes(8, 5)));
  add("OS/2 1.x, 4 bits, 3 colours",
      fixtures::MakeCoreBmp(kWidth, kHeight, 4, {palette.begin(), palette.begin() + 3},
                            indexes(4, 3)));
  add("OS/2 1.x, 1 bit, 2 colours",
      fixtures::MakeCoreBmp(kWidth, kHeight, 1, {palette.begin(), palette.begin() + 2},
                            indexes(1, 2)));
  add("OS/2 1.x, 8 bits, whole table",
      fixtures::MakeCoreBmp(kWidth, kHeight, 8, palette, indexes(8, 256)));
  add("OS/2 2.x, 8 bits, 7 colours",
      MakeBmp(BmpSpec{.width = kWidth,
                      .height = kHeight,
                      .bitCount = 8,
                      .colorsUsed = 7,
                      .headerSize = 64,
                      .table = {palette.begin(), palette.begin() + 7},
                      .pixels = indexes(8, 7)}));
  if (testing_support::HaveJudges({"convert"})) {
    testing_support::WritePam(dir.File("src.pam"), kWidth, kHeight, false, [&](int x, int y) {
      return Rgba{static_cast<uint8_t>(rng()), static_cast<uint8_t>(x * 20),
                  static_cast<uint8_t>(y * 50), 255};
    });
    for (const char* prefix : {"bmp2:", "bmp3:"}) {
      const std::string file = dir.File(std::string(prefix).substr(0, 4) + ".bmp");
      ASSERT_TRUE(testing_support::ImageMagickBmp(dir.File("src.pam"), "", prefix, file));
      kinds.push_back({prefix, file});
    }
  }
  if (testing_support::PillowPython().empty()) return;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::vector<Rgba> judged = testing_support::PillowRgb(k.file, kWidth, kHeight);
    ASSERT_FALSE(judged.empty()) << "Pillow read nothing";
    TPackedDIB p;
    ASSERT_NE(p.LoadBmpFile(k.file), image::TPixelSource::None);
    ExpectConsistent(p);
    platform::Bitmap shown;
    p.DrawToBitmap(shown);
    ASSERT_EQ(shown.Width(), kWidth);
    ASSERT_EQ(shown.Height(), kHeight);
    std::vector<Rgba> ours;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* px = shown.Row(y) + 3 * x;
        ours.push_back({px[2], px[1], px[0], 255});
      }
    EXPECT_TRUE(ours == judged);
  }
}

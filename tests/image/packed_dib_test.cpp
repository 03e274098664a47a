#include "image/packed_dib.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "support/bmp_fixtures.h"
#include "support/test_support.h"

using fixtures::BmpSpec;
using fixtures::MakeBmp;
using image::TPackedDIB;

namespace {

uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

// The invariants every loaded, attached or read picture keeps.
void ExpectConsistent(const TPackedDIB& p) {
  ASSERT_NE(p.Info, nullptr);
  EXPECT_EQ(p.Info->biClrUsed, p.ColorsUsed);
  EXPECT_EQ(p.InfoSize, 40 + 4 * static_cast<int32_t>(p.ColorsUsed));
  EXPECT_EQ(p.Stride, image::RowStride(p.Width, p.BitCount));
  EXPECT_EQ(p.BitsSize, p.Stride * p.Height);
  EXPECT_EQ(p.Info->biWidth, p.Width);
  EXPECT_EQ(p.Info->biHeight, p.Height);
  ASSERT_EQ(p.RowCount, p.Height);
  for (int32_t r = 0; r < p.Height; ++r)
    EXPECT_EQ(p.RowTable[r], p.Bits + p.Stride * (p.Height - 1 - r));
}

}  // namespace

TEST(PackedDIB, ColorCountAndRowStride) {
  EXPECT_EQ(image::ColorCount(1), 2u);
  EXPECT_EQ(image::ColorCount(2), 4u);
  EXPECT_EQ(image::ColorCount(4), 16u);
  EXPECT_EQ(image::ColorCount(8), 256u);
  EXPECT_EQ(image::ColorCount(16), 0u);
  EXPECT_EQ(image::ColorCount(24), 0u);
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

// An OS/2 file: 12-byte header with 16-bit sizes and 3-byte colour table entries.
std::vector<uint8_t> CoreBmp(uint16_t width, uint16_t height, uint16_t bitCount,
                             const std::vector<uint32_t>& table,
                             const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> v = {'B', 'M'};
  fixtures::Put32(v, 0);
  fixtures::Put32(v, 0);
  fixtures::Put32(v, static_cast<uint32_t>(26 + 3 * table.size()));
  fixtures::Put32(v, 12);
  for (uint16_t x : {width, height, uint16_t{1}, bitCount}) fixtures::Put16(v, x);
  for (uint32_t c : table)
    for (int i = 0; i < 3; ++i) v.push_back(static_cast<uint8_t>(c >> (8 * i)));
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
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
      {"8 bits", CoreBmp(2, 2, 8, grey, mapped),
       BmpSpec{.width = 2, .height = 2, .bitCount = 8, .table = grey, .pixels = mapped}},
      {"24 bits", CoreBmp(2, 2, 24, {}, rgb), BmpSpec{.width = 2, .height = 2, .pixels = rgb}},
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
  s.colorsUsed = 4;
  s.table = {0, 0xFF0000, 0x00FF00, 0x0000FF};
  // Bottom row: run of 3 x 1, literal 2 3 1; end of line; top row: move 2 right, run 2 x 3.
  s.pixels = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
  TPackedDIB p;
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(s)));
  ExpectConsistent(p);
  EXPECT_EQ(p.Compression, platform::BI_RGB);
  EXPECT_EQ(std::vector<uint8_t>(p.Bits, p.Bits + 6), (std::vector<uint8_t>{1, 1, 1, 2, 3, 1}));
  EXPECT_EQ(std::vector<uint8_t>(p.RowTable[0], p.RowTable[0] + 6),
            (std::vector<uint8_t>{0, 0, 3, 3, 0, 0}));

  BmpSpec f = s;
  f.bitCount = 4;
  f.compression = platform::BI_RLE4;
  // Run of 5 alternating 1 and 2, literal 3 pixels 3 0 1, end of picture.
  f.pixels = {5, 0x12, 0, 3, 0x30, 0x10, 0, 1};
  ASSERT_TRUE(p.LoadFromStream(MakeBmp(f)));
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
  EXPECT_EQ(p.Bits, frame.data() + 1064);
  EXPECT_EQ(p.Bits[0], 77);
  uint32_t used;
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
  EXPECT_EQ(q.Width, 3);  // unchanged
  EXPECT_THROW(p.SaveToFile(dir.File("no/such/folder.bmp")), platform::FileError);
  TPackedDIB empty;
  EXPECT_FALSE(empty.SaveToFile(dir.File("empty.bmp")));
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
  ASSERT_TRUE(surface.SetSize(100, 100));
  p.DrawToBitmap(surface);
  EXPECT_EQ(surface.Width(), 5);
  EXPECT_EQ(surface.Height(), 2);
  ASSERT_EQ(surface.Palette().size(), 256u);
  EXPECT_EQ(surface.Palette()[2].rgbRed, 255);
  EXPECT_EQ(surface.Row(0)[2], 255);  // top row red (blue, green, red order)
  EXPECT_EQ(surface.Row(1)[0], 255);  // bottom row blue

  TPackedDIB empty;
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
  seeds.push_back(
      {CoreBmp(40, 40, 8, std::vector<uint32_t>(256, 0x123456), std::vector<uint8_t>(40 * 40, 9)),
       image::TPixelSource::FileRows});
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

/*
 * Builds Targa files in memory, converts them with TargaToBMP and checks the BMP that comes out. A
 * Tga holds the header fields and the parts that follow, File turns it into bytes, and Convert
 * runs the conversion, checks the BMP's layout and returns a parsed view whose rows are top first.
 * For the table of pixel types, MakePicture supplies the expected rows, StoredOrder puts them in
 * file order and RunLength then packs them where the type asks for it. The remaining tests write
 * their bytes by hand to reach packet overruns, colour maps, short files and refused headers.
 */
#include "image/targa.h"

#include <gtest/gtest.h>

#include <array>

#include "image/jpeg_test_support.h"

using image::TargaToBMP;
using testing_support::BmpView;
using testing_support::ParseBmp;

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;  // top row first

// A Targa file in parts; the defaults describe an uncompressed 24-bit picture, bottom row first,
// without a map. The lengths in the header are not checked against the data, so a test can claim
// more map entries or pixels than it supplies. The ID can have at most 255 bytes, because its
// length is stored in one.
struct Tga {
  uint8_t type = 2, depth = 24, descriptor = 0, mapType = 0, mapBits = 0;
  uint16_t width = 0, height = 0, mapLength = 0;
  Bytes id, map, data;

  Bytes File() const {
    // The fixed 18-byte header. Two-byte numbers go low byte first: a width of 40000 (0x9C40) is
    // written as 0x40, 0x9C. The zeros stand for the first map index and the picture's origin.
    Bytes f = {static_cast<uint8_t>(id.size()),
               mapType,
               type,
               0,
               0,
               static_cast<uint8_t>(mapLength),
               static_cast<uint8_t>(mapLength >> 8),
               mapBits,
               0,
               0,
               0,
               0,
               static_cast<uint8_t>(width),
               static_cast<uint8_t>(width >> 8),
               static_cast<uint8_t>(height),
               static_cast<uint8_t>(height >> 8),
               depth,
               descriptor};
    // The format fixes this order, so a converter must step over the ID and the map to reach the
    // pixels.
    f.insert(f.end(), id.begin(), id.end());
    f.insert(f.end(), map.begin(), map.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
  }
};

// Pixels come in runs of three along the stored order, so run-length packets cross row ends.
Rows MakePicture(int width, int height, int pixelBytes) {
  Rows rows(height);
  // In top-down order with a width of 5, pixels 3, 4 and 5 all start with byte 1 * 37 + 5 = 42, so
  // that run covers the end of row 0 and the start of row 1. The j * 11 term makes the bytes
  // within a pixel differ, which exposes swapped channels.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int j = 0; j < pixelBytes; ++j)
        rows[y].push_back(static_cast<uint8_t>(((y * width + x) / 3) * 37 + j * 11 + 5));
  return rows;
}

// Joins the rows in the order a file stores them: from the last row up unless topDown is set.
// Targa rows are packed, so no padding goes between them.
Bytes StoredOrder(const Rows& rows, bool topDown) {
  Bytes out;
  for (size_t k = 0; k < rows.size(); ++k) {
    const Bytes& r = rows[topDown ? k : rows.size() - 1 - k];
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Greedy run-length coding: repeats of two or more become run packets, the rest raw packets.
Bytes RunLength(const Bytes& stored, size_t pixelBytes) {
  const size_t n = stored.size() / pixelBytes;
  auto same = [&](size_t a, size_t b) {
    return std::equal(stored.begin() + a * pixelBytes, stored.begin() + (a + 1) * pixelBytes,
                      stored.begin() + b * pixelBytes);
  };
  Bytes out;
  size_t i = 0;
  while (i < n) {
    // A packet keeps its count less one in 7 bits, so 128 pixels is the most it can hold.
    size_t run = 1;
    while (i + run < n && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      // The high bit marks a run, and the pixel follows once: three equal pixels give 0x82 and one
      // pixel.
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), stored.begin() + i * pixelBytes, stored.begin() + (i + 1) * pixelBytes);
      i += run;
      continue;
    }
    // The pixel at i differs from the next one, or the run above would have taken it, so it is raw
    // for certain. The packet then grows until the following pixel starts a repeat, which is left
    // for a run packet of its own.
    size_t raw = 1;
    while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) ++raw;
    // Raw packets have the high bit clear: four pixels give 0x03 and then all four.
    out.push_back(static_cast<uint8_t>(raw - 1));
    out.insert(out.end(), stored.begin() + i * pixelBytes, stored.begin() + (i + raw) * pixelBytes);
    i += raw;
  }
  return out;
}

// Converts a file that is expected to succeed and checks what holds for all such BMPs before
// handing back the parsed view, so the tests need only compare colours and rows.
BmpView Convert(const Tga& tga) {
  Bytes bmp;
  EXPECT_TRUE(TargaToBMP(tga.File(), bmp));
  BmpView v = ParseBmp(bmp);
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.fileSize, bmp.size());
  // The file header takes 14 bytes and the info header 40, followed by 4 bytes a table entry; with
  // 256 entries the pixels start at 1078.
  EXPECT_EQ(v.pixelOffset, 54 + 4 * v.table.size());
  EXPECT_EQ(bmp.size(), v.pixelOffset + v.stride * v.rows.size());
  // Row padding is zero.
  const size_t used = v.rows.empty() ? 0 : v.rows[0].size();
  for (size_t r = 0; r < v.rows.size(); ++r)
    for (size_t b = used; b < v.stride; ++b) EXPECT_EQ(bmp[v.pixelOffset + r * v.stride + b], 0);
  return v;
}

// Checks that the entries from `from` on are grey levels equal to their own index. The ASSERT
// leaves only this helper, so the calling test goes on after a failure.
void ExpectGreyRamp(const BmpView& v, size_t from = 0) {
  for (size_t i = from; i < v.table.size(); ++i) {
    const auto& q = v.table[i];
    ASSERT_TRUE(q.rgbBlue == i && q.rgbGreen == i && q.rgbRed == i && q.rgbReserved == 0) << i;
  }
}

struct PixelCase {
  uint8_t type, depth;
  uint16_t width, height;
  bool topDown;
};

}  // namespace

TEST(TargaToBMP, EveryTypeAndDepthGivesTheStoredPixelsUpright) {
  const PixelCase cases[] = {
      {2, 24, 4, 3, false},  // rows need no padding: one block
      {2, 24, 5, 3, false},  // 15-byte rows padded to 16
      {2, 16, 5, 2, false},  {2, 32, 3, 4, true},  {3, 8, 7, 3, false},   {1, 8, 6, 2, true},
      {10, 24, 5, 4, false}, {10, 24, 5, 4, true}, {10, 16, 6, 3, false}, {10, 32, 5, 3, true},
      {11, 8, 9, 2, false},  {9, 8, 5, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " depth " << int(c.depth)
                                    << " width " << c.width << (c.topDown ? " top-down" : ""));
    const size_t pixelBytes = c.depth / 8;
    const Rows picture = MakePicture(c.width, c.height, static_cast<int>(pixelBytes));
    Tga tga;
    tga.type = c.type;
    tga.depth = c.depth;
    tga.width = c.width;
    tga.height = c.height;
    // Bit 0x20 says the top row comes first and must agree with the order given to StoredOrder, or
    // the picture would come out upside down.
    tga.descriptor = c.topDown ? 0x28 : 0x08;  // other descriptor bits are ignored
    tga.data = StoredOrder(picture, c.topDown);
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3. Packing comes after the ordering
    // because packets follow the file's order and not the picture's.
    if (c.type >= 9) tga.data = RunLength(tga.data, pixelBytes);
    const BmpView v = Convert(tga);
    EXPECT_EQ(v.info.biBitCount, c.depth);
    EXPECT_EQ(v.info.biWidth, c.width);
    EXPECT_EQ(v.info.biHeight, c.height);
    EXPECT_EQ(v.info.biPlanes, 1);
    EXPECT_EQ(v.info.biCompression, 0u);
    EXPECT_EQ(v.info.biClrUsed, c.depth == 8 ? 256u : 0u);
    EXPECT_EQ(v.rows, picture);
    if (c.depth == 8) ExpectGreyRamp(v);  // no map: grey levels
  }
}

TEST(TargaToBMP, RunLengthPacketsStopAtTheLastPixel) {
  const Bytes pixel = {1, 2, 3};
  Tga tga;
  tga.type = 10;
  tga.width = 3;
  tga.height = 2;
  tga.data = {0xFF, 1, 2, 3};  // a run of 128 for 6 pixels
  EXPECT_EQ(Convert(tga).rows, Rows(2, {1, 2, 3, 1, 2, 3, 1, 2, 3}));
  tga.descriptor = 0x20;  // the last pixel now ends the first BMP row: an overrun hits padding
  EXPECT_EQ(Convert(tga).rows, Rows(2, {1, 2, 3, 1, 2, 3, 1, 2, 3}));
  tga.descriptor = 0;

  tga.height = 1;
  // The fourth pixel, 6, 6, 6, has no place in the picture and must be dropped.
  tga.data = {0x03, 9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6};  // four raw pixels for three
  EXPECT_EQ(Convert(tga).rows, Rows(1, {9, 9, 9, 8, 8, 8, 7, 7, 7}));
}

TEST(TargaToBMP, ColourMapsBecomeTheColourTable) {
  struct MapCase {
    uint8_t bits;
    uint16_t length;
    size_t idLength;
  };
  for (const MapCase& c : {MapCase{24, 256, 0}, MapCase{32, 256, 20}, MapCase{15, 256, 0},
                           MapCase{16, 16, 0}, MapCase{24, 300, 3}}) {
    SCOPED_TRACE(testing::Message() << int(c.bits) << "-bit map of " << c.length);
    Tga tga;
    tga.type = 1;
    tga.depth = 8;
    tga.mapType = 1;
    tga.mapBits = c.bits;
    tga.mapLength = c.length;
    tga.id.assign(c.idLength, 0xEE);
    tga.width = 4;
    tga.height = 1;
    std::vector<std::array<uint8_t, 3>> expected;  // blue, green, red
    for (unsigned i = 0; i < c.length; ++i) {
      if (c.bits == 15 || c.bits == 16) {
        // The three channels follow different formulas, so a mix-up shows. Entry 1 has red 1,
        // green 7, blue 30 and is stored as 0x84FE.
        const unsigned r = i & 31, g = (i * 7) & 31, b = (31 - i) & 31;
        const unsigned word = 0x8000 | (r << 10) | (g << 5) | b;  // bit 15 is not colour
        tga.map.push_back(static_cast<uint8_t>(word));
        tga.map.push_back(static_cast<uint8_t>(word >> 8));
        // Widens 5 bits to 8 by repeating the top bits at the bottom, so 31 becomes 255 and not
        // 248; 30 becomes 247.
        auto to8 = [](unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); };
        expected.push_back({to8(b), to8(g), to8(r)});
      } else {
        const std::array<uint8_t, 3> e = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                                          static_cast<uint8_t>(255 - i)};
        tga.map.insert(tga.map.end(), e.begin(), e.end());
        if (c.bits == 32) tga.map.push_back(0x80);  // alpha, dropped
        expected.push_back(e);
      }
    }
    tga.data = {0, 1, 2, 3};
    const BmpView v = Convert(tga);
    ASSERT_EQ(v.table.size(), 256u);
    // The BMP table stops at 256 entries. The last 44 of the 300-entry map are not used, but still
    // have to be skipped to find the pixels.
    for (size_t i = 0; i < std::min<size_t>(c.length, 256); ++i) {
      const auto& q = v.table[i];
      ASSERT_EQ((std::array<uint8_t, 3>{q.rgbBlue, q.rgbGreen, q.rgbRed}), expected[i]) << i;
      ASSERT_EQ(q.rgbReserved, 0);
    }
    ExpectGreyRamp(v, c.length);               // entries the map lacks
    EXPECT_EQ(v.rows, Rows(1, {0, 1, 2, 3}));  // found behind the ID and the whole map
  }

  // A map on a true-colour picture is skipped; the BMP has no table.
  Tga tga;
  // The type stays 2, so the 5 entries of 3 bytes are only 15 bytes to pass over.
  tga.mapType = 1;
  tga.mapBits = 24;
  tga.mapLength = 5;
  tga.map.assign(15, 0x77);
  tga.width = 1;
  tga.height = 1;
  tga.data = {4, 5, 6};
  const BmpView v = Convert(tga);
  EXPECT_TRUE(v.table.empty());
  EXPECT_EQ(v.rows, Rows(1, {4, 5, 6}));
}

TEST(TargaToBMP, OneBitPicturesKeepPartialBytesAndGetTwoColours) {
  Tga tga;
  tga.type = 3;
  tga.depth = 1;
  tga.width = 10;  // two stored bytes per row
  tga.height = 2;
  // Of the second byte in a row only the top two bits are pixels, yet the byte is expected back
  // whole.
  tga.data = {0xF0, 0x40, 0xB3, 0xC0};  // bottom row first
  BmpView v = Convert(tga);
  ASSERT_EQ(v.table.size(), 2u);
  EXPECT_EQ(v.table[0].rgbRed, 0);
  EXPECT_EQ(v.table[1].rgbRed, 255);
  EXPECT_EQ(v.table[1].rgbBlue, 255);
  EXPECT_EQ(v.stride, 4u);
  EXPECT_EQ(v.rows, (Rows{{0xB3, 0xC0}, {0xF0, 0x40}}));

  // The same pixels with a two-entry map: its colours, stored blue, green, red, replace black and
  // white.
  tga.type = 1;
  tga.mapType = 1;
  tga.mapBits = 24;
  tga.mapLength = 2;
  tga.map = {10, 20, 30, 40, 50, 60};
  v = Convert(tga);
  ASSERT_EQ(v.table.size(), 2u);
  EXPECT_EQ(v.table[1].rgbBlue, 40);
  EXPECT_EQ(v.table[1].rgbRed, 60);
}

TEST(TargaToBMP, ShortFilesLoadWithZerosForWhatIsMissing) {
  Tga tga;
  tga.width = 4;
  tga.height = 3;
  tga.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};  // bottom row and two bytes
  BmpView v = Convert(tga);
  EXPECT_EQ(v.rows[2], Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(v.rows[1], Bytes({13, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v.rows[0], Bytes(12, 0));

  tga.type = 10;
  tga.descriptor = 0x20;
  tga.data = {0x82, 7, 7, 7, 0x7F, 1, 2};  // a run, then a raw packet that breaks off
  v = Convert(tga);
  // Three pixels come from the run; the fourth gets the two bytes left, and its last byte stays
  // zero.
  EXPECT_EQ(v.rows[0], Bytes({7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 2, 0}));
  EXPECT_EQ(v.rows[2], Bytes(12, 0));

  // A map that claims more entries than the file holds.
  Tga mapped;
  mapped.type = 1;
  mapped.depth = 8;
  mapped.mapType = 1;
  mapped.mapBits = 24;
  mapped.mapLength = 256;
  // Two whole entries and one byte of a third. The broken entry is not used, so grey levels begin
  // at 2, and no bytes remain for the pixels.
  mapped.map = {1, 2, 3, 4, 5, 6, 7};
  mapped.width = 2;
  mapped.height = 2;
  v = Convert(mapped);
  EXPECT_EQ(v.table[1].rgbBlue, 4);
  EXPECT_EQ(v.table[1].rgbRed, 6);
  ExpectGreyRamp(v, 2);
  EXPECT_EQ(v.rows, Rows(2, {0, 0}));
}

TEST(TargaToBMP, RefusesWhatItCannotConvert) {
  struct Refused {
    const char* why;
    uint8_t type, depth, mapType, mapBits;
    uint16_t width, height;
  };
  const Refused cases[] = {
      {"no image", 0, 24, 0, 0, 2, 2},
      {"type 32", 32, 24, 0, 0, 2, 2},
      {"type 33", 33, 8, 0, 0, 2, 2},
      {"depth 15", 2, 15, 0, 0, 2, 2},
      {"depth 4", 1, 4, 0, 0, 2, 2},
      {"zero width", 2, 24, 0, 0, 0, 2},
      {"zero height", 2, 24, 0, 0, 2, 0},
      {"1-bit run-length", 11, 1, 0, 0, 8, 1},
      {"8-bit map entries", 1, 8, 1, 8, 2, 2},
      {"too wide", 2, 8, 0, 0, 40000, 1},
      {"block over 1 GiB", 2, 32, 0, 0, 32768, 32768},
      {"largest lying header", 10, 32, 0, 0, 65535, 65535},
  };
  for (const auto& c : cases) {
    Tga tga;
    tga.type = c.type;
    tga.depth = c.depth;
    tga.mapType = c.mapType;
    tga.mapBits = c.mapBits;
    tga.mapLength = c.mapType ? 2 : 0;
    tga.width = c.width;
    tga.height = c.height;
    // There is data behind the header, so it is not an empty file that causes the refusal.
    tga.data.assign(64, 0x81);
    // Old contents in the output show that a refusal empties it.
    Bytes bmp = {1, 2, 3};
    EXPECT_FALSE(TargaToBMP(tga.File(), bmp)) << c.why;
    EXPECT_TRUE(bmp.empty()) << c.why;
  }
  Bytes bmp;
  EXPECT_FALSE(TargaToBMP(Bytes(17, 2), bmp));  // shorter than a header
}

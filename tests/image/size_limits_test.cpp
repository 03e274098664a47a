// Headers that ask for more memory than the limits fail before anything is allocated.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "image/packed_dib.h"
#include "image/size_limits.h"
#include "image/targa.h"
#include "support/bmp_fixtures.h"

namespace {

// A BMP header and nothing else, claiming width x height.
std::vector<uint8_t> BmpHeader(int32_t width, int32_t height, uint16_t bits) {
  return fixtures::MakeBmp({.width = width, .height = height, .bitCount = bits});
}

std::vector<uint8_t> TargaHeader(uint16_t width, uint16_t height, uint8_t depth) {
  std::vector<uint8_t> t(18, 0);
  t[2] = 2;
  std::memcpy(&t[12], &width, 2);
  std::memcpy(&t[14], &height, 2);
  t[16] = depth;
  return t;
}

// A whole uncompressed Targa picture (bottom-up, zero pixels).
std::vector<uint8_t> TargaPicture(uint16_t width, uint16_t height, uint8_t depth) {
  std::vector<uint8_t> t = TargaHeader(width, height, depth);
  t.resize(t.size() + size_t{width} * height * (depth / 8), 0x40);
  return t;
}

// A baseline JPEG header up to its frame header, claiming width x height.
std::vector<uint8_t> JpegHeader(uint16_t width, uint16_t height) {
  std::vector<uint8_t> j = {0xFF,
                            0xD8,
                            0xFF,
                            0xC0,
                            0x00,
                            0x11,
                            0x08,
                            static_cast<uint8_t>(height >> 8),
                            static_cast<uint8_t>(height),
                            static_cast<uint8_t>(width >> 8),
                            static_cast<uint8_t>(width),
                            0x03,
                            0x01,
                            0x22,
                            0x00,
                            0x02,
                            0x11,
                            0x01,
                            0x03,
                            0x11,
                            0x01};
  return j;
}

}  // namespace

TEST(SizeLimits, HugeHeadersFailWithinASmallPeakOfMemory) {
  pid_t pid = fork();
  if (pid == 0) {
    bool allFailed = true;
    image::TPackedDIB dib;
    int n = 0;
    auto refused = [&](bool accepted) {
      ++n;
      if (accepted) std::fprintf(stderr, "header %d was accepted\n", n);
      allFailed &= !accepted;
    };
    for (auto& h : {BmpHeader(40000, 100, 24), BmpHeader(100, -40000, 24),
                    BmpHeader(30000, 30000, 32), BmpHeader(32768, 32768, 16), BmpHeader(0, 10, 24)})
      refused(dib.LoadFromStream(h));
    std::vector<uint8_t> bmp;
    for (auto& t :
         {TargaHeader(65535, 65535, 32), TargaHeader(40000, 2, 24), TargaHeader(0, 5, 24)})
      refused(image::TargaToBMP(t, bmp));
    image::TJPEGDecodeSettings plain;
    plain.Quantize = false;
    for (auto& j : {JpegHeader(65500, 65500), JpegHeader(40000, 8), JpegHeader(0, 8)})
      refused(image::DecodeJPEGStream(j, bmp, plain));
    // A short file claiming a picture of exactly the limit loads, with zeros for what it lacks,
    // without touching the memory it does not fill.
    allFailed &= dib.LoadFromStream(BmpHeader(16384, -16384, 32)) && dib.BitsSize == (1 << 30);
    dib.Release();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Exit status 0: all as expected and the peak stayed under 256 MiB.
    _exit(!allFailed ? 1 : (u.ru_maxrss > 256 * 1024 ? 2 : 0));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1)
      << "a header beyond the limits was accepted, or one within them refused";
  EXPECT_NE(WEXITSTATUS(status), 2) << "peak memory passed 256 MiB";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SizeLimits, AShortTopDownFileKeepsItsRowsAtTheTop) {
  // Four rows of 4 pixels at 8 bits, top-down, but the file holds only the first two rows.
  std::vector<uint8_t> b = fixtures::MakeBmp({.width = 4,
                                              .height = -4,
                                              .bitCount = 8,
                                              .table = std::vector<uint32_t>(256, 0),
                                              .pixels = {1, 1, 1, 1, 2, 2, 2, 2}});
  image::TPackedDIB dib;
  ASSERT_TRUE(dib.LoadFromStream(b));
  ASSERT_EQ(dib.BitsSize, 16);
  // Bottom-up now: the last two rows in memory are the picture's top rows.
  const std::vector<uint8_t> want = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 1, 1};
  EXPECT_EQ(std::vector<uint8_t>(dib.Bits, dib.Bits + 16), want);
  EXPECT_EQ(dib.RowTable[0][0], 1);  // the row table starts at the top
}

// A caller's limits hold in every loader: a picture exactly at them loads, one a pixel or a byte
// over them fails.
TEST(SizeLimits, CallerSetLimitsAreHonoured) {
  using Load = std::function<bool(const image::TSizeLimits&)>;
  auto bmp = [](int32_t w, int32_t h, uint16_t bits) -> Load {
    const std::vector<uint8_t> file = fixtures::MakeBmp(
        {.width = w,
         .height = h,
         .bitCount = bits,
         .table = std::vector<uint32_t>(bits <= 8 ? 1u << bits : 0, 0),
         .pixels = std::vector<uint8_t>(
             static_cast<size_t>(image::RowStride(w, bits)) * static_cast<size_t>(h < 0 ? -h : h),
             7)});
    return [file](const image::TSizeLimits& limits) {
      image::TPackedDIB dib;
      return dib.LoadFromStream(file, {}, limits);
    };
  };
  auto targa = [](uint16_t w, uint16_t h, uint8_t depth) -> Load {
    const std::vector<uint8_t> file = TargaPicture(w, h, depth);
    return [file](const image::TSizeLimits& limits) {
      std::vector<uint8_t> out;
      return image::TargaToBMP(file, out, limits);
    };
  };
  // JPEG pictures come from our encoder; 24 bits out, so the pixel block is 3 bytes a pixel.
  auto jpeg = [](int32_t w, int32_t h) -> Load {
    const std::vector<uint8_t> source = fixtures::MakeBmp(
        {.width = w,
         .height = h,
         .pixels = std::vector<uint8_t>(
             static_cast<size_t>(image::RowStride(w, 24)) * static_cast<size_t>(h), 90)});
    std::vector<uint8_t> file;
    image::TJPEGEncodeSettings encode;
    EXPECT_TRUE(image::EncodeJPEGStream(source, file, encode));
    return [file](const image::TSizeLimits& limits) {
      std::vector<uint8_t> out;
      image::TJPEGDecodeSettings plain;
      plain.Quantize = false;
      return image::DecodeJPEGStream(file, out, plain, limits);
    };
  };
  auto encode = [](int32_t w, int32_t h) -> Load {
    const std::vector<uint8_t> source = fixtures::MakeBmp(
        {.width = w,
         .height = h,
         .pixels = std::vector<uint8_t>(
             static_cast<size_t>(image::RowStride(w, 24)) * static_cast<size_t>(h), 90)});
    return [source](const image::TSizeLimits& limits) {
      std::vector<uint8_t> out;
      return image::EncodeJPEGStream(source, out, image::TJPEGEncodeSettings{}, limits);
    };
  };
  struct Case {
    std::string name;
    Load load;
    int32_t longestSide;
    uint64_t blockBytes;  // the rows padded to 4 bytes
  };
  const std::vector<Case> cases = {
      {"BMP 24-bit wide", bmp(40, 3, 24), 40, 120 * 3},
      {"BMP 8-bit tall, top-down", bmp(3, -50, 8), 50, 4 * 50},
      {"BMP 32-bit square", bmp(16, 16, 32), 16, 64 * 16},
      {"BMP 1-bit", bmp(70, 2, 1), 70, 12 * 2},
      {"Targa 24-bit wide", targa(33, 2, 24), 33, 100 * 2},
      {"Targa 32-bit tall", targa(2, 45, 32), 45, 8 * 45},
      {"Targa 8-bit", targa(5, 6, 8), 6, 8 * 6},
      {"JPEG wide", jpeg(37, 8), 37, 112 * 8},
      {"JPEG tall", jpeg(8, 41), 41, 24 * 41},
      {"JPEG encoding", encode(19, 23), 23, 60 * 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const image::TSizeLimits at{.MaxDimension = c.longestSide, .MaxPixelBlockBytes = c.blockBytes};
    EXPECT_TRUE(c.load(image::TSizeLimits{})) << "refused within the program's limits";
    EXPECT_TRUE(c.load(at)) << "refused at the limits";
    image::TSizeLimits side = at;
    side.MaxDimension -= 1;
    EXPECT_FALSE(c.load(side)) << "a side one pixel over the limit was accepted";
    image::TSizeLimits block = at;
    block.MaxPixelBlockBytes -= 1;
    EXPECT_FALSE(c.load(block)) << "a pixel block one byte over the limit was accepted";
  }
}

// Limits above the program's own are held to them: the sizes must still fit the picture record.
TEST(SizeLimits, LimitsAboveTheProgramsCountAsTheProgramsOwn) {
  const image::TSizeLimits wide{.MaxDimension = 1 << 30, .MaxPixelBlockBytes = 1ull << 40};
  image::TPackedDIB dib;
  EXPECT_FALSE(dib.LoadFromStream(BmpHeader(40000, 1, 8), {}, wide));
  EXPECT_FALSE(dib.LoadFromStream(BmpHeader(32768, 32768, 16), {}, wide));
  std::vector<uint8_t> out;
  EXPECT_FALSE(image::TargaToBMP(TargaHeader(40000, 2, 24), out, wide));
  image::TJPEGDecodeSettings plain;
  plain.Quantize = false;
  EXPECT_FALSE(image::DecodeJPEGStream(JpegHeader(40000, 8), out, plain, wide));
}

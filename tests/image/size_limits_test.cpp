// Headers that ask for more memory than the limits fail before anything is allocated.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "image/jpeg.h"
#include "image/packed_dib.h"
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

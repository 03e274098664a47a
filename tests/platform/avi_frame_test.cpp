#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "platform/avifile/avifile.h"
#include "platform/avifile/compressed_stream.h"
#include "platform/avifile/frame_getter.h"
#include "platform/vcm_pictures_test.h"
#include "support/test_support.h"

using namespace platform;
using namespace vcm_test;

namespace {

// An ffmpeg-made AVI of 12 test pictures with PCM audio; false when ffmpeg cannot make it.
bool FfmpegAvi(const std::string& path, const std::vector<std::string>& videoArgs, int w = 64,
               int h = 48) {
  std::vector<std::string> argv = {
      "ffmpeg",
      "-v",
      "error",
      "-y",
      "-f",
      "lavfi",
      "-i",
      "testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) + ":rate=10:duration=1.2",
      "-f",
      "lavfi",
      "-i",
      "sine=frequency=440:sample_rate=22050:duration=1.2"};
  argv.insert(argv.end(), videoArgs.begin(), videoArgs.end());
  for (const char* a : {"-c:a", "pcm_s16le", "-f", "avi"}) argv.push_back(a);
  argv.push_back(path);
  std::string err;
  return testing_support::RunProgram(argv, nullptr, &err) == 0;
}

struct Source {
  const char* name;
  std::vector<std::string> args;
  int bits;          // what the frame getter hands out
  double tolerance;  // against ffmpeg's own decode to BGR
  friend void PrintTo(const Source& c, std::ostream* os) { *os << c.name; }
};

class AviFrameFromFfmpeg : public ::testing::TestWithParam<Source> {};

struct Reader {
  AviFileRef file;
  AviStreamRef video;
  std::unique_ptr<GetFrame> getter;
  GetFrame* frames = nullptr;  // the getter, borrowed
  explicit Reader(const std::string& path) {
    if (AVIFileOpen(file.put(), path, OF_READ) != AVIERR_OK) return;
    if (AVIFileGetStream(file.get(), video.put(), streamtypeVIDEO, 0) != AVIERR_OK) return;
    getter = AVIStreamGetFrameOpen(video.get(), nullptr);
    frames = getter.get();
  }
};

BITMAPINFOHEADER HeaderOf(const void* dib) {
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, dib, sizeof(bi));
  return bi;
}

}  // namespace

// In order and at random, every frame is the picture ffmpeg decodes there.
TEST_P(AviFrameFromFfmpeg, FramesAreFfmpegsPictures) {
  const Source s = GetParam();
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string path = dir.File("in.avi");
  REQUIRE_INSTALLED(FfmpegAvi(path, s.args), std::string("ffmpeg's ") + s.name + " encoder");
  // Files with B-frames start late in ffmpeg's time; its decoded pictures in order are the judge.
  const auto expected = FfmpegBgrFrames(path, 64, 48, true);
  ASSERT_EQ(expected.size(), 12u);

  Reader r(path);
  ASSERT_NE(r.frames, nullptr) << s.name;
  ASSERT_EQ(AVIStreamLength(r.video.get()), 12);
  std::vector<int> order;
  for (int i = 0; i < 12; ++i) order.push_back(i);
  for (int i : {11, 0, 7, 3, 3, 9, 1, 10}) order.push_back(i);
  for (int n : order) {
    const void* dib = AVIStreamGetFrame(r.frames, n).data();
    ASSERT_NE(dib, nullptr) << s.name << " frame " << n;
    const BITMAPINFOHEADER bi = HeaderOf(dib);
    EXPECT_EQ(bi.biBitCount, s.bits);
    EXPECT_EQ(bi.biCompression, BI_RGB);
    EXPECT_EQ(bi.biWidth, 64);
    EXPECT_EQ(bi.biHeight, 48);  // bottom-up
    EXPECT_LE(DifferenceToBgr(static_cast<const uint8_t*>(dib), expected[n]), s.tolerance)
        << s.name << " frame " << n;
  }
  EXPECT_TRUE(AVIStreamGetFrame(r.frames, 12).empty());
  EXPECT_TRUE(AVIStreamGetFrame(r.frames, -1).empty());
}

// The same conversion to BGR as ffmpeg's; a little room for rounding in the YUV codecs.
INSTANTIATE_TEST_SUITE_P(
    Codecs, AviFrameFromFfmpeg,
    ::testing::Values(Source{"raw24", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 24, 0},
                      Source{"raw8", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}, 8, 0},
                      Source{"mjpeg", {"-c:v", "mjpeg", "-q:v", "3"}, 24, 0.5},
                      Source{"msvideo1", {"-c:v", "msvideo1"}, 24, 0},
                      Source{"cinepak", {"-c:v", "cinepak"}, 24, 0},
                      Source{"mpeg4", {"-c:v", "mpeg4", "-bf", "2", "-g", "5"}, 24, 0.5},
                      Source{"h264", {"-c:v", "libx264", "-g", "5", "-bf", "2"}, 24, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

// Uncompressed pictures of every depth come back in their own format, bottom-up.
TEST(AviFrame, UncompressedFramesKeepTheirFormat) {
  testing_support::TempDir dir;
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    for (bool topDown : {false, true}) {
      const std::string path = dir.File("raw.avi");
      const int w = 13, h = 5;
      auto format = Format(w, h, bits);
      BITMAPINFOHEADER bi = HeaderOf(format.data());
      if (topDown) bi.biHeight = -h;
      std::memcpy(format.data(), &bi, sizeof(bi));
      std::vector<uint8_t> px(Stride(w, bits) * h);
      for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + bits);
      {
        NewVideoAvi avi(path, w, h, 5);
        ASSERT_EQ(avi.result, AVIERR_OK);
        ASSERT_EQ(SetFormat(avi.plain, 0, format), AVIERR_OK);
        ASSERT_EQ(WriteSample(avi.plain, 0, px, AVIIF_KEYFRAME), AVIERR_OK);
      }
      Reader r(path);
      ASSERT_NE(r.frames, nullptr) << bits;
      const uint8_t* dib = AVIStreamGetFrame(r.frames, 0).data();
      ASSERT_NE(dib, nullptr) << bits;
      const BITMAPINFOHEADER got = HeaderOf(dib);
      EXPECT_EQ(got.biBitCount, bits);
      EXPECT_EQ(got.biHeight, h);
      const size_t head = PixelOffset(dib);
      EXPECT_EQ(std::memcmp(dib + sizeof(BITMAPINFOHEADER), format.data() + sizeof(bi),
                            format.size() - sizeof(bi)),
                0);
      const size_t stride = Stride(w, bits);
      for (int y = 0; y < h; ++y) {
        const int from = topDown ? h - 1 - y : y;
        EXPECT_EQ(std::memcmp(dib + head + y * stride, px.data() + from * stride, stride), 0)
            << bits << " bits, row " << y << (topDown ? " top-down" : "");
      }
    }
  }
}

// Skipped positions show the picture before them; palette changes apply from their position.
TEST(AviFrame, EmptyFramesAndPaletteChanges) {
  testing_support::TempDir dir;
  for (const char* code : {"", "MJPG"}) {
    const std::string path = dir.File("gaps.avi");
    const int w = 32, h = 16;
    const auto first = Format(w, h, 8), second = Format(w, h, 8, 90);
    {
      NewVideoAvi avi(path, w, h, 5);
      ASSERT_EQ(avi.result, AVIERR_OK);
      PAVISTREAM s = avi.plain;
      AviStreamRef compressed;
      if (*code) {
        AVICOMPRESSOPTIONS o;
        o.fccHandler = mmioStringToFOURCC(code);
        o.dwQuality = 10000;
        ASSERT_EQ(AVIMakeCompressedStream(compressed.put(), avi.plain, &o, nullptr), AVIERR_OK);
        s = compressed.get();
      }
      ASSERT_EQ(SetFormat(s, 0, first), AVIERR_OK);
      ASSERT_EQ(WriteSample(s, 0, Pixels(w, h, 8, 0), AVIIF_KEYFRAME), AVIERR_OK);
      // A palette change at 2, where no sample is written.
      if (!*code) {
        ASSERT_EQ(SetFormat(s, 2, second), AVIERR_OK);
      }
      ASSERT_EQ(WriteSample(s, 4, Pixels(w, h, 8, 1), 0), AVIERR_OK);
    }
    Reader r(path);
    ASSERT_NE(r.frames, nullptr);
    ASSERT_EQ(AVIStreamLength(r.video.get()), 5);
    const auto a = Pixels(w, h, 8, 0), b = Pixels(w, h, 8, 1);
    const double tol = *code ? 12 : 0;
    const std::vector<uint8_t>* formats[5] = {&first, &first, &second, &second, &second};
    if (*code) formats[2] = formats[3] = formats[4] = &first;
    const std::vector<uint8_t>* pictures[5] = {&a, &a, &a, &a, &b};
    for (int n : {0, 1, 2, 3, 4, 2, 0}) {
      const uint8_t* dib = AVIStreamGetFrame(r.frames, n).data();
      ASSERT_NE(dib, nullptr) << code << " " << n;
      EXPECT_LE(MeanDifference(dib, *formats[n], pictures[n]->data()), tol)
          << code << " frame " << n;
    }
  }
}

TEST(AviFrame, RunLengthFramesComeOutWithTheirPalette) {
  testing_support::TempDir dir;
  const std::string path = dir.File("rle.avi");
  auto format = Format(4, 2, 8);
  BITMAPINFOHEADER bi = HeaderOf(format.data());
  bi.biCompression = BI_RLE8;
  bi.biSizeImage = 0;
  std::memcpy(format.data(), &bi, sizeof(bi));
  // Bottom row: four of colour 10; top row: two of 200, two of 50; end of picture.
  const std::vector<uint8_t> rle = {4, 10, 0, 0, 2, 200, 2, 50, 0, 1};
  {
    NewVideoAvi avi(path, 4, 2, 5);
    ASSERT_EQ(avi.result, AVIERR_OK);
    ASSERT_EQ(SetFormat(avi.plain, 0, format), AVIERR_OK);
    ASSERT_EQ(WriteSample(avi.plain, 0, rle, AVIIF_KEYFRAME), AVIERR_OK);
  }
  Reader r(path);
  ASSERT_NE(r.frames, nullptr);
  const uint8_t* dib = AVIStreamGetFrame(r.frames, 0).data();
  ASSERT_NE(dib, nullptr);
  const BITMAPINFOHEADER got = HeaderOf(dib);
  ASSERT_TRUE(got.biBitCount == 8 || got.biBitCount == 24);
  const size_t head = PixelOffset(dib);
  auto colour = [&](int index) {
    RGBQUAD q;
    std::memcpy(&q, format.data() + sizeof(bi) + 4 * index, 4);
    return Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue};
  };
  const int expected[2][4] = {{200, 200, 50, 50}, {10, 10, 10, 10}};  // from the top
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const Rgb c = At({dib, head}, dib + head, x, y), e = colour(expected[y][x]);
      EXPECT_EQ(c.r, e.r) << x << "," << y;
      EXPECT_EQ(c.g, e.g) << x << "," << y;
      EXPECT_EQ(c.b, e.b) << x << "," << y;
    }
}

// Where ffprobe finds each video sample's data in a file, and its size.
std::vector<std::pair<size_t, size_t>> VideoSamples(const std::string& path) {
  std::string out;
  testing_support::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "packet=pos,size", "-of", "compact=p=0", path},
                              &out);
  std::vector<std::pair<size_t, size_t>> samples;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    size_t pos = 0, size = 0;
    // "size=...|pos=..." in ffprobe's own order of the fields
    const size_t at = line.find("pos="), sz = line.find("size=");
    if (at == std::string::npos || sz == std::string::npos) continue;
    pos = std::stoull(line.substr(at + 4));
    size = std::stoull(line.substr(sz + 5));
    samples.push_back({pos, size});
  }
  return samples;
}

// Every frame of a getter is null or a whole picture of the stream's size.
void ExpectNullOrWhole(GetFrame* g, const std::string& what) {
  for (int n : {0, 1, 2, 5, 11, 3, 8, 4, 6, 7, 9, 10}) {
    const uint8_t* dib = AVIStreamGetFrame(g, n).data();
    if (!dib) continue;
    const BITMAPINFOHEADER bi = HeaderOf(dib);
    EXPECT_EQ(bi.biWidth, 64) << what << " frame " << n;
    EXPECT_EQ(bi.biHeight, 48) << what << " frame " << n;
    EXPECT_EQ(bi.biBitCount, 24) << what << " frame " << n;
  }
}

// Damaged samples give a null frame or a whole picture, never a crash or a hang; frames the
// damage cannot reach still show ffmpeg's pictures of the whole file, asked for before and
// after the damaged ones.
TEST(AviFrame, DamagedSamplesAreSurvived) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  std::mt19937 rng(3);
  const struct {
    std::vector<std::string> args;
    std::vector<int> damaged;  // samples, in the file's order
    std::vector<int> clean;    // frames whose pictures need none of them
    double tolerance;
  } sources[] = {
      {{"-c:v", "mjpeg"}, {3, 8}, {0, 1, 2, 4, 5, 6, 7, 9, 10, 11}, 0.5},
      // Later pictures build on earlier ones (or, reordered, on a few after them): the damage
      // goes into the second half only.
      {{"-c:v", "msvideo1"}, {6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 5}, 0},
      {{"-c:v", "cinepak"}, {6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 4, 5}, 0},
      {{"-c:v", "libx264", "-g", "4"}, {8, 9, 10, 11}, {0, 1, 2, 3}, 0.5},
      {{"-c:v", "mpeg4", "-bf", "2"}, {8, 9, 10, 11}, {0, 1, 2, 3, 4}, 0.5},
  };
  int judged = 0;
  for (const auto& source : sources) {
    const std::string& name = source.args[1];
    const std::string path = dir.File("src.avi");
    if (!testing_support::Installed(FfmpegAvi(path, source.args), "ffmpeg's " + name + " encoder"))
      continue;
    const std::string good = testing_support::ReadFile(path);
    const auto expected = FfmpegBgrFrames(path, 64, 48, true);
    const auto samples = VideoSamples(path);
    ASSERT_EQ(expected.size(), 12u) << name;
    ASSERT_EQ(samples.size(), 12u) << name;
    ++judged;

    // The middle half of each damaged sample's bytes spoiled.
    std::string bad = good;
    for (int k : source.damaged) {
      const auto [pos, size] = samples[static_cast<size_t>(k)];
      ASSERT_LE(pos + size, bad.size()) << name;
      for (size_t i = pos + size / 4; i < pos + size * 3 / 4; ++i)
        bad[i] = static_cast<char>(rng());
    }
    AviFileRef f;
    ASSERT_EQ(AVIFileOpenMemory(f.put(), bad), AVIERR_OK) << name;
    AviStreamRef v;
    ASSERT_EQ(AVIFileGetStream(f.get(), v.put(), streamtypeVIDEO, 0), AVIERR_OK) << name;
    std::unique_ptr<GetFrame> g = AVIStreamGetFrameOpen(v.get(), nullptr);
    ASSERT_NE(g, nullptr) << name;
    auto expectClean = [&](const char* when) {
      for (int n : source.clean) {
        const uint8_t* dib = AVIStreamGetFrame(g.get(), n).data();
        ASSERT_NE(dib, nullptr) << name << " frame " << n << " " << when;
        EXPECT_LE(DifferenceToBgr(dib, expected[static_cast<size_t>(n)]), source.tolerance)
            << name << " frame " << n << " " << when;
      }
    };
    expectClean("first");
    ExpectNullOrWhole(g.get(), name);
    expectClean("after the damaged frames");

    // Bytes changed anywhere past the headers (the first 4 KiB, so the file still opens).
    for (int round = 0; round < 4; ++round) {
      std::string spoilt = good;
      for (size_t i = 4096 + rng() % 50; i + 4096 < spoilt.size(); i += 20 + rng() % 60)
        spoilt[i] = static_cast<char>(rng());
      AviFileRef h;
      if (AVIFileOpenMemory(h.put(), spoilt) != AVIERR_OK) continue;
      AviStreamRef w;
      if (AVIFileGetStream(h.get(), w.put(), streamtypeVIDEO, 0) != AVIERR_OK) continue;
      if (std::unique_ptr<GetFrame> k = AVIStreamGetFrameOpen(w.get(), nullptr))
        ExpectNullOrWhole(k.get(), name + " spoilt");
    }
  }
  EXPECT_GE(judged, 3);  // mjpeg, msvideo1 and cinepak come with every ffmpeg
}

TEST(AviFrame, OpenRefusesWhatItCannotDecode) {
  testing_support::TempDir dir;
  const std::string path = dir.File("odd.avi");
  auto format = Format(16, 16, 24);
  BITMAPINFOHEADER bi = HeaderOf(format.data());
  bi.biCompression = mmioStringToFOURCC("QQQQ");
  std::memcpy(format.data(), &bi, sizeof(bi));
  {
    NewVideoAvi avi(path, 16, 16, 5);
    ASSERT_EQ(avi.result, AVIERR_OK);
    ASSERT_EQ(SetFormat(avi.plain, 0, format), AVIERR_OK);
    ASSERT_EQ(WriteSample(avi.plain, 0, std::vector<uint8_t>(8), AVIIF_KEYFRAME), AVIERR_OK);
  }
  Reader r(path);
  ASSERT_NE(r.video, nullptr);
  EXPECT_EQ(r.frames, nullptr);
  BITMAPINFOHEADER wanted{};
  EXPECT_EQ(AVIStreamGetFrameOpen(r.video.get(), &wanted), nullptr);
  EXPECT_TRUE(AVIStreamGetFrame(nullptr, 0).empty());
}

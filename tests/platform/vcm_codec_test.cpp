#include <gtest/gtest.h>

#include <random>

#include "platform/vcm/compressors.h"
#include "platform/vcm/decoder.h"
#include "platform/vcm/encoder.h"
#include "platform/vcm_pictures_test.h"

using namespace platform;
using namespace vcm_test;

namespace {

struct RoundTrip {
  const char* code;
  int bits;
  double tolerance;  // mean difference per channel allowed
  friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.code << " " << c.bits; }
};

class VcmRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

}  // namespace

// Pictures of every input depth come back from our own decoder as what went in.
TEST_P(VcmRoundTrip, DecodesWhatWasEncoded) {
  const RoundTrip t = GetParam();
  const CompressorEntry* e = Need(t.code);
  if (!e) return;
  const int w = 64, h = 48;
  const auto format = Format(w, h, t.bits);
  std::unique_ptr<VideoEncoder> enc;
  EncoderSettings s;
  s.quality = 9000;
  ASSERT_EQ(VideoEncoder::Open(e->codec, e->fourcc, format, s, &enc), AVIERR_OK);
  BITMAPINFOHEADER out;
  std::memcpy(&out, enc->OutputFormat().data(), sizeof(out));
  EXPECT_EQ(out.biCompression, e->fourcc);
  EXPECT_EQ(out.biWidth, w);
  EXPECT_EQ(out.biHeight, h);
  EXPECT_GE(enc->OutputFormat().size(), out.biSize);

  auto dec = VideoDecoder::Open(enc->OutputFormat());
  ASSERT_NE(dec, nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    const auto pixels = Pixels(w, h, t.bits, frame);
    EncodedFrame packet;
    ASSERT_EQ(enc->Encode(pixels, frame == 0, &packet), AVIERR_OK);
    ASSERT_FALSE(packet.data.empty());
    if (frame == 0) {
      EXPECT_TRUE(packet.keyFrame);
    }
    ASSERT_TRUE(dec->Send(frame, packet.data));
    std::vector<uint8_t> dib;
    int32_t shown = -1;
    ASSERT_TRUE(dec->Receive(&dib, &shown)) << "frame " << frame;
    EXPECT_EQ(shown, frame);
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, dib.data(), sizeof(bi));
    EXPECT_EQ(bi.biWidth, w);
    EXPECT_EQ(bi.biHeight, h);
    EXPECT_LE(MeanDifference(dib.data(), format, pixels.data()), t.tolerance)
        << t.code << " at " << t.bits << " bits, frame " << frame;
  }
}

// Lossy codecs lose a few levels around the sharp square; a flipped or shifted picture would
// differ by far more.
INSTANTIATE_TEST_SUITE_P(
    Codecs, VcmRoundTrip,
    ::testing::Values(RoundTrip{"MJPG", 24, 7}, RoundTrip{"MJPG", 8, 8}, RoundTrip{"MJPG", 16, 8},
                      RoundTrip{"MJPG", 32, 7}, RoundTrip{"MSVC", 24, 9}, RoundTrip{"MSVC", 16, 9},
                      RoundTrip{"MSVC", 8, 10}, RoundTrip{"FFV1", 24, 0}, RoundTrip{"FFV1", 32, 0},
                      RoundTrip{"FFV1", 16, 0}, RoundTrip{"H264", 24, 6}, RoundTrip{"cvid", 24, 10},
                      RoundTrip{"FMP4", 24, 7}, RoundTrip{"HFYU", 24, 0}),
    [](const auto& info) {
      return std::string(info.param.code) + "_" + std::to_string(info.param.bits);
    });

TEST(VcmEncoder, HigherQualityGivesLargerFrames) {
  for (const char* code : {"MJPG", "H264", "FMP4"}) {
    const CompressorEntry* e = Need(code);
    if (!e) continue;
    const auto format = Format(128, 96, 24);
    const auto pixels = Pixels(128, 96, 24);
    size_t sizes[2];
    const int32_t qualities[2] = {1000, 9500};
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<VideoEncoder> enc;
      EncoderSettings s;
      s.quality = qualities[i];
      ASSERT_EQ(VideoEncoder::Open(e->codec, e->fourcc, format, s, &enc), AVIERR_OK);
      EncodedFrame packet;
      ASSERT_EQ(enc->Encode(pixels, true, &packet), AVIERR_OK);
      sizes[i] = packet.data.size();
    }
    EXPECT_LT(sizes[0] * 3 / 2, sizes[1]) << code;
  }
}

TEST(VcmEncoder, KeyFrameIntervalAndForcedKeyFrames) {
  const CompressorEntry* e = Need("H264");
  if (!e) return;
  const auto format = Format(64, 48, 24);
  std::unique_ptr<VideoEncoder> enc;
  EncoderSettings s;
  s.keyFrameEvery = 4;
  ASSERT_EQ(VideoEncoder::Open(e->codec, e->fourcc, format, s, &enc), AVIERR_OK);
  std::vector<bool> keys;
  for (int f = 0; f < 10; ++f) {
    EncodedFrame packet;
    ASSERT_EQ(enc->Encode(Pixels(64, 48, 24, f), f == 6, &packet), AVIERR_OK);
    keys.push_back(packet.keyFrame);
  }
  std::string pattern;
  for (bool k : keys) pattern += k ? 'K' : '-';
  EXPECT_EQ(pattern[0], 'K') << pattern;
  EXPECT_EQ(pattern[6], 'K') << pattern;  // asked for
  EXPECT_NE(pattern.find('-'), std::string::npos) << pattern;
  EXPECT_EQ(pattern.find("----"), std::string::npos) << pattern;  // at most 4 apart
}

// A codec's refusal comes with libav's reason: the lines it logged while opening, then the
// error code's text. An encoder that opens leaves the reason empty. (x264 refuses odd sizes too,
// but leaks what it allocated when it does, so it is not asked here.)
TEST(VcmEncoder, ARefusalTellsLibavsReason) {
  struct Case {
    const char* code;
    int w, h;
    const char* logged;  // libav's own words, after the codec's name
  } cases[] = {
      {"cvid", 17, 9, "width and height must be multiples of four (got 17x9)"},
      {"MSVC", 30, 30, "width and height must be multiples of 4"},
  };
  for (const Case& c : cases) {
    const CompressorEntry* e = Need(c.code);
    if (!e) continue;
    const std::string name = e->codec->name;
    std::unique_ptr<VideoEncoder> enc;
    std::string reason = "left from before";
    ASSERT_EQ(VideoEncoder::Open(e->codec, e->fourcc, Format(c.w, c.h, 24), {}, &enc, &reason),
              AVIERR_UNSUPPORTED)
        << c.code;
    const std::string opening = name + ": could not open the encoder: ";
    EXPECT_EQ(reason.substr(0, reason.find('\n')), name + ": " + c.logged) << reason;
    const std::string last = reason.substr(reason.rfind('\n') + 1);
    EXPECT_EQ(last.substr(0, opening.size()), opening) << reason;
    EXPECT_GT(last.size(), opening.size()) << reason;  // the error code's text

    ASSERT_EQ(VideoEncoder::Open(e->codec, e->fourcc, Format(32, 32, 24), {}, &enc, &reason),
              AVIERR_OK)
        << c.code;
    EXPECT_EQ(reason, "") << c.code;
  }
  ASSERT_NE(Need("cvid"), nullptr);
}

TEST(VcmEncoder, RefusesWhatTheCodecCannotTake) {
  const CompressorEntry* msvc = Need("MSVC");
  ASSERT_NE(msvc, nullptr);
  std::unique_ptr<VideoEncoder> enc;
  // Video 1 works on 4x4 blocks.
  EXPECT_EQ(VideoEncoder::Open(msvc->codec, msvc->fourcc, Format(30, 30, 24), {}, &enc),
            AVIERR_UNSUPPORTED);
  EXPECT_EQ(VideoEncoder::Open(msvc->codec, msvc->fourcc, Format(32, 32, 4), {}, &enc),
            AVIERR_UNSUPPORTED);
  auto broken = Format(32, 32, 24);
  broken.resize(20);
  EXPECT_EQ(VideoEncoder::Open(msvc->codec, msvc->fourcc, broken, {}, &enc), AVIERR_BADFORMAT);
  ASSERT_EQ(VideoEncoder::Open(msvc->codec, msvc->fourcc, Format(32, 32, 24), {}, &enc), AVIERR_OK);
  EncodedFrame packet;
  EXPECT_EQ(enc->Encode(std::vector<uint8_t>(100), false, &packet), AVIERR_BADSIZE);
}

// Arbitrary bytes as samples and formats that lie never crash a decoder; a picture that
// comes out always has the size its header says and the position of a sample sent. After a
// reset the same decoder still shows a real frame as it was encoded, at its position, alone.
TEST(VcmDecoder, SurvivesGarbage) {
  std::mt19937 rng(7);
  struct Case {
    const char* code;
    double tolerance;  // for the real frame after the garbage; < 0: there is no encoder here
  } cases[] = {{"MJPG", 8}, {"MSVC", 10}, {"cvid", 10}, {"H264", 8}, {"FMP4", 8},
               {"FFV1", 0}, {"HFYU", 0},  {"MP43", -1}, {"ZMBV", -1}};
  const int w = 40, h = 32;
  int opened = 0;
  for (const Case& c : cases) {
    for (int bits : {8, 16, 24}) {
      SCOPED_TRACE(std::string(c.code) + " at " + std::to_string(bits) + " bits");
      const auto source = Format(w, h, bits);
      const auto pixels = Pixels(w, h, bits, 3);
      // A real key frame and its format when this build can make one, else a made-up format.
      std::vector<uint8_t> format = source;
      EncodedFrame real;
      const CompressorEntry* e = c.tolerance >= 0 ? Need(c.code) : nullptr;
      std::unique_ptr<VideoEncoder> enc;
      if (e && VideoEncoder::Open(e->codec, e->fourcc, source, {}, &enc) == AVIERR_OK) {
        ASSERT_EQ(enc->Encode(pixels, true, &real), AVIERR_OK);
        ASSERT_FALSE(real.data.empty());
        format = enc->OutputFormat();
      } else {
        BITMAPINFOHEADER bi;
        std::memcpy(&bi, format.data(), sizeof(bi));
        bi.biCompression = mmioStringToFOURCC(c.code);
        std::memcpy(format.data(), &bi, sizeof(bi));
      }
      auto dec = VideoDecoder::Open(format);
      if (!dec) {
        EXPECT_TRUE(real.data.empty()) << "an encoder's own format does not open its decoder";
        continue;
      }
      ++opened;
      for (int i = 0; i < 30; ++i) {
        std::vector<uint8_t> junk(rng() % 3000 + 1);
        for (auto& b : junk) b = static_cast<uint8_t>(rng());
        dec->Send(i, junk);
        std::vector<uint8_t> dib;
        int32_t shown = -1;
        while (dec->Receive(&dib, &shown)) {
          ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
          BITMAPINFOHEADER got;
          std::memcpy(&got, dib.data(), sizeof(got));
          ASSERT_GT(got.biWidth, 0);
          ASSERT_NE(got.biHeight, 0);
          const size_t need = PixelOffset(dib.data()) +
                              Stride(got.biWidth, got.biBitCount) * std::abs(got.biHeight);
          EXPECT_EQ(dib.size(), need);
          EXPECT_GE(shown, 0);
          EXPECT_LE(shown, i);
        }
      }
      if (real.data.empty()) continue;
      // A picture still held when the decoder is reset is forgotten with it.
      dec->Send(50, real.data);
      dec->Reset();
      ASSERT_TRUE(dec->Send(100, real.data));
      dec->SendEnd();
      std::vector<uint8_t> dib;
      int32_t shown = -1;
      ASSERT_TRUE(dec->Receive(&dib, &shown));
      EXPECT_EQ(shown, 100);
      BITMAPINFOHEADER got;
      std::memcpy(&got, dib.data(), sizeof(got));
      ASSERT_EQ(got.biWidth, w);
      ASSERT_EQ(got.biHeight, h);
      EXPECT_LE(MeanDifference(dib.data(), source, pixels.data()), c.tolerance);
      EXPECT_FALSE(dec->Receive(&dib, &shown));
    }
  }
  EXPECT_GE(opened, 14);  // the codecs of this build decode, whatever the garbage did

  // RLE with runs that point far outside the picture: what comes out is the picture's size,
  // and a well-formed sample after a reset is drawn as it says.
  auto rle = Format(16, 16, 8);
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, rle.data(), sizeof(bi));
  bi.biCompression = BI_RLE8;
  std::memcpy(rle.data(), &bi, sizeof(bi));
  auto dec = VideoDecoder::Open(rle);
  ASSERT_NE(dec, nullptr);
  const std::vector<uint8_t> runs = {0, 2, 255, 255, 255, 7, 0, 0, 0, 1};
  dec->Send(0, runs);
  std::vector<uint8_t> dib;
  int32_t shown = -1;
  while (dec->Receive(&dib, &shown)) {
    BITMAPINFOHEADER got;
    std::memcpy(&got, dib.data(), sizeof(got));
    EXPECT_EQ(got.biWidth, 16);
    EXPECT_EQ(got.biHeight, 16);
    EXPECT_EQ(shown, 0);
  }
  // Every row a run of colour 40 + its number, then the end of the picture.
  std::vector<uint8_t> good;
  for (int y = 0; y < 16; ++y) {
    good.insert(good.end(), {16, static_cast<uint8_t>(40 + y), 0, 0});
  }
  good.back() = 1;
  dec->Reset();
  ASSERT_TRUE(dec->Send(1, good));
  ASSERT_TRUE(dec->Receive(&dib, &shown));
  EXPECT_EQ(shown, 1);
  const size_t head = PixelOffset(dib.data());
  for (int y = 0; y < 16; ++y)
    for (int x : {0, 15}) {
      const Rgb got = At({dib.data(), head}, dib.data() + head, x, 15 - y);
      RGBQUAD want;
      std::memcpy(&want, rle.data() + sizeof(BITMAPINFOHEADER) + 4 * (40 + y), 4);
      EXPECT_EQ(got.r, want.rgbRed) << x << "," << y;
      EXPECT_EQ(got.g, want.rgbGreen) << x << "," << y;
      EXPECT_EQ(got.b, want.rgbBlue) << x << "," << y;
    }
}

TEST(VcmDecoder, RefusesFormatsBeyondTheLimits) {
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {40000, 10}, {10, -40000}, {32768, 32768}}) {
    auto format = Format(16, 16, 24);
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, format.data(), sizeof(bi));
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biCompression = mmioStringToFOURCC("MJPG");
    std::memcpy(format.data(), &bi, sizeof(bi));
    EXPECT_EQ(VideoDecoder::Open(format), nullptr) << w << "x" << h;
  }
  auto format = Format(16, 16, 24);
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, format.data(), sizeof(bi));
  bi.biCompression = mmioStringToFOURCC("ZZZZ");
  std::memcpy(format.data(), &bi, sizeof(bi));
  EXPECT_EQ(VideoDecoder::Open(format), nullptr);
  EXPECT_EQ(VideoDecoder::Open(std::vector<uint8_t>(12)), nullptr);
}

TEST(VcmEncoder, DataRateSteersTheSize) {
  for (const char* code : {"FMP4", "H264"}) {
    const CompressorEntry* e = Need(code);
    if (!e) continue;
    size_t total[2] = {0, 0};
    const uint32_t rates[2] = {2000, 200000};  // bytes per second at 10 frames per second
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<VideoEncoder> enc;
      EncoderSettings s;
      s.rate = 10;
      s.bytesPerSecond = rates[i];
      s.quality = 10000;  // the data rate wins over it
      ASSERT_EQ(VideoEncoder::Open(e->codec, e->fourcc, Format(128, 96, 24), s, &enc), AVIERR_OK);
      for (int f = 0; f < 20; ++f) {
        EncodedFrame packet;
        ASSERT_EQ(enc->Encode(Pixels(128, 96, 24, f), f == 0, &packet), AVIERR_OK);
        total[i] += packet.data.size();
      }
    }
    EXPECT_LT(total[0] * 5 / 4, total[1]) << code << ": " << total[0] << " vs " << total[1];
  }
}

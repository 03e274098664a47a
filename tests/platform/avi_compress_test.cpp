#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "platform/avifile/avifile.h"
#include "platform/avifile/compressed_stream.h"
#include "platform/vcm/compressors.h"
#include "platform/vcm_pictures_test.h"
#include "support/test_support.h"

using namespace platform;
using namespace vcm_test;

namespace {

// One codec with one input depth. The tolerance is close to zero for FFV1, which is lossless, and
// wider for the lossy codecs. PrintTo gives test messages the code and depth instead of raw bytes.
struct Case {
  const char* code;
  int bits;
  double tolerance;  // mean difference per channel between our pictures and ffmpeg's decode
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.code << " " << c.bits; }
};

// Writes pictures (pattern frame = index) at the given positions through a compressing
// stream; the palette changes at `paletteAt` when given (8-bit input).
HRESULT WriteCompressed(const std::string& path, const char* code, int w, int h, int bits,
                        const std::vector<int>& positions, int paletteAt = -1,
                        uint32_t writeFlags = AVIIF_KEYFRAME) {
  // Each step below runs only while hr is AVIERR_OK, so the first error is the one returned.
  NewVideoAvi avi(path, w, h);
  HRESULT hr = avi.result;
  // Declared after avi and so destroyed before it: the compressed stream goes while the file it
  // writes to still exists.
  AviStreamRef owner;
  AVICOMPRESSOPTIONS opts;
  opts.fccType = streamtypeVIDEO;
  opts.fccHandler = mmioStringToFOURCC(code);
  opts.dwQuality = 9000;
  opts.dwFlags = 0x10000;
  if (hr == AVIERR_OK) hr = AVIMakeCompressedStream(owner.put(), avi.plain, &opts, nullptr);
  PAVISTREAM compressed = owner.get();
  if (hr == AVIERR_OK) hr = SetFormat(compressed, 0, Format(w, h, bits));
  for (size_t i = 0; hr == AVIERR_OK && i < positions.size(); ++i) {
    // The new palette has to be set before the sample at the same position, or that picture would
    // still be coded with the old one.
    if (positions[i] == paletteAt) {
      hr = SetFormat(compressed, positions[i], Format(w, h, bits, 90));
      if (hr != AVIERR_OK) break;
    }
    int32_t written = 0;
    // The pattern follows the index and not the position: with positions 0, 1, 2, 5, 6 the sample
    // at 5 holds pattern 3. The first sample is always asked for as a key frame, whatever
    // writeFlags says.
    hr = WriteSample(compressed, positions[i], Pixels(w, h, bits, static_cast<int>(i)),
                     i == 0 ? AVIIF_KEYFRAME : writeFlags, &written);
    // A write that reports success but no bytes counts as a failure.
    if (hr == AVIERR_OK && written <= 0) hr = AVIERR_ERROR;
  }
  return hr;
}

// Adds nothing to the gtest base; it only carries the Case values to the TEST_P below.
class AviCompress : public ::testing::TestWithParam<Case> {};

}  // namespace

// The files are read cleanly by ffprobe, every sample decodes in ffmpeg, and ffmpeg's pictures
// (skipped positions repeating the previous one) are the pictures we wrote.
TEST_P(AviCompress, FfmpegReadsWhatWeWrote) {
  const Case c = GetParam();
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  REQUIRE_INSTALLED(FindCompressor(mmioStringToFOURCC(c.code)) != nullptr, c.code);
  testing_support::TempDir dir;
  const std::string path = dir.File("out.avi");
  const int w = 64, h = 48;
  // The gap at 3 and 4 tests how skipped positions are stored.
  const std::vector<int> positions = {0, 1, 2, 5, 6};
  ASSERT_EQ(WriteCompressed(path, c.code, w, h, c.bits, positions, -1, 0), AVIERR_OK);
  EXPECT_EQ(ProbeErrors(path), "");
  std::string errors;
  std::vector<int> pts;
  EXPECT_EQ(FfmpegFrameCount(path, &errors, &pts), static_cast<int>(positions.size()));
  EXPECT_EQ(errors, "");
  EXPECT_EQ(pts, positions);  // the skipped positions are empty frames

  // ffmpeg fills the skipped positions at constant rate; compare where each picture starts.
  const auto frames = FfmpegBgrFrames(path, w, h);
  // Positions 0 to 6 at constant rate make seven pictures, although only five were written.
  ASSERT_EQ(frames.size(), 7u);
  const auto format = Format(w, h, c.bits);
  for (size_t i = 0; i < positions.size(); ++i) {
    const auto px = Pixels(w, h, c.bits, static_cast<int>(i));
    // DifferenceToBgr takes a packed picture, so the format, with its colour table at 8 bits, goes
    // directly before the pixels.
    std::vector<uint8_t> dib(format);
    dib.insert(dib.end(), px.begin(), px.end());
    // Picture 3 is compared with frame 5, where it starts.
    EXPECT_LE(DifferenceToBgr(dib.data(), frames[positions[i]]), c.tolerance)
        << c.code << " picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, AviCompress,
    ::testing::Values(Case{"MJPG", 24, 7}, Case{"MJPG", 8, 8}, Case{"MSVC", 16, 9},
                      Case{"MSVC", 24, 9}, Case{"MSVC", 8, 10}, Case{"FFV1", 24, 0.01},
                      Case{"FFV1", 32, 0.01}, Case{"H264", 24, 7}, Case{"H264", 8, 8},
                      Case{"FMP4", 32, 8}, Case{"cvid", 24, 10}, Case{"mpg2", 24, 7}),
    [](const auto& info) {
      // gtest allows only letters, digits and underscores in these names, and the depth keeps
      // codes that are listed more than once apart.
      return std::string(info.param.code) + "_" + std::to_string(info.param.bits);
    });

TEST(AviCompressStream, KeyFlagsOfTheIndexAreTheCodecs) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  REQUIRE_INSTALLED(FindCompressor(mmioStringToFOURCC("H264")) != nullptr, "H264");
  testing_support::TempDir dir;
  const std::string path = dir.File("keys.avi");
  // With write flags of 0 only the first sample is asked for as a key frame; the codec decides
  // about the rest.
  ASSERT_EQ(WriteCompressed(path, "H264", 64, 48, 24, {0, 1, 2, 3, 4, 5}, -1, 0), AVIERR_OK);
  std::string out;
  testing_support::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                               "packet=flags", "-of", "csv=p=0", path},
                              &out);
  // ffprobe prints one line of flags for a packet, starting with K for a key frame and with an
  // underscore otherwise.
  EXPECT_EQ(out.substr(0, 3), "K_\n") << out;
  EXPECT_NE(out.find("__"), std::string::npos) << out;  // inter frames are not key frames

  // A key frame asked for with every sample gives key frames only.
  ASSERT_EQ(WriteCompressed(path, "H264", 64, 48, 24, {0, 1, 2, 3}), AVIERR_OK);
  testing_support::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                               "packet=flags", "-of", "csv=p=0", path},
                              &out);
  EXPECT_EQ(out.find("__"), std::string::npos) << out;
}

TEST(AviCompressStream, PaletteChangeOfEightBitInputReachesTheCodec) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string path = dir.File("pal.avi");
  // The palette changes at position 1, so picture 0 keeps the first one and pictures 1 and 2 use
  // the second. A lossless codec lets the comparison be nearly exact, so a palette that arrived
  // late or never would show.
  ASSERT_EQ(WriteCompressed(path, "FFV1", 32, 32, 8, {0, 1, 2}, 1), AVIERR_OK);
  const auto frames = FfmpegBgrFrames(path, 32, 32);
  ASSERT_EQ(frames.size(), 3u);
  const auto before = Format(32, 32, 8), after = Format(32, 32, 8, 90);
  for (int i = 0; i < 3; ++i) {
    const auto px = Pixels(32, 32, 8, i);
    std::vector<uint8_t> dib(i == 0 ? before : after);
    dib.insert(dib.end(), px.begin(), px.end());
    EXPECT_LE(DifferenceToBgr(dib.data(), frames[i]), 0.01) << i;
  }
}

TEST(AviCompressStream, UnknownCodesAndRefusedSizesFail) {
  testing_support::TempDir dir;
  EXPECT_EQ(WriteCompressed(dir.File("a.avi"), "ZZZZ", 64, 48, 24, {0}), AVIERR_NOCOMPRESSOR);
  // Video 1 needs sizes in multiples of 4.
  EXPECT_EQ(WriteCompressed(dir.File("b.avi"), "MSVC", 30, 30, 24, {0}), AVIERR_UNSUPPORTED);
  // Full frames: the pictures are stored as they are.
  EXPECT_EQ(WriteCompressed(dir.File("d.avi"), "DIB ", 32, 32, 24, {0, 2}), AVIERR_OK);
  // Only this check needs ffprobe; the rest of the test runs without it.
  if (testing_support::HaveJudges({"ffprobe"})) {
    std::string codec;
    testing_support::RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                                 "-of", "csv=p=0", dir.File("d.avi")},
                                &codec);
    EXPECT_EQ(codec, "rawvideo\n");
  }
  // Lower-case codes find the compressor too.
  EXPECT_EQ(WriteCompressed(dir.File("c.avi"), "mjpg", 32, 32, 24, {0}), AVIERR_OK);

  // A pointer that is not null shows that the failing call itself clears the output.
  PAVISTREAM out = reinterpret_cast<PAVISTREAM>(1);
  AVICOMPRESSOPTIONS opts;
  EXPECT_EQ(AVIMakeCompressedStream(&out, nullptr, &opts, nullptr), AVIERR_BADPARAM);
  EXPECT_EQ(out, nullptr);
}

// The codec's reason for a refusal reaches the caller: from the stream's making when the frame
// size is refused, from the stream itself when the format set later is.
TEST(AviCompressStream, ARefusalCarriesTheCodecsReason) {
  testing_support::TempDir dir;
  const std::string refused = "cinepak: width and height must be multiples of four (got 17x9)";
  AVICOMPRESSOPTIONS opts;
  opts.fccHandler = mmioStringToFOURCC("cvid");
  {
    // The file is created as 17x9, so the codec can refuse the size as soon as the stream is made.
    NewVideoAvi avi(dir.File("odd.avi"), 17, 9);
    ASSERT_EQ(avi.result, AVIERR_OK);
    PAVISTREAM compressed = nullptr;
    std::string reason;
    ASSERT_EQ(AVIMakeCompressedStream(&compressed, avi.plain, &opts, nullptr, &reason),
              AVIERR_UNSUPPORTED);
    // The first line holds the codec's own words; the failure to open the encoder follows on a
    // line of its own.
    EXPECT_EQ(reason.substr(0, reason.find('\n')), refused);
    EXPECT_NE(reason.find("\ncinepak: could not open the encoder: "), std::string::npos) << reason;
  }
  NewVideoAvi avi(dir.File("later.avi"), 16, 8);
  ASSERT_EQ(avi.result, AVIERR_OK);
  AviStreamRef owner;
  // Old text shows that a successful call empties the reason.
  std::string reason = "left from before";
  ASSERT_EQ(AVIMakeCompressedStream(owner.put(), avi.plain, &opts, nullptr, &reason), AVIERR_OK);
  PAVISTREAM compressed = owner.get();
  EXPECT_EQ(reason, "");
  EXPECT_EQ(compressed->LastError(), "");
  // The stream was made for 16x8, so here it is the later format that is refused, and the reason
  // is kept in the stream.
  EXPECT_EQ(SetFormat(compressed, 0, Format(17, 9, 24)), AVIERR_UNSUPPORTED);
  const std::string said = compressed->LastError();
  EXPECT_EQ(said.substr(0, said.find('\n')), refused);
  // A refused format does not spoil the stream: a good one is still accepted and clears the last
  // error.
  EXPECT_EQ(SetFormat(compressed, 0, Format(16, 8, 24)), AVIERR_OK);
  EXPECT_EQ(compressed->LastError(), "");
}

TEST(AviCompressStream, WritingBeforeTheFormatOrWithShortPicturesFails) {
  testing_support::TempDir dir;
  // With no frame size in the file yet, the stream can be made and the size comes only with the
  // format.
  NewVideoAvi avi(dir.File("x.avi"), 0, 0);
  ASSERT_EQ(avi.result, AVIERR_OK);
  AviStreamRef owner;
  AVICOMPRESSOPTIONS opts;
  opts.fccHandler = mmioStringToFOURCC("MJPG");
  ASSERT_EQ(AVIMakeCompressedStream(owner.put(), avi.plain, &opts, nullptr), AVIERR_OK);
  PAVISTREAM compressed = owner.get();
  const auto px = Pixels(32, 32, 24);
  EXPECT_NE(AVIStreamWrite(compressed, 0, 1, px.data(), static_cast<int32_t>(px.size()), 0, nullptr,
                           nullptr),
            AVIERR_OK);
  const auto format = Format(32, 32, 24);
  ASSERT_EQ(AVIStreamSetFormat(compressed, 0, format.data(), static_cast<int32_t>(format.size())),
            AVIERR_OK);
  // A 32x32 picture at 24 bits needs 3072 bytes, so 100 are too few.
  EXPECT_EQ(AVIStreamWrite(compressed, 0, 1, px.data(), 100, 0, nullptr, nullptr), AVIERR_BADSIZE);
  AVISTREAMINFO got;
  ASSERT_EQ(AVIStreamInfo(compressed, &got), AVIERR_OK);
  EXPECT_EQ(got.fccHandler, mmioStringToFOURCC("MJPG"));
}

// Every compressor of the list writes files that ffmpeg reads back whole.
TEST(AviCompressStream, EveryInstalledCompressorWritesReadableFiles) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  // Some codecs take only certain frame sizes, so these are tried in turn until one is not refused
  // as unsupported.
  static const int kSizes[][2] = {{64, 48}, {176, 144}, {352, 288}, {720, 576}, {720, 480}};
  for (const auto& e : InstalledCompressors()) {
    const std::string path = dir.File("all.avi");
    HRESULT hr = AVIERR_UNSUPPORTED;
    for (const auto& size : kSizes) {
      hr = WriteCompressed(path, e.code.c_str(), size[0], size[1], 24, {0, 1, 2}, -1, 0);
      // Other errors end the search at once and fail the assertion below, so a real fault is not
      // hidden by trying the next size.
      if (hr != AVIERR_UNSUPPORTED) break;
    }
    ASSERT_EQ(hr, AVIERR_OK) << e.code;
    EXPECT_EQ(ProbeErrors(path), "") << e.code;
    std::string errors;
    EXPECT_EQ(FfmpegFrameCount(path, &errors), 3) << e.code << " (" << e.encoder << ")";
    // ffmpeg's H.261 decoder says this of every H.261 stream, its own files too.
    if (e.encoder == "h261" && errors.find("first frame is no keyframe\n") != std::string::npos)
      errors.clear();
    EXPECT_EQ(errors, "") << e.code;
  }
}

// A data rate set in the options is the rate the file gets: the video's bit rate, from the packets
// ffprobe reads, lies within half and twice what was asked, for a rate-controlled codec.
TEST(AviCompressStream, TheDataRateAskedForIsTheFilesBitRate) {
  REQUIRE_JUDGE("ffprobe");
  REQUIRE_INSTALLED(FindCompressor(mmioStringToFOURCC("FMP4")) != nullptr, "FMP4");
  testing_support::TempDir dir;
  const int w = 160, h = 120, frames = 50;
  const uint32_t rate = 10;
  // Moving noise on the test pattern: plenty to spend a high rate on, while the coarsest
  // quantizer still goes far below it, so a rate eight times too low shows.
  std::mt19937 noise(7);
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> px = Pixels(w, h, 24, i);
    for (uint8_t& b : px) b = static_cast<uint8_t>(std::clamp(b + int(noise() % 65) - 32, 0, 255));
    pictures.push_back(std::move(px));
  }
  for (uint32_t kilobytes : {64u, 128u}) {
    SCOPED_TRACE(kilobytes);
    const uint32_t bytesPerSecond = kilobytes * 1024;
    const std::string path = dir.File(std::to_string(kilobytes) + ".avi");
    {
      NewVideoAvi avi(path, w, h, rate);
      ASSERT_EQ(avi.result, AVIERR_OK);
      AVICOMPRESSOPTIONS opts;
      opts.fccType = streamtypeVIDEO;
      opts.fccHandler = mmioStringToFOURCC("FMP4");
      opts.dwQuality = 10000;  // the data rate replaces it
      opts.dwBytesPerSecond = bytesPerSecond;
      opts.dwFlags = AVICOMPRESSF_DATARATE | AVICOMPRESSF_VALID;
      AviStreamRef owner;
      ASSERT_EQ(AVIMakeCompressedStream(owner.put(), avi.plain, &opts, nullptr), AVIERR_OK);
      ASSERT_EQ(SetFormat(owner.get(), 0, Format(w, h, 24)), AVIERR_OK);
      for (int i = 0; i < frames; ++i)
        ASSERT_EQ(WriteSample(owner.get(), i, pictures[static_cast<size_t>(i)], 0), AVIERR_OK);
    }
    // AVI gives no bit rate of its own: the video packets' bytes over the stream's duration.
    std::string out;
    testing_support::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                 "-show_entries", "packet=size", "-of", "csv=p=0", path},
                                &out);
    std::istringstream sizes(out);
    double bytes = 0;
    int packets = 0;
    for (std::string line; std::getline(sizes, line); ++packets) bytes += std::stod(line);
    ASSERT_EQ(packets, frames);
    const double bits = bytes * 8 * rate / frames;
    EXPECT_GE(bits, 0.5 * bytesPerSecond * 8);
    EXPECT_LE(bits, 2.0 * bytesPerSecond * 8);
  }
}

// What a batch build writes, read back by ffprobe, ffmpeg and our own reader: the frame rate in
// the stream and main headers, the key flag of every sample, and the quantiser of MJPEG frames.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/avifile/avifile.h"
#include "support/media_judge.h"
#include "support/program_run.h"
#include "support/test_support.h"

using testing_support::Probe;
using testing_support::ProbeErrors;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr int kW = 32, kH = 24;

class BatchOutput : public testing_support::ProgramRun {
 protected:
  BatchOutput() {
    std::string list;
    for (int k = 0; k < 3; ++k) {
      const std::string name = dir.File("p" + std::to_string(k) + ".bmp");
      testing_support::WriteBmp(name, kW, kH, 24, [k](int x, int y) {
        return testing_support::Pack({static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 10),
                                      static_cast<uint8_t>(k * 100)});
      });
      list += name + "\n";
    }
    WriteFile(dir.File("list.lst"), list);
  }
  // The settings file the program reads at start; it never opens a player.
  void Settings(const std::string& lines) {
    WriteFile(dir.File("config/Reelsmith.ini"), "[Application]\nSpawn=0\n" + lines);
  }
  // Builds the three pictures into out.AVI with these options; the file's name.
  std::string Build(std::vector<std::string> options) {
    options.push_back(dir.File("list.lst"));
    options.push_back(dir.File("out"));
    std::string err;
    EXPECT_EQ(Run(options, &err), 0) << err;
    return dir.File("out.AVI");
  }
};

// The flags of every entry of the file's 'idx1', read from its bytes.
std::vector<uint32_t> IndexFlags(const std::string& file) {
  const std::string bytes = ReadFile(file);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  std::vector<uint32_t> flags;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    if (bytes.compare(at, 4, "idx1") == 0) {
      for (size_t e = at + 8; e + 16 <= at + 8 + size && e + 16 <= bytes.size(); e += 16)
        flags.push_back(u32(e + 4));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return flags;
}

// The DQT segments of a JPEG picture, markers and lengths included, in their order.
std::string QuantisationTables(const std::string& jpeg) {
  std::string tables;
  if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != 0xFF ||
      static_cast<uint8_t>(jpeg[1]) != 0xD8)
    return tables;
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    if (static_cast<uint8_t>(jpeg[at]) != 0xFF) break;
    const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const size_t length = static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2])) << 8 |
                          static_cast<uint8_t>(jpeg[at + 3]);
    if (marker == 0xDB) tables += jpeg.substr(at, 2 + length);
    if (marker == 0xDA) break;  // the picture data follows
    at += 2 + length;
  }
  return tables;
}

// The first video sample of an AVI as our reader gives it.
std::string FirstVideoSample(const std::string& file) {
  platform::AviFileRef f;
  if (platform::AVIFileOpen(f.put(), file, platform::OF_READ) != platform::AVIERR_OK) return {};
  platform::AviStreamRef v;
  if (platform::AVIFileGetStream(f.get(), v.put(), platform::streamtypeVIDEO, 0) !=
      platform::AVIERR_OK)
    return {};
  int32_t bytes = 0;
  if (platform::AVIStreamRead(v.get(), 0, 1, nullptr, 0, &bytes, nullptr) != platform::AVIERR_OK)
    return {};
  std::string sample(static_cast<size_t>(bytes), '\0');
  if (platform::AVIStreamRead(v.get(), 0, 1, sample.data(), bytes, &bytes, nullptr) !=
      platform::AVIERR_OK)
    return {};
  return sample;
}

// ffmpeg's own MJPEG picture of a file at a fixed quantiser.
std::string FfmpegMjpeg(const std::string& picture, int q, const std::string& out) {
  RunProgram({"ffmpeg", "-v", "error", "-y", "-i", picture, "-c:v", "mjpeg", "-q:v",
              std::to_string(q), "-frames:v", "1", "-f", "image2", out});
  return ReadFile(out);
}

}  // namespace

// The rate setting reaches the stream header (rate over scale) and the main header (the time
// of one frame), as ffprobe and our own reader see them.
TEST_F(BatchOutput, TheFrameRateSettingIsTheRateOfTheFile) {
  const struct {
    int fps;
    const char* rFrameRate;
    uint32_t microseconds;
  } cases[] = {
      {1, "1/1", 1000000},
      {15, "15/1", 66666},
      {30, "30/1", 33333},
      {10000, "10000/1", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    Settings("FPS=" + std::to_string(c.fps) + "\n");
    const std::string avi = Build({});
    EXPECT_EQ(ProbeErrors(avi), "");
    EXPECT_EQ(Probe(avi, "v:0", "r_frame_rate"), c.rFrameRate);
    EXPECT_EQ(Probe(avi, "v:0", "nb_frames"), "3");

    platform::AviFileRef f;
    ASSERT_EQ(platform::AVIFileOpen(f.put(), avi, platform::OF_READ), platform::AVIERR_OK);
    platform::AviStreamRef v;
    ASSERT_EQ(platform::AVIFileGetStream(f.get(), v.put(), platform::streamtypeVIDEO, 0),
              platform::AVIERR_OK);
    platform::AVISTREAMINFO info;
    ASSERT_EQ(platform::AVIStreamInfo(v.get(), &info), platform::AVIERR_OK);
    EXPECT_EQ(info.dwRate, static_cast<uint32_t>(c.fps));
    EXPECT_EQ(info.dwScale, 1u);
    platform::AVIFILEINFO fi;
    ASSERT_EQ(platform::AVIFileInfo(f.get(), &fi), platform::AVIERR_OK);
    EXPECT_EQ(fi.dwRate, 1000000u);
    EXPECT_EQ(fi.dwScale, c.microseconds);
  }
}

// Every sample is flagged a key frame, or with KeyFrames=0 none is. ffprobe calls every
// raw-video packet a key frame whatever the file says, so the index itself is read, and our
// reader's view of it.
TEST_F(BatchOutput, TheKeyFrameSettingFlagsEverySample) {
  for (bool keys : {true, false}) {
    SCOPED_TRACE(keys);
    Settings(std::string("[AVI]\nKeyFrames=") + (keys ? "1" : "0") + "\n");
    const std::string avi = Build({});
    EXPECT_EQ(ProbeErrors(avi), "");
    EXPECT_EQ(Probe(avi, "v:0", "codec_name"), "rawvideo");
    const std::vector<uint32_t> flags = IndexFlags(avi);
    ASSERT_EQ(flags.size(), 3u);
    for (uint32_t f : flags) EXPECT_EQ(f, keys ? platform::AVIIF_KEYFRAME : 0u);

    platform::AviFileRef file;
    ASSERT_EQ(platform::AVIFileOpen(file.put(), avi, platform::OF_READ), platform::AVIERR_OK);
    platform::AviStreamRef v;
    ASSERT_EQ(platform::AVIFileGetStream(file.get(), v.put(), platform::streamtypeVIDEO, 0),
              platform::AVIERR_OK);
    for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(platform::AVIStreamIsKeyFrame(v.get(), n), keys) << n;
  }
}

// QUALITY=7500 is quantiser 9 and 2500 is 24 (halves round away from zero): the MJPEG frame
// carries the quantisation tables ffmpeg writes at that quantiser, and not the ones below.
TEST_F(BatchOutput, MjpegQualityIsTheRoundedQuantiser) {
  Settings("");
  const std::string picture = dir.File("p0.bmp");
  for (auto [quality, q] : {std::pair{7500, 9}, {2500, 24}}) {
    SCOPED_TRACE(quality);
    const std::string ours = QuantisationTables(
        FirstVideoSample(Build({"COMPRESSOR=MJPG", "QUALITY=" + std::to_string(quality)})));
    ASSERT_FALSE(ours.empty());
    const std::string at = QuantisationTables(FfmpegMjpeg(picture, q, dir.File("at.jpg")));
    const std::string below = QuantisationTables(FfmpegMjpeg(picture, q - 1, dir.File("b.jpg")));
    ASSERT_FALSE(at.empty());
    ASSERT_NE(at, below);  // the tables tell the quantisers apart
    EXPECT_EQ(ours, at);
  }
}

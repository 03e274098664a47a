// Files past 1 GiB continue in OpenDML parts; ffprobe and our reader must read them whole.
// These write gigabytes of large uncompressed frames to the test folder, so they take seconds.
#include <gtest/gtest.h>

#include "platform/avi_test_support.h"

namespace {

using namespace avitest;
using testing_support::TempDir;

constexpr int kW = 1920, kH = 1080;
constexpr size_t kFrameBytes = size_t{kW} * kH * 3;

// A frame that tells which one it is: its number in the first and last bytes.
void Stamp(std::string& frame, int k) {
  std::memcpy(frame.data(), &k, sizeof(k));
  std::memcpy(frame.data() + frame.size() - sizeof(k), &k, sizeof(k));
  frame[frame.size() / 2] = static_cast<char>(k * 13);
}

struct Written {
  std::vector<int32_t> positions;  // of the samples; empty frames between them
  int32_t length = 0;
  std::string sound;
};

// Writes `samples` frames, leaving two empty frames before every 25th, then some sound.
Written WriteBig(const std::string& path, int samples) {
  Written w;
  AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
  EXPECT_TRUE(f);
  AviStreamRef v = CreateVideo(f.get(), VideoInfo(kW, kH, 25), BitmapFormat(kW, kH, 24));
  EXPECT_TRUE(v);
  std::string frame(kFrameBytes, '\x40');
  int32_t pos = 0;
  for (int k = 0; k < samples; ++k) {
    if (k % 25 == 24) pos += 2;
    Stamp(frame, k);
    EXPECT_EQ(WriteSample(v.get(), pos, frame, AVIIF_KEYFRAME), AVIERR_OK) << k;
    w.positions.push_back(pos++);
  }
  w.length = pos;
  const WAVEFORMATEX wf{1, 2, 44100, 176400, 4, 16, 0};
  AVISTREAMINFO ai;
  ai.fccType = streamtypeAUDIO;
  ai.dwScale = 4;
  ai.dwRate = 176400;
  ai.dwSampleSize = 4;
  PAVISTREAM s = nullptr;
  EXPECT_EQ(AVIFileCreateStream(f.get(), &s, &ai), AVIERR_OK);
  AviStreamRef a(s);
  EXPECT_EQ(AVIStreamSetFormat(s, 0, &wf, sizeof(wf)), AVIERR_OK);
  for (size_t i = 0; i < 44100 * 4 * 3; ++i) w.sound.push_back(static_cast<char>(i * 31 % 253));
  EXPECT_EQ(AVIStreamWrite(s, 0, static_cast<int32_t>(w.sound.size() / 4), w.sound.data(),
                           static_cast<int32_t>(w.sound.size()), 0, nullptr, nullptr),
            AVIERR_OK);
  return w;
}

void CheckBig(const std::string& path, const Written& w) {
  // The layout: a first RIFF of at most 1 GiB, then RIFF AVIX parts.
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(file);
  uint8_t riff[12];
  ASSERT_EQ(std::fread(riff, 1, 12, file), 12u);
  uint32_t firstSize;
  std::memcpy(&firstSize, riff + 4, 4);
  EXPECT_LE(firstSize, 1u << 30);
  std::fseek(file, static_cast<long>(firstSize) + 8, SEEK_SET);
  ASSERT_EQ(std::fread(riff, 1, 12, file), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(riff), 4), "RIFF");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(riff) + 8, 4), "AVIX");
  std::fclose(file);

  if (testing_support::HaveJudges({"ffmpeg", "ffprobe"})) {
    std::string out, err;
    testing_support::RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                 "stream=nb_frames,nb_read_packets", "-of", "csv=p=0", path},
                                &out, &err);
    EXPECT_EQ(err, "");
    // ffmpeg passes over empty frames: the video packets are the samples written. It cuts
    // sound into packets of its own size.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              std::to_string(w.length) + "," + std::to_string(w.positions.size()) + "\n");
    EXPECT_EQ(out.substr(out.find('\n') + 1, out.rfind(',') - out.find('\n')),
              std::to_string(w.sound.size() / 4) + ",");
  }

  AviFileRef f = OpenFile(path, OF_READ);
  ASSERT_TRUE(f);
  AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
  ASSERT_TRUE(v);
  ASSERT_EQ(AVIStreamLength(v.get()), w.length);
  std::string frame(kFrameBytes, '\0'), want(kFrameBytes, '\x40');
  size_t next = 0;
  for (int32_t pos = 0; pos < w.length; ++pos) {
    int32_t bytes = -1;
    ASSERT_EQ(AVIStreamRead(v.get(), pos, 1, frame.data(), static_cast<int32_t>(frame.size()),
                            &bytes, nullptr),
              AVIERR_OK);
    if (next < w.positions.size() && w.positions[next] == pos) {
      ASSERT_EQ(bytes, static_cast<int32_t>(kFrameBytes)) << pos;
      Stamp(want, static_cast<int>(next));
      ASSERT_TRUE(frame == want) << pos;
      ++next;
    } else {
      ASSERT_EQ(bytes, 0) << pos;
    }
  }
  AviStreamRef a = GetStream(f.get(), streamtypeAUDIO);
  ASSERT_TRUE(a);
  std::string sound(w.sound.size(), '\0');
  int32_t bytes = 0, samples = 0;
  ASSERT_EQ(AVIStreamRead(a.get(), 0, AVIStreamLength(a.get()), sound.data(),
                          static_cast<int32_t>(sound.size()), &bytes, &samples),
            AVIERR_OK);
  EXPECT_EQ(samples, static_cast<int32_t>(w.sound.size() / 4));
  EXPECT_TRUE(sound == w.sound);
}

TEST(AviOpenDml, AFileOverOneGigabyteContinuesInOpenDmlParts) {
  TempDir dir;
  const std::string path = dir.File("big.avi");
  const Written w = WriteBig(path, 190);  // 1.18 GB of frames
  CheckBig(path, w);
}

TEST(AviOpenDml, AFileOfTwoGigabytesAndMoreHasNoSizeOverflow) {
  TempDir dir;
  const std::string path = dir.File("bigger.avi");
  const Written w = WriteBig(path, 360);  // 2.24 GB of frames
  CheckBig(path, w);
}

}  // namespace

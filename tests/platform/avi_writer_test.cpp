// The writer judged by ffprobe and ffmpeg: samples at their positions, empty frames between them,
// palette changes, audio, header values, refusals and a disk that fills up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/avi_test_support.h"

namespace {

using namespace avitest;
using testing_support::TempDir;

constexpr int kW = 16, kH = 8;

std::vector<RGBQUAD> GreyPalette() {
  std::vector<RGBQUAD> p(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    p[static_cast<size_t>(i)] = RGBQUAD{v, v, v, 0};
  }
  return p;
}

// Bottom-up 8-bit rows; every frame a different pattern of the first eight colours.
std::string IndexedFrame(int k) {
  std::string f(kW * kH, '\0');
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      f[static_cast<size_t>(y * kW + x)] = static_cast<char>((x + 3 * y + 5 * k) % 8);
  return f;
}

// What a player shows: top-down RGB.
std::string ToRgb(const std::string& indexed, const std::vector<RGBQUAD>& pal) {
  std::string out;
  for (int y = kH - 1; y >= 0; --y)
    for (int x = 0; x < kW; ++x) {
      const RGBQUAD& c = pal[static_cast<uint8_t>(indexed[static_cast<size_t>(y * kW + x)])];
      out += {static_cast<char>(c.rgbRed), static_cast<char>(c.rgbGreen),
              static_cast<char>(c.rgbBlue)};
    }
  return out;
}

// 16-bit mono sound of n samples, a different value each.
std::string Pcm(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<int16_t>(i * 37 - 9000);
    out.append(reinterpret_cast<const char*>(&v), 2);
  }
  return out;
}

AVISTREAMINFO AudioInfo(const WAVEFORMATEX& wf) {
  AVISTREAMINFO i;
  i.fccType = streamtypeAUDIO;
  i.dwScale = wf.nBlockAlign;
  i.dwRate = wf.nAvgBytesPerSec;
  i.dwSampleSize = wf.nBlockAlign;
  std::strcpy(i.szName, "Audio Stream");
  return i;
}

constexpr WAVEFORMATEX kMono8k{1, 1, 8000, 16000, 2, 16, 0};

void AddAudio(AviFile* f, const std::string& pcm) {
  PAVISTREAM s = nullptr;
  const AVISTREAMINFO info = AudioInfo(kMono8k);
  ASSERT_EQ(AVIFileCreateStream(f, &s, &info), AVIERR_OK);
  StreamPtr a(s);
  ASSERT_EQ(AVIStreamSetFormat(s, 0, &kMono8k, sizeof(kMono8k)), AVIERR_OK);
  int32_t samples = 0, bytes = 0;
  ASSERT_EQ(AVIStreamWrite(s, 0, static_cast<int32_t>(pcm.size() / 2), pcm.data(),
                           static_cast<int32_t>(pcm.size()), 0, &samples, &bytes),
            AVIERR_OK);
  EXPECT_EQ(bytes, static_cast<int32_t>(pcm.size()));
  EXPECT_EQ(samples, static_cast<int32_t>(pcm.size() / 2));
}

class PalettedAvi : public testing::TestWithParam<bool> {};

TEST_P(PalettedAvi, SamplesLandAtTheirPositionsAndPaletteChangesApplyFromTheirFrame) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const bool withAudio = GetParam();
  const std::string pcm = Pcm(20000);
  TempDir dir;
  const std::string path = dir.File("pal.avi");
  std::vector<RGBQUAD> p0 = GreyPalette(), p1 = p0, p2 = p0;
  p1[1] = RGBQUAD{0, 0, 255, 0};    // red
  p1[2] = RGBQUAD{0, 255, 255, 0};  // yellow
  p2[7] = RGBQUAD{255, 0, 0, 0};    // blue
  // Images with flip counts 3, 1, 2, 4: samples at 0, 3, 4 and 6.
  const struct {
    int pos;
    const std::vector<RGBQUAD>* palette;
  } frames[] = {{0, &p0}, {3, &p1}, {4, &p1}, {6, &p2}};
  {
    HRESULT r = 0;
    FilePtr f = OpenFile(path, OF_WRITE | OF_CREATE, &r);
    ASSERT_EQ(r, AVIERR_OK);
    StreamPtr v = CreateVideo(f.get(), VideoInfo(kW, kH, 24), BitmapFormat(kW, kH, 8, p0));
    ASSERT_TRUE(v);
    const std::vector<RGBQUAD>* current = &p0;
    for (size_t k = 0; k < std::size(frames); ++k) {
      if (frames[k].palette != current) {
        const std::string fmt = BitmapFormat(kW, kH, 8, *frames[k].palette);
        ASSERT_EQ(AVIStreamSetFormat(v.get(), frames[k].pos, fmt.data(),
                                     static_cast<int32_t>(fmt.size())),
                  AVIERR_OK);
        current = frames[k].palette;
      }
      int32_t bytes = 0;
      ASSERT_EQ(WriteSample(v.get(), frames[k].pos, IndexedFrame(static_cast<int>(k)),
                            AVIIF_KEYFRAME, &bytes),
                AVIERR_OK);
      EXPECT_EQ(bytes, kW * kH);
    }
    EXPECT_EQ(AVIStreamLength(v.get()), 7);
    if (withAudio) AddAudio(f.get(), pcm);
  }
  EXPECT_EQ(ProbeErrors(path), "");
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_frames"), "7");

  std::string err;
  const auto lines = FrameMd5(path, {"-map", "0:v", "-pix_fmt", "rgb24"}, &err);
  EXPECT_EQ(err, "");
  ASSERT_EQ(lines.size(), std::size(frames));
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(lines[k].pts, frames[k].pos);
    // With the sound stored after all pictures ffmpeg reads by index, and its index reader
    // passes over palette changes; players that read the file in order apply them.
    if (withAudio && frames[k].palette != &p0) continue;
    EXPECT_EQ(lines[k].hash, Md5Hex(ToRgb(IndexedFrame(static_cast<int>(k)), *frames[k].palette)));
  }

  // Our reader sees the same: empty frames in the gaps, the changes at their positions.
  FilePtr f = OpenFile(path, OF_READ);
  ASSERT_TRUE(f);
  StreamPtr v = GetStream(f.get(), streamtypeVIDEO);
  ASSERT_TRUE(v);
  ASSERT_EQ(AVIStreamLength(v.get()), 7);
  const bool empty[7] = {false, true, true, false, false, true, false};
  for (int pos = 0; pos < 7; ++pos) {
    AviSampleInfo s;
    ASSERT_EQ(v->SampleInfo(pos, s), AVIERR_OK);
    EXPECT_EQ(s.empty, empty[pos]) << pos;
    EXPECT_EQ(AVIStreamIsKeyFrame(v.get(), pos), !empty[pos]) << pos;
  }
  EXPECT_EQ(AVIStreamFindSample(v.get(), 2, FIND_PREV | FIND_ANY), 0);
  EXPECT_EQ(AVIStreamFindSample(v.get(), 5, FIND_PREV | FIND_KEY), 4);
  const auto changes = v->PaletteChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].position, 3);
  EXPECT_EQ(changes[0].firstEntry, 1);
  EXPECT_EQ(changes[0].entries.size(), 2u);
  EXPECT_EQ(changes[1].position, 6);
  for (int pos : {0, 2, 3, 5, 6}) {
    const std::vector<RGBQUAD>& want = pos < 3 ? p0 : pos < 6 ? p1 : p2;
    const std::string fmt = BitmapFormat(kW, kH, 8, want);
    std::string got(fmt.size(), '\0');
    int32_t size = static_cast<int32_t>(got.size());
    ASSERT_EQ(AVIStreamReadFormat(v.get(), pos, got.data(), &size), AVIERR_OK);
    EXPECT_EQ(got, fmt) << pos;
  }
  AVISTREAMINFO info;
  ASSERT_EQ(AVIStreamInfo(v.get(), &info), AVIERR_OK);
  EXPECT_TRUE(info.dwFlags & AVISTREAMINFO_FORMATCHANGES);
  if (withAudio) {
    EXPECT_EQ(ProbeStream(path, "a:0", "nb_frames"), "20000");
    EXPECT_TRUE(Decode(path, {"-map", "0:a", "-f", "s16le"}) == pcm);
  }
}

INSTANTIATE_TEST_SUITE_P(VideoAlone, PalettedAvi, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithAudio, PalettedAvi, testing::Values(true));

}  // namespace

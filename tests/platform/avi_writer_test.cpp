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

// An 8-bit row of 16 pixels is 16 bytes, already a multiple of four, so rows need no padding and
// kW * kH = 128 bytes is a whole frame. A width such as 15 would break the plain y * kW + x
// indexing used below.
constexpr int kW = 16, kH = 8;

// Entry i is the grey of brightness i, so all 256 entries differ and an index mapped to the wrong
// entry shows up in the decoded picture.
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
  // Each row is 16 pixels wide and steps through the indices modulo 8, so it holds all of 0 to 7,
  // including the entries the palette test recolours. The 5 * k term shifts the pattern by 0, 5, 2
  // and 7 for k = 0 to 3; the pattern repeats from k = 8.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      f[static_cast<size_t>(y * kW + x)] = static_cast<char>((x + 3 * y + 5 * k) % 8);
  return f;
}

// What a player shows: top-down RGB.
std::string ToRgb(const std::string& indexed, const std::vector<RGBQUAD>& pal) {
  std::string out;
  // The last stored row is the top of the picture, so the walk starts there.
  for (int y = kH - 1; y >= 0; --y)
    for (int x = 0; x < kW; ++x) {
      // The cast to uint8_t keeps an index above 127 from becoming a negative subscript where char
      // is signed.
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
    // The value wraps round once i passes 1128, where 1128 * 37 - 9000 = 32736 is the last that
    // fits in 16 bits. As 37 is odd, no value comes back within 65536 samples, so lost or shifted
    // sound cannot compare equal by chance.
    const auto v = static_cast<int16_t>(i * 37 - 9000);
    out.append(reinterpret_cast<const char*>(&v), 2);
  }
  return out;
}

AVISTREAMINFO AudioInfo(const WAVEFORMATEX& wf) {
  AVISTREAMINFO i;
  i.fccType = streamtypeAUDIO;
  // One sample is one block, and rate over scale gives samples per second: for kMono8k that is
  // 16000 / 2 = 8000.
  i.dwScale = wf.nBlockAlign;
  i.dwRate = wf.nAvgBytesPerSec;
  i.dwSampleSize = wf.nBlockAlign;
  std::strcpy(i.szName, "Audio Stream");
  return i;
}

// The fields have to agree with each other: 16 bits in one channel make a block of 2 bytes, and
// 8000 blocks a second make 16000 bytes.
constexpr WAVEFORMATEX kMono8k{1, 1, 8000, 16000, 2, 16, 0};

// Adds one sound stream holding all of pcm in a single write at position 0. The ASSERT macros
// return from this helper only, so after a fatal failure here the calling test still runs on.
void AddAudio(AviFile* f, const std::string& pcm) {
  PAVISTREAM s = nullptr;
  const AVISTREAMINFO info = AudioInfo(kMono8k);
  ASSERT_EQ(AVIFileCreateStream(f, &s, &info), AVIERR_OK);
  // The reference takes over the pointer from AVIFileCreateStream and releases it on each way out,
  // including a failed ASSERT. The raw pointer s stays usable while it lives.
  AviStreamRef a(s);
  ASSERT_EQ(AVIStreamSetFormat(s, 0, &kMono8k, sizeof(kMono8k)), AVIERR_OK);
  int32_t samples = 0, bytes = 0;
  // The length is given in samples and the buffer in bytes; with two bytes a sample, 40000 bytes
  // make 20000 samples.
  ASSERT_EQ(AVIStreamWrite(s, 0, static_cast<int32_t>(pcm.size() / 2), pcm.data(),
                           static_cast<int32_t>(pcm.size()), 0, &samples, &bytes),
            AVIERR_OK);
  EXPECT_EQ(bytes, static_cast<int32_t>(pcm.size()));
  EXPECT_EQ(samples, static_cast<int32_t>(pcm.size() / 2));
}

// The parameter says whether a sound stream is added after the pictures, which changes how ffmpeg
// reads the file back.
class PalettedAvi : public testing::TestWithParam<bool> {};

TEST_P(PalettedAvi, SamplesLandAtTheirPositionsAndPaletteChangesApplyFromTheirFrame) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  const bool withAudio = GetParam();
  const std::string pcm = Pcm(20000);
  TempDir dir;
  const std::string path = dir.File("pal.avi");
  // All three start as the same greys. p2 is copied from p0 and not from p1, so going from p1 to
  // p2 also turns entries 1 and 2 back to grey besides making entry 7 blue.
  std::vector<RGBQUAD> p0 = GreyPalette(), p1 = p0, p2 = p0;
  // RGBQUAD stores blue, green, red in that order, so the third number is the red one.
  p1[1] = RGBQUAD{0, 0, 255, 0};    // red
  p1[2] = RGBQUAD{0, 255, 255, 0};  // yellow
  p2[7] = RGBQUAD{255, 0, 0, 0};    // blue
  // Images with flip counts 3, 1, 2, 4: samples at 0, 3, 4 and 6.
  const struct {
    int pos;
    const std::vector<RGBQUAD>* palette;
  } frames[] = {{0, &p0}, {3, &p1}, {4, &p1}, {6, &p2}};
  {
    // The references live in this inner block so that the file is finished when it ends; the
    // judges below need a complete file.
    HRESULT r = 0;
    AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE, &r);
    ASSERT_EQ(r, AVIERR_OK);
    AviStreamRef v = CreateVideo(f.get(), VideoInfo(kW, kH, 24), BitmapFormat(kW, kH, 8, p0));
    ASSERT_TRUE(v);
    const std::vector<RGBQUAD>* current = &p0;
    for (size_t k = 0; k < std::size(frames); ++k) {
      // Palettes are compared by address. Samples 3 and 4 share p1, so the format is set twice
      // after the start, at 3 and at 6, which is why the reader must later report exactly two
      // changes.
      if (frames[k].palette != current) {
        const std::string fmt = BitmapFormat(kW, kH, 8, *frames[k].palette);
        // The new format goes in before the sample at the same position, so that this sample is
        // the first to be shown with it.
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
    // The length is the last position plus one: images at 0, 3, 4 and 6, with empty frames filling
    // 1, 2 and 5.
    EXPECT_EQ(AVIStreamLength(v.get()), 7);
    if (withAudio) AddAudio(f.get(), pcm);
  }
  EXPECT_EQ(ProbeErrors(path), "");
  // The container counts the empty frames, so this is 7, while the decoder below gives pictures
  // only for the four real samples.
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_frames"), "7");

  std::string err;
  const auto lines = FrameMd5(path, {"-map", "0:v", "-pix_fmt", "rgb24"}, &err);
  EXPECT_EQ(err, "");
  ASSERT_EQ(lines.size(), std::size(frames));
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(k);
    // The time stamps count frames, so each one must equal the position written; a missing empty
    // frame would pull the later pictures forward.
    EXPECT_EQ(lines[k].pts, frames[k].pos);
    // With the sound stored after all pictures ffmpeg reads by index, and its index reader
    // passes over palette changes; players that read the file in order apply them.
    if (withAudio && frames[k].palette != &p0) continue;
    EXPECT_EQ(lines[k].hash, Md5Hex(ToRgb(IndexedFrame(static_cast<int>(k)), *frames[k].palette)));
  }

  // Our reader sees the same: empty frames in the gaps, the changes at their positions.
  AviFileRef f = OpenFile(path, OF_READ);
  ASSERT_TRUE(f);
  AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
  ASSERT_TRUE(v);
  ASSERT_EQ(AVIStreamLength(v.get()), 7);
  const bool empty[7] = {false, true, true, false, false, true, false};
  for (int pos = 0; pos < 7; ++pos) {
    AviSampleInfo s;
    ASSERT_EQ(v->SampleInfo(pos, s), AVIERR_OK);
    EXPECT_EQ(s.empty, empty[pos]) << pos;
    // An empty frame is never reported as a key frame, although every real sample here was written
    // as one.
    EXPECT_EQ(AVIStreamIsKeyFrame(v.get(), pos), !empty[pos]) << pos;
  }
  // The backward search passes over empty frames: from 2 it goes past 2 and 1 to the image at 0,
  // and from 5 it lands on the one at 4.
  EXPECT_EQ(AVIStreamFindSample(v.get(), 2, FIND_PREV | FIND_ANY), 0);
  EXPECT_EQ(AVIStreamFindSample(v.get(), 5, FIND_PREV | FIND_KEY), 4);
  const auto changes = v->PaletteChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].position, 3);
  // The recorded change spans just the entries that differ, here 1 and 2, and not the whole table
  // of 256.
  EXPECT_EQ(changes[0].firstEntry, 1);
  EXPECT_EQ(changes[0].entries.size(), 2u);
  EXPECT_EQ(changes[1].position, 6);
  // These positions straddle the changes: 2 is the last with the first palette, 3 the first with
  // the second, 5 an empty frame that still belongs to the second, and 6 the start of the third.
  for (int pos : {0, 2, 3, 5, 6}) {
    const std::vector<RGBQUAD>& want = pos < 3 ? p0 : pos < 6 ? p1 : p2;
    const std::string fmt = BitmapFormat(kW, kH, 8, want);
    std::string got(fmt.size(), '\0');
    // The size goes in as the room in the buffer, and the call may write to it, so it is set
    // afresh for each position.
    int32_t size = static_cast<int32_t>(got.size());
    ASSERT_EQ(AVIStreamReadFormat(v.get(), pos, got.data(), &size), AVIERR_OK);
    EXPECT_EQ(got, fmt) << pos;
  }
  AVISTREAMINFO info;
  ASSERT_EQ(AVIStreamInfo(v.get(), &info), AVIERR_OK);
  EXPECT_TRUE(info.dwFlags & AVISTREAMINFO_FORMATCHANGES);
  if (withAudio) {
    EXPECT_EQ(ProbeStream(path, "a:0", "nb_frames"), "20000");
    // Comparing inside EXPECT_TRUE keeps a failure from printing 40000 bytes of sound.
    EXPECT_TRUE(Decode(path, {"-map", "0:a", "-f", "s16le"}) == pcm);
  }
}

INSTANTIATE_TEST_SUITE_P(VideoAlone, PalettedAvi, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithAudio, PalettedAvi, testing::Values(true));

constexpr int kTW = 32, kTH = 16;  // rows of 96 bytes: no padding

// Bottom-up BGR rows, a different picture for every k.
std::string TrueColourFrame(int k) {
  std::string f(kTW * kTH * 3, '\0');
  // The multiples of 61 differ modulo 251 for k from 0 to 250, so those frames are all different;
  // frame 251 would equal frame 0. The period of 251 bytes does not line up with the 96-byte rows,
  // so a shifted row is noticed too.
  for (size_t i = 0; i < f.size(); ++i)
    f[i] = static_cast<char>((i * 7 + static_cast<size_t>(k) * 61) % 251);
  return f;
}

std::string BgrToRgbTopDown(const std::string& bgr) {
  std::string out;
  for (int y = kTH - 1; y >= 0; --y)
    for (int x = 0; x < kTW; ++x) {
      const char* p = bgr.data() + (y * kTW + x) * 3;
      out += {p[2], p[1], p[0]};
    }
  return out;
}

TEST(AviWriter, TrueColourFramesAndSoundCopiedFromAWaveFileDecodeExactly) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  TempDir dir;
  const std::string wav = dir.File("tone.wav"), path = dir.File("true.avi");
  ASSERT_EQ(testing_support::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "sine=frequency=300:sample_rate=11025", "-t", "0.7", "-ac",
                                         "2", "-c:a", "pcm_s16le", wav}),
            0);
  // The second frame is a complete picture but is not flagged as a key frame, to show that the
  // flag given is the one read back. The jump from 1 to 5 leaves empty frames at 2, 3 and 4, hence
  // the length of 6 below.
  const struct {
    int pos;
    uint32_t flags;
  } frames[] = {{0, AVIIF_KEYFRAME}, {1, 0}, {5, AVIIF_KEYFRAME}};
  {
    AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
    ASSERT_TRUE(f);
    AviStreamRef v = CreateVideo(f.get(), VideoInfo(kTW, kTH, 10), BitmapFormat(kTW, kTH, 24));
    ASSERT_TRUE(v);
    for (size_t k = 0; k < std::size(frames); ++k)
      ASSERT_EQ(WriteSample(v.get(), frames[k].pos, TrueColourFrame(static_cast<int>(k)),
                            frames[k].flags),
                AVIERR_OK);

    // The sound moves the way the build copies it: information, format, then the samples.
    AviFileRef w = OpenFile(wav, OF_READ);
    ASSERT_TRUE(w);
    AviStreamRef in = GetStream(w.get(), streamtypeAUDIO);
    ASSERT_TRUE(in);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(in.get(), &info), AVIERR_OK);
    // Two channels of two bytes make a block of 4, and 11025 blocks a second make 44100 bytes, so
    // rate over scale is the sampling rate again.
    EXPECT_EQ(info.dwScale, 4u);
    EXPECT_EQ(info.dwRate, 44100u);
    EXPECT_EQ(info.dwSampleSize, 4u);
    EXPECT_EQ(std::to_string(info.dwLength), ProbeStream(wav, "a:0", "duration_ts"));
    std::strcpy(info.szName, "Audio Stream");
    PAVISTREAM out = nullptr;
    ASSERT_EQ(AVIFileCreateStream(f.get(), &out, &info), AVIERR_OK);
    AviStreamRef a(out);
    int32_t size = 0;
    // With no buffer the call only reports the size of the format; the second call then fills a
    // buffer of that size.
    ASSERT_EQ(AVIStreamReadFormat(in.get(), 0, nullptr, &size), AVIERR_OK);
    std::string fmt(static_cast<size_t>(size), '\0');
    ASSERT_EQ(AVIStreamReadFormat(in.get(), 0, fmt.data(), &size), AVIERR_OK);
    ASSERT_EQ(AVIStreamSetFormat(out, 0, fmt.data(), size), AVIERR_OK);
    std::string pcm(info.dwLength * info.dwSampleSize, '\0');
    int32_t bytes = 0, samples = 0;
    ASSERT_EQ(AVIStreamRead(in.get(), 0, static_cast<int32_t>(info.dwLength), pcm.data(),
                            static_cast<int32_t>(pcm.size()), &bytes, &samples),
              AVIERR_OK);
    ASSERT_EQ(samples, static_cast<int32_t>(info.dwLength));
    // AVIStreamWrite returns samples before bytes, the reverse of AVIStreamRead above. Using the
    // same variables for input and output works because the input counts are passed by value
    // before the call writes the new ones.
    ASSERT_EQ(AVIStreamWrite(out, 0, samples, pcm.data(), bytes, 0, &samples, &bytes), AVIERR_OK);
    EXPECT_EQ(bytes, static_cast<int32_t>(pcm.size()));
  }
  EXPECT_EQ(ProbeErrors(path), "");
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_frames"), "6");
  EXPECT_EQ(ProbeStream(path, "a:0", "nb_frames"), ProbeStream(wav, "a:0", "duration_ts"));
  const auto lines = FrameMd5(path, {"-map", "0:v", "-pix_fmt", "rgb24"});
  ASSERT_EQ(lines.size(), std::size(frames));
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].pts, frames[k].pos);
    EXPECT_EQ(lines[k].hash, Md5Hex(BgrToRgbTopDown(TrueColourFrame(static_cast<int>(k)))));
  }
  {
    AviFileRef f = OpenFile(path, OF_READ);
    ASSERT_TRUE(f);
    AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
    ASSERT_TRUE(v);
    for (const auto& fr : frames)
      EXPECT_EQ(AVIStreamIsKeyFrame(v.get(), fr.pos), fr.flags == AVIIF_KEYFRAME) << fr.pos;
  }
  const std::string sound = Decode(wav, {"-f", "s16le"});
  // Without this check, two failed decodes would both give empty strings and compare equal.
  EXPECT_FALSE(sound.empty());
  EXPECT_TRUE(Decode(path, {"-map", "0:a", "-f", "s16le"}) == sound);
}

TEST(AviWriter, StreamHeadersKeepTheValuesGiven) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  TempDir dir;
  const std::string path = dir.File("head.avi");
  // A rate of 30000 over a scale of 1001 is about 29.97 frames a second, a fraction that only
  // survives if both numbers are stored as given.
  AVISTREAMINFO given = VideoInfo(kTW, kTH, 30000);
  given.dwScale = 1001;
  given.fccHandler = mmioStringToFOURCC("DIB ");
  given.wPriority = 2;
  given.wLanguage = 9;
  given.dwQuality = 7500;
  given.dwInitialFrames = 0;
  std::strcpy(given.szName, "Clip title");
  {
    AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
    AviStreamRef v = CreateVideo(f.get(), given, BitmapFormat(kTW, kTH, 24));
    ASSERT_TRUE(v);
    // Writing first at position 2 puts two empty frames at the start, which gives the length of 3
    // checked below.
    ASSERT_EQ(WriteSample(v.get(), 2, TrueColourFrame(0), AVIIF_KEYFRAME), AVIERR_OK);
  }
  EXPECT_EQ(ProbeErrors(path), "");
  EXPECT_EQ(ProbeStream(path, "v:0", "r_frame_rate"), "30000/1001");
  EXPECT_EQ(ProbeStream(path, "v:0", "width"), "32");
  EXPECT_EQ(ProbeStream(path, "v:0", "nb_frames"), "3");
  // ffprobe prints each requested value on its own line: the stream index, then the stream's name
  // as its title.
  EXPECT_EQ(ProbeStream(path, "v:0", "index:stream_tags=title"), "0\nClip title");

  AviFileRef f = OpenFile(path, OF_READ);
  ASSERT_TRUE(f);
  AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
  ASSERT_TRUE(v);
  AVISTREAMINFO got;
  ASSERT_EQ(AVIStreamInfo(v.get(), &got), AVIERR_OK);
  EXPECT_EQ(got.fccType, given.fccType);
  EXPECT_EQ(got.fccHandler, given.fccHandler);
  EXPECT_EQ(got.dwFlags, given.dwFlags);
  EXPECT_EQ(got.wPriority, given.wPriority);
  EXPECT_EQ(got.wLanguage, given.wLanguage);
  EXPECT_EQ(got.dwScale, given.dwScale);
  EXPECT_EQ(got.dwRate, given.dwRate);
  EXPECT_EQ(got.dwQuality, given.dwQuality);
  EXPECT_EQ(got.dwSampleSize, given.dwSampleSize);
  EXPECT_EQ(got.rcFrame.right, kTW);
  EXPECT_EQ(got.rcFrame.bottom, kTH);
  EXPECT_STREQ(got.szName, "Clip title");
  EXPECT_EQ(got.dwLength, 3u);
  EXPECT_FALSE(AVIStreamIsKeyFrame(v.get(), 0));  // the empty frames before the sample
  EXPECT_TRUE(AVIStreamIsKeyFrame(v.get(), 2));
  // This is the size of the largest sample: 32 * 16 * 3 = 1536 bytes.
  EXPECT_EQ(got.dwSuggestedBufferSize, static_cast<uint32_t>(kTW * kTH * 3));
  AVIFILEINFO fi;
  ASSERT_EQ(AVIFileInfo(f.get(), &fi), AVIERR_OK);
  EXPECT_EQ(fi.dwStreams, 1u);
  EXPECT_EQ(fi.dwWidth, 32u);
  EXPECT_EQ(fi.dwHeight, 16u);
  // The main header's frame time: the video's scale over its rate, in microseconds, as read
  // back and as the bytes of 'avih' hold it.
  EXPECT_EQ(fi.dwRate, 1000000u);
  // 1001 * 1000000 / 30000 is 33366.67, and the fraction is dropped, not rounded up.
  EXPECT_EQ(fi.dwScale, 33366u);  // 1001/30000 s
  const std::string bytes = testing_support::ReadFile(path);
  ASSERT_GE(bytes.size(), 36u);
  // The RIFF header takes 12 bytes and the header of the 'hdrl' list another 12, so the 'avih'
  // chunk starts at 24. Its id and size take 8 more, which puts its first field, the frame time,
  // at 32.
  ASSERT_EQ(bytes.substr(24, 4), "avih");
  uint32_t microseconds = 0;
  std::memcpy(&microseconds, bytes.data() + 32, 4);
  EXPECT_EQ(microseconds, 33366u);
}

TEST(AviWriter, SoundStreamsMayBeAddedAfterThePictures) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  TempDir dir;
  const std::string path = dir.File("late.avi");
  const std::string pcm = Pcm(8000);
  {
    AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
    AviStreamRef v = CreateVideo(f.get(), VideoInfo(kTW, kTH, 10), BitmapFormat(kTW, kTH, 24));
    ASSERT_TRUE(v);
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(WriteSample(v.get(), k, TrueColourFrame(k), AVIIF_KEYFRAME), AVIERR_OK);
    AddAudio(f.get(), pcm);
    // substr counts bytes, so the second stream has 4000 / 2 = 2000 samples. Its different length
    // tells the two sound streams apart.
    AddAudio(f.get(), pcm.substr(0, 4000));
  }
  EXPECT_EQ(ProbeErrors(path), "");
  EXPECT_EQ(ProbeStream(path, "a:0", "nb_frames"), "8000");
  EXPECT_EQ(ProbeStream(path, "a:1", "nb_frames"), "2000");
  EXPECT_TRUE(Decode(path, {"-map", "0:a:1", "-f", "s16le"}) == pcm.substr(0, 4000));
  EXPECT_EQ(FrameMd5(path, {"-map", "0:v"}).size(), 3u);
}

TEST(AviWriter, RefusesWhatItCannotRecord) {
  TempDir dir;
  const std::string path = dir.File("refuse.avi");
  AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
  ASSERT_TRUE(f);
  const std::string pal = BitmapFormat(kW, kH, 8, GreyPalette());
  AviStreamRef v = CreateVideo(f.get(), VideoInfo(kW, kH, 5), pal);
  ASSERT_TRUE(v);
  // The sample at 2 makes the stream three frames long, so 3 is the next free position and 1 lies
  // before the end.
  ASSERT_EQ(WriteSample(v.get(), 2, IndexedFrame(0), AVIIF_KEYFRAME), AVIERR_OK);

  const std::string trueColour = BitmapFormat(kW, kH, 24);
  const std::string fewerColours = BitmapFormat(kW, kH, 8, std::vector<RGBQUAD>(16));
  std::string otherWidth = BitmapFormat(kW * 2, kH, 8, GreyPalette());
  // The calls run in order while this table is being built, and the loop afterwards only compares
  // results. Their order matters, because they all work on the same open stream.
  const struct {
    const char* what;
    HRESULT got, want;
  } cases[] = {
      {"a new bit depth later on",
       AVIStreamSetFormat(v.get(), 3, trueColour.data(), static_cast<int32_t>(trueColour.size())),
       AVIERR_UNSUPPORTED},
      {"a colour table of another size",
       AVIStreamSetFormat(v.get(), 3, fewerColours.data(),
                          static_cast<int32_t>(fewerColours.size())),
       AVIERR_UNSUPPORTED},
      {"a new width with the same colours",
       AVIStreamSetFormat(v.get(), 3, otherWidth.data(), static_cast<int32_t>(otherWidth.size())),
       AVIERR_UNSUPPORTED},
      {"a sample before the end", WriteSample(v.get(), 1, IndexedFrame(1), 0), AVIERR_BADPARAM},
      {"no format block", AVIStreamSetFormat(v.get(), 3, nullptr, 40), AVIERR_BADPARAM},
      {"no stream", AVIStreamWrite(nullptr, 0, 1, "x", 1, 0, nullptr, nullptr), AVIERR_BADHANDLE},
      {"no file", AVIFileInfo(nullptr, nullptr), AVIERR_BADHANDLE},
      {"a missing file",
       [] {
         // The lambda gives the call a local pointer to write to, which a plain initializer could
         // not hold.
         PAVIFILE g = nullptr;
         return AVIFileOpen(&g, "/nonexistent/x.avi", OF_READ);
       }(),
       AVIERR_FILEOPEN},
      {"a file in a missing folder",
       [] {
         PAVIFILE g = nullptr;
         return AVIFileOpen(&g, "/nonexistent/x.avi", OF_WRITE | OF_CREATE);
       }(),
       AVIERR_FILEOPEN},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The refused calls must leave the stream as it was, still ending after position 2.
  EXPECT_EQ(AVIStreamLength(v.get()), 3);

  // Sound takes whole blocks only.
  PAVISTREAM s = nullptr;
  const AVISTREAMINFO ai = AudioInfo(kMono8k);
  ASSERT_EQ(AVIFileCreateStream(f.get(), &s, &ai), AVIERR_OK);
  AviStreamRef a(s);
  ASSERT_EQ(AVIStreamSetFormat(s, 0, &kMono8k, sizeof(kMono8k)), AVIERR_OK);
  // One byte is half of a 2-byte block.
  EXPECT_EQ(AVIStreamWrite(s, 0, 1, "x", 1, 0, nullptr, nullptr), AVIERR_BADSIZE);
  // The block is whole this time, but the stream is empty and 5 is past its end. Sound cannot have
  // gaps, unlike video, where a jump ahead is filled with empty frames.
  EXPECT_EQ(AVIStreamWrite(s, 5, 1, "xy", 2, 0, nullptr, nullptr), AVIERR_BADPARAM);
  // The streams and the file all have to be let go before the file is finished and can be opened
  // for reading.
  a.reset();
  v.reset();
  f.reset();

  // A finished file is read only; a text file is no AVI.
  AviFileRef r = OpenFile(path, OF_READ);
  ASSERT_TRUE(r);
  AviStreamRef rv = GetStream(r.get(), streamtypeVIDEO);
  ASSERT_TRUE(rv);
  EXPECT_EQ(WriteSample(rv.get(), 3, IndexedFrame(0), 0), AVIERR_READONLY);
  EXPECT_EQ(AVIStreamSetFormat(rv.get(), 0, pal.data(), static_cast<int32_t>(pal.size())),
            AVIERR_READONLY);
  PAVISTREAM extra = nullptr;
  EXPECT_EQ(AVIFileCreateStream(r.get(), &extra, &ai), AVIERR_READONLY);
  // The file has a single video stream, number 0, so asking for number 1 gives nothing.
  EXPECT_EQ(GetStream(r.get(), streamtypeVIDEO, 1), nullptr);
  PAVISTREAM none = nullptr;
  EXPECT_EQ(AVIFileGetStream(r.get(), &none, mmioStringToFOURCC("txts"), 0), AVIERR_NODATA);
  testing_support::WriteFile(dir.File("notes.avi"), "RIFX this is text, not a movie");
  HRESULT res = 0;
  EXPECT_FALSE(OpenFile(dir.File("notes.avi"), OF_READ, &res));
  EXPECT_EQ(res, AVIERR_BADFORMAT);
}

// Writes frames in a child whose files may not grow past `limit` bytes, as on a full disk.
// Returns how many writes succeeded, or -1 when the child did not report.
int WriteUntilFull(const std::string& path, rlim_t limit) {
  // The limit applies to a whole process and, once lowered, the hard limit cannot normally be
  // raised again, so the writing is done in a child and its result comes back through this pipe.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // By default the signal for passing the file size limit kills the process. When it is ignored,
    // the write fails with an error instead, which the writer can report as it would for a full
    // disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    int ok = 0;
    // The block below ends before the report is sent, so the stream and file are released and the
    // file is finished inside the child; _exit would not run their destructors.
    HRESULT last = AVIERR_OK;
    {
      AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
      AviStreamRef v =
          f ? CreateVideo(f.get(), VideoInfo(kTW, kTH, 25), BitmapFormat(kTW, kTH, 24)) : nullptr;
      for (int k = 0; v && k < 2000; ++k) {
        last = WriteSample(v.get(), k, TrueColourFrame(k), AVIIF_KEYFRAME);
        if (last != AVIERR_OK) break;
        ++ok;
      }
    }
    const int report[2] = {ok, last};
    (void)!write(fds[1], report, sizeof(report));
    // _exit leaves without running exit handlers or flushing buffered output copied from the
    // parent, so the test program's own shutdown does not happen twice.
    _exit(0);
  }
  // The parent has to close its copy of the write end, or read would wait for ever if the child
  // died without reporting.
  close(fds[1]);
  int report[2] = {-1, 0};
  const ssize_t got = read(fds[0], report, sizeof(report));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Reaching the end of all 2000 frames also gives -1, because only a file write error counts as a
  // full disk.
  if (got != sizeof(report) || report[1] != AVIERR_FILEWRITE) return -1;
  return report[0];
}

TEST(AviWriter, AFullDiskGivesAFileWriteErrorAndLeavesAReadableFile) {
  // Where the first frame's chunk starts, from a file written without a limit.
  TempDir probe;
  // Without a limit all 2000 writes succeed and -1 is the expected answer; what matters is the
  // complete file left behind.
  ASSERT_EQ(WriteUntilFull(probe.File("p.avi"), RLIM_INFINITY), -1);  // never fills
  const size_t firstChunk = testing_support::ReadFile(probe.File("p.avi")).find("00db");
  ASSERT_NE(firstChunk, std::string::npos);
  // A chunk is its 8-byte header plus 1536 bytes of picture, 1544 in all.
  constexpr rlim_t kChunk = 8 + kTW * kTH * 3;
  // After 50 frames 908 bytes remain: too few for another 1544-byte chunk, but enough for the
  // index of 8 + 50 * 16 = 808. After 116 frames only 300 remain, while the index would need 8 +
  // 116 * 16 = 1864.
  const struct {
    rlim_t limit;
    bool index;  // whether the index still fitted
  } cases[] = {
      // Room for 50 frames and their index, not for a 51st frame.
      {firstChunk + 50 * kChunk + 8 + 50 * 16 + 100, true},
      // Room for 116 frames and not for their index: a reader finds them by walking the chunks.
      {firstChunk + 116 * kChunk + 300, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    TempDir dir;
    const std::string path = dir.File("full.avi");
    const int accepted = WriteUntilFull(path, c.limit);
    ASSERT_GT(accepted, 0);
    AviFileRef f = OpenFile(path, OF_READ);
    ASSERT_TRUE(f);
    AVIFILEINFO fi;
    ASSERT_EQ(AVIFileInfo(f.get(), &fi), AVIERR_OK);
    EXPECT_EQ((fi.dwFlags & 0x10) != 0, c.index);
    AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
    ASSERT_TRUE(v);
    const int32_t len = AVIStreamLength(v.get());
    EXPECT_EQ(len, accepted);  // every frame reported written is there
    for (int32_t k = 0; k < len; ++k) {
      std::string frame(kTW * kTH * 3, '\0');
      int32_t bytes = 0;
      ASSERT_EQ(AVIStreamRead(v.get(), k, 1, frame.data(), static_cast<int32_t>(frame.size()),
                              &bytes, nullptr),
                AVIERR_OK);
      ASSERT_TRUE(frame == TrueColourFrame(k)) << k;
    }
    // The judges are optional here, since reading the frames back above already proves the main
    // point without them.
    if (testing_support::HaveJudges({"ffmpeg", "ffprobe"})) {
      EXPECT_EQ(ProbeStream(path, "v:0", "nb_frames"), std::to_string(len));
      EXPECT_EQ(FrameMd5(path).size(), static_cast<size_t>(len));
    }
  }
}

}  // namespace

// Owners share a file or stream; the file is finished when the last of them goes, whichever
// order they go in.
TEST(AviFileRef, TheLastOwnerFinishesTheFile) {
  TempDir dir;
  const std::string path = dir.File("shared.avi");
  // Gives the number of frames, or -1 when the file cannot be opened or has no video stream.
  auto frames = [&] {
    AviFileRef r = OpenFile(path, OF_READ);
    AviStreamRef v = r ? GetStream(r.get(), streamtypeVIDEO) : nullptr;
    return v ? AVIStreamLength(v.get()) : -1;
  };
  AviStreamRef kept;
  {
    AviFileRef f = OpenFile(path, OF_WRITE | OF_CREATE);
    AviStreamRef v = CreateVideo(f.get(), VideoInfo(kTW, kTH, 10), BitmapFormat(kTW, kTH, 24));
    ASSERT_TRUE(v);
    AviFileRef copy = f;
    // Letting go of f does not finish the file, because copy still owns it.
    f.reset();
    EXPECT_EQ(f, nullptr);
    // This second owner of the stream outlives the block, while the move that follows only hands
    // v's share on and leaves v empty.
    kept = v;
    AviStreamRef moved = std::move(v);
    EXPECT_EQ(v, nullptr);
    ASSERT_EQ(WriteSample(moved.get(), 0, TrueColourFrame(0), AVIIF_KEYFRAME), AVIERR_OK);
  }
  EXPECT_EQ(frames(), -1);  // still open for writing through the kept stream
  ASSERT_EQ(WriteSample(kept.get(), 1, TrueColourFrame(1), AVIIF_KEYFRAME), AVIERR_OK);
  // The last owner goes here, so the file is finished and both frames can be read, the one written
  // before the file references went and the one after.
  kept.reset();
  EXPECT_EQ(frames(), 2);
}

// The reader against files ffmpeg writes, the same files with their index gone or moved, WAVE
// files, and OpenDML indexes spelled both ways.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/avi_test_support.h"

namespace {

using namespace avitest;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every sample of a stream, read the way callers do: ask the size, then read.
std::vector<std::string> ReadAllChunks(AviStream* s) {
  // The first call passes no buffer and only learns the size; the second fills a chunk of exactly
  // that size. An empty frame has size 0 but still counts as one sample, so the result has one
  // entry for each position and its index is the frame number.
  std::vector<std::string> out;
  for (int32_t pos = 0; pos < AVIStreamLength(s); ++pos) {
    int32_t bytes = -1, samples = -1;
    EXPECT_EQ(AVIStreamRead(s, pos, 1, nullptr, 0, &bytes, &samples), AVIERR_OK);
    // bytes stays -1 if the size query fails, and cast straight to size_t that would ask for an
    // enormous string.
    std::string chunk(static_cast<size_t>(std::max(bytes, 0)), '\0');
    EXPECT_EQ(AVIStreamRead(s, pos, 1, chunk.data(), bytes, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 1);
    out.push_back(chunk);
  }
  return out;
}

// Joins a sound stream's bytes by asking for 1000 samples at a time and moving on by the number
// that came back, not the number asked for.
std::string ReadAllSound(AviStream* s) {
  AVISTREAMINFO info;
  EXPECT_EQ(AVIStreamInfo(s, &info), AVIERR_OK);
  std::string out;
  // In pieces that do not line up with the file's chunks.
  for (int32_t pos = 0; pos < AVIStreamLength(s);) {
    // The buffer is measured in bytes but positions in samples: with 2-byte samples a piece holds
    // 2000 bytes.
    std::string piece(1000 * info.dwSampleSize, '\0');
    int32_t bytes = 0, samples = 0;
    EXPECT_EQ(AVIStreamRead(s, pos, 1000, piece.data(), static_cast<int32_t>(piece.size()), &bytes,
                            &samples),
              AVIERR_OK);
    // A read that gives nothing would leave pos where it is and loop forever.
    if (samples <= 0) break;
    // The last piece can be short: of 11025 samples it holds 25, and the unused rest of the buffer
    // must stay out of the result.
    out.append(piece, 0, static_cast<size_t>(bytes));
    pos += samples;
  }
  return out;
}

// The md5 of every video packet as ffmpeg's demuxer hands it out.
std::vector<std::string> PacketHashes(const std::string& path) {
  // Stream copy keeps ffmpeg from decoding, so each hash covers the bytes as stored and can be
  // compared with the md5 of a chunk our reader returns.
  std::vector<std::string> out;
  for (const FrameLine& l : FrameMd5(path, {"-map", "0:v", "-c", "copy"})) out.push_back(l.hash);
  return out;
}

// One way to encode the test picture: the arguments ffmpeg gets, and the bit depth and compression
// code the reader must then report in the stream's format. The name becomes the test's suffix.
struct Made {
  const char* name;
  std::vector<std::string> videoArgs;
  uint16_t bits;
  uint32_t compression;
};

class FfmpegAvi : public testing::TestWithParam<Made> {};

// A raw 8- or 24-bit picture as top-down RGB, with the colour table of its format.
std::string RenderRgb(const std::string& format, const std::string& pixels) {
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, format.data(), sizeof(bi));
  const int w = bi.biWidth, h = std::abs(bi.biHeight);
  // Rows of a DIB are padded to a multiple of 4 bytes: 32 pixels at 24 bits are 768 bits, so 96
  // bytes, while 33 pixels at 8 bits would take 36.
  const size_t stride = static_cast<size_t>((w * bi.biBitCount + 31) / 32 * 4);
  std::string out;
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row is stored first, so for 24 rows the top one, y = 0,
    // is stored row 23. A negative height means the rows already run from the top.
    const size_t row = static_cast<size_t>(bi.biHeight < 0 ? y : h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      if (bi.biBitCount == 8) {
        const auto index = static_cast<uint8_t>(pixels[row + static_cast<size_t>(x)]);
        // The colour table starts right after the header, with four bytes an entry: blue, green,
        // red and an unused one. The cast of the index to uint8_t keeps entries above 127 from
        // becoming negative offsets.
        const char* c = format.data() + bi.biSize + 4 * index;
        out += {c[2], c[1], c[0]};
      } else {
        const char* c = pixels.data() + row + 3 * static_cast<size_t>(x);
        out += {c[2], c[1], c[0]};
      }
    }
  }
  return out;
}

// Rewrites a file's bytes the ways other writers differ: no index at all, or index offsets
// counted from the start of the file.
enum class Variant { AsWritten, NoIndex, AbsoluteIndex };

// Returns the bytes unchanged when either marker is missing. The index follows the data, so its
// marker is searched from the end, where picture bytes that happen to spell it are less likely to
// be found first.
std::string Rewrite(std::string bytes, Variant v) {
  const size_t idx1 = bytes.rfind("idx1");
  const size_t movi = bytes.find("movi");
  if (idx1 == std::string::npos || movi == std::string::npos) return bytes;
  if (v == Variant::NoIndex) {
    // Only the name changes, so chunk sizes and positions stay as they were and the file is still
    // well formed; the reader must find the samples without an index.
    bytes.replace(idx1, 4, "JUNK");
  } else if (v == Variant::AbsoluteIndex) {
    uint32_t n;
    std::memcpy(&n, bytes.data() + idx1 + 4, 4);
    // An index entry is 16 bytes with the chunk's offset at byte 8. Offsets written by ffmpeg
    // count from the 'movi' marker, so adding its position makes them count from the file start:
    // with the marker at 2000, an offset of 4 becomes 2004. The loop stops at the last whole entry
    // inside both the index and the file.
    for (size_t e = idx1 + 8; e + 16 <= idx1 + 8 + n && e + 16 <= bytes.size(); e += 16) {
      uint32_t off;
      std::memcpy(&off, bytes.data() + e + 8, 4);
      off += static_cast<uint32_t>(movi);
      std::memcpy(bytes.data() + e + 8, &off, 4);
    }
  }
  return bytes;
}

TEST_P(FfmpegAvi, ChunksFormatsAndSoundAreTheOnesFfmpegWrote) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  const Made& m = GetParam();
  TempDir dir;
  const std::string path = dir.File("made.avi");
  std::vector<std::string> argv = {"ffmpeg",
                                   "-v",
                                   "error",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=32x24:rate=5",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=8000",
                                   "-t",
                                   "1.4"};
  // The case's arguments come after both inputs, so ffmpeg applies them to the output file.
  argv.insert(argv.end(), m.videoArgs.begin(), m.videoArgs.end());
  argv.insert(argv.end(), {"-c:a", "pcm_s16le", path});
  ASSERT_EQ(RunProgram(argv), 0);
  const std::vector<std::string> packets = PacketHashes(path);
  const std::string sound = Decode(path, {"-map", "0:a", "-f", "s16le"});
  // 1.4 seconds at 5 frames a second make 7 pictures.
  ASSERT_EQ(packets.size(), 7u);
  ASSERT_FALSE(sound.empty());

  // The expected packets and sound were taken once from the untouched file; each variant moves or
  // hides only the index, so all three must read the same.
  for (Variant v : {Variant::AsWritten, Variant::NoIndex, Variant::AbsoluteIndex}) {
    SCOPED_TRACE(static_cast<int>(v));
    const std::string variant = dir.File("variant.avi");
    WriteFile(variant, Rewrite(ReadFile(path), v));
    AviFileRef f = OpenFile(variant, OF_READ);
    ASSERT_TRUE(f);
    AVIFILEINFO fi;
    ASSERT_EQ(AVIFileInfo(f.get(), &fi), AVIERR_OK);
    EXPECT_EQ(fi.dwStreams, 2u);

    AviStreamRef vs = GetStream(f.get(), streamtypeVIDEO);
    ASSERT_TRUE(vs);
    AVISTREAMINFO vi;
    ASSERT_EQ(AVIStreamInfo(vs.get(), &vi), AVIERR_OK);
    // Only the quotient is checked, because the same frame rate can be written with different
    // pairs of rate and scale.
    EXPECT_EQ(vi.dwRate / vi.dwScale, 5u);
    EXPECT_EQ(vi.dwLength, 7u);
    EXPECT_EQ(AVIStreamStart(vs.get()), 0);
    int32_t size = 0;
    ASSERT_EQ(AVIStreamReadFormat(vs.get(), 0, nullptr, &size), AVIERR_OK);
    ASSERT_GE(size, 40);
    std::string fmt(static_cast<size_t>(size), '\0');
    ASSERT_EQ(AVIStreamReadFormat(vs.get(), 0, fmt.data(), &size), AVIERR_OK);
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, fmt.data(), sizeof(bi));
    EXPECT_EQ(bi.biWidth, 32);
    EXPECT_EQ(std::abs(bi.biHeight), 24);  // ffmpeg stores raw pictures top-down
    EXPECT_EQ(bi.biBitCount, m.bits);
    EXPECT_EQ(bi.biCompression, m.compression);
    // An 8-bit format carries a full table of 256 four-byte colours behind its 40-byte header,
    // 1064 bytes in all.
    if (m.bits == 8) {
      EXPECT_EQ(fmt.size(), 40u + 256 * 4);
    }

    const std::vector<std::string> chunks = ReadAllChunks(vs.get());
    ASSERT_EQ(chunks.size(), packets.size());
    for (size_t k = 0; k < chunks.size(); ++k) EXPECT_EQ(Md5Hex(chunks[k]), packets[k]) << k;
    // RenderRgb understands only uncompressed pixels, so the MJPEG case stops at the hash
    // comparison.
    if (m.compression == BI_RGB) {
      // Our format and pixels make the picture ffmpeg decodes.
      const std::string rgb = Decode(path, {"-map", "0:v", "-pix_fmt", "rgb24", "-f", "rawvideo"});
      ASSERT_EQ(rgb.size(), chunks.size() * 32 * 24 * 3);
      for (size_t k = 0; k < chunks.size(); ++k)
        EXPECT_TRUE(RenderRgb(fmt, chunks[k]) == rgb.substr(k * 32 * 24 * 3, 32 * 24 * 3)) << k;
    }

    AviStreamRef as = GetStream(f.get(), streamtypeAUDIO);
    ASSERT_TRUE(as);
    AVISTREAMINFO ai;
    ASSERT_EQ(AVIStreamInfo(as.get(), &ai), AVIERR_OK);
    EXPECT_EQ(ai.dwSampleSize, 2u);
    // The length counts samples, not bytes, and a mono 16-bit sample is 2 bytes.
    EXPECT_EQ(static_cast<size_t>(ai.dwLength) * 2, sound.size());
    EXPECT_TRUE(ReadAllSound(as.get()) == sound);
    // Asking for a second sound stream, which the file lacks, must give null and not the first one
    // again.
    EXPECT_EQ(GetStream(f.get(), streamtypeAUDIO, 1), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FfmpegAvi,
    testing::Values(Made{"pal8", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}, 8, BI_RGB},
                    Made{"bgr24", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 24, BI_RGB},
                    Made{"mjpeg", {"-c:v", "mjpeg", "-q:v", "3"}, 24, mmioStringToFOURCC("MJPG")}),
    [](const testing::TestParamInfo<Made>& i) { return std::string(i.param.name); });

TEST(AviReader, PaletteChangesFfmpegWroteApplyFromTheirFrame) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  TempDir dir;
  const std::string path = dir.File("palettes.avi");
  // A new palette for every picture: ffmpeg stores the changes as '00pc' chunks.
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5",
                        "-t", "1", "-filter_complex",
                        "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1",
                        "-c:v", "rawvideo", "-pix_fmt", "pal8", path}),
            0);
  const std::string rgb = Decode(path, {"-pix_fmt", "rgb24", "-f", "rawvideo"});
  constexpr size_t kFrame = 32 * 24 * 3;
  ASSERT_EQ(rgb.size(), 5 * kFrame);
  // Without the index the reader must still tell palette chunks from pictures and tie each one to
  // the frame it precedes.
  for (Variant v : {Variant::AsWritten, Variant::NoIndex}) {
    SCOPED_TRACE(static_cast<int>(v));
    const std::string variant = dir.File("variant.avi");
    WriteFile(variant, Rewrite(ReadFile(path), v));
    AviFileRef f = OpenFile(variant, OF_READ);
    ASSERT_TRUE(f);
    AviStreamRef s = GetStream(f.get(), streamtypeVIDEO);
    ASSERT_TRUE(s);
    // Five pictures give four changes, since the first has no earlier palette to change from.
    EXPECT_EQ(s->PaletteChanges().size(), 4u);
    // A backward search includes its starting position: frame 3 has a new palette itself, so the
    // answer is 3, not 2.
    EXPECT_EQ(AVIStreamFindSample(s.get(), 3, FIND_PREV | FIND_FORMAT), 3);
    const std::vector<std::string> chunks = ReadAllChunks(s.get());
    ASSERT_EQ(chunks.size(), 5u);
    for (int32_t pos = 0; pos < 5; ++pos) {
      int32_t size = 0;
      // The format is asked for again at each position because its colour table depends on the
      // frame; a stale palette would render the right indexes in the wrong colours below.
      ASSERT_EQ(AVIStreamReadFormat(s.get(), pos, nullptr, &size), AVIERR_OK);
      std::string fmt(static_cast<size_t>(size), '\0');
      ASSERT_EQ(AVIStreamReadFormat(s.get(), pos, fmt.data(), &size), AVIERR_OK);
      EXPECT_TRUE(RenderRgb(fmt, chunks[static_cast<size_t>(pos)]) ==
                  rgb.substr(static_cast<size_t>(pos) * kFrame, kFrame))
          << pos;
    }
  }
}

TEST(AviReader, AWaveFileIsOneSoundStream) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  TempDir dir;
  const std::string wav = dir.File("s.wav");
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        "sine=frequency=200:sample_rate=22050", "-t", "0.5", "-ac", "2", "-c:a",
                        "pcm_u8", wav}),
            0);
  AviFileRef f = OpenFile(wav, OF_READ);
  ASSERT_TRUE(f);
  AVIFILEINFO fi;
  ASSERT_EQ(AVIFileInfo(f.get(), &fi), AVIERR_OK);
  EXPECT_EQ(fi.dwStreams, 1u);
  EXPECT_EQ(GetStream(f.get(), streamtypeVIDEO), nullptr);
  AviStreamRef a = GetStream(f.get(), streamtypeAUDIO);
  ASSERT_TRUE(a);
  AVISTREAMINFO i;
  ASSERT_EQ(AVIStreamInfo(a.get(), &i), AVIERR_OK);
  EXPECT_EQ(i.dwScale, 2u);  // nBlockAlign of 8-bit stereo
  // The rate counts bytes a second: 22050 blocks of 2 bytes. Divided by the scale of 2 it gives
  // back 22050 samples a second.
  EXPECT_EQ(i.dwRate, 44100u);
  EXPECT_EQ(i.dwSampleSize, 2u);
  EXPECT_EQ(i.dwLength, 11025u);
  int32_t size = 0;
  ASSERT_EQ(AVIStreamReadFormat(a.get(), 0, nullptr, &size), AVIERR_OK);
  // A PCM format can be as short as 16 bytes, without the trailing cbSize, so the struct is zeroed
  // for whatever the read leaves unfilled.
  WAVEFORMATEX wf{};
  ASSERT_GE(size, 16);
  ASSERT_EQ(AVIStreamReadFormat(a.get(), 0, &wf, &size), AVIERR_OK);
  EXPECT_EQ(wf.wFormatTag, 1);
  EXPECT_EQ(wf.nChannels, 2);
  EXPECT_EQ(wf.nSamplesPerSec, 22050u);
  EXPECT_TRUE(ReadAllSound(a.get()) == Decode(wav, {"-f", "u8"}));

  // A read asks how much it would get; a buffer smaller than one block is refused.
  int32_t bytes = 0, samples = 0;
  // From 11000 only 25 of the 100 samples asked for remain before the end at 11025, and 25 blocks
  // of 2 bytes are 50 bytes.
  EXPECT_EQ(AVIStreamRead(a.get(), 11000, 100, nullptr, 0, &bytes, &samples), AVIERR_OK);
  EXPECT_EQ(samples, 25);
  EXPECT_EQ(bytes, 50);
  char one = 0;
  EXPECT_EQ(AVIStreamRead(a.get(), 0, 1, &one, 1, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
  // Reading at the end succeeds with no samples, even with a buffer too small for a block; that is
  // how a caller tells the end from an error.
  EXPECT_EQ(AVIStreamRead(a.get(), 11025, 1, &one, 1, &bytes, &samples), AVIERR_OK);
  EXPECT_EQ(samples, 0);  // the end
}

TEST(AviReader, OpenDmlIndexesAreReadWhateverTheirChunkIsCalled) {
  for (const char* name : {"ix00", "00ix"}) {
    SCOPED_TRACE(name);
    PAVIFILE raw = nullptr;
    ASSERT_EQ(AVIFileOpenMemory(&raw, OpenDmlFile(name)), AVIERR_OK);
    AviFileRef f(raw);
    AviStreamRef v = GetStream(f.get(), streamtypeVIDEO);
    ASSERT_TRUE(v);
    // The empty middle frame counts towards the length, although it holds no bytes.
    ASSERT_EQ(AVIStreamLength(v.get()), 3);
    const auto chunks = ReadAllChunks(v.get());
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0], std::string(12, 'a'));
    EXPECT_EQ(chunks[1], "");
    EXPECT_EQ(chunks[2], std::string(12, 'c'));
    EXPECT_TRUE(AVIStreamIsKeyFrame(v.get(), 0));
    EXPECT_FALSE(AVIStreamIsKeyFrame(v.get(), 2));  // flagged in the index
    // Frame 2 is not a key frame and frame 1 is empty, so the search goes back to 0.
    EXPECT_EQ(AVIStreamFindSample(v.get(), 2, FIND_PREV | FIND_KEY), 0);
    // FIND_ANY looks for a frame with data, so the search steps over empty frame 1, where it
    // starts, and stops at 2.
    EXPECT_EQ(AVIStreamFindSample(v.get(), 1, FIND_NEXT | FIND_ANY), 2);
  }
}

// A search backwards from at or past the end starts at the last sample, however far past; one
// forwards finds nothing there. The samples: a key frame, an empty frame, a delta frame, indexed
// by idx1 (a file we wrote) or by an OpenDML index.
TEST(AviReader, BackwardSearchesFromPastTheEndStartAtTheLastSample) {
  TempDir dir;
  {
    AviFileRef out = OpenFile(dir.File("w.avi"), OF_WRITE | OF_CREATE);
    ASSERT_TRUE(out);
    AviStreamRef w = CreateVideo(out.get(), VideoInfo(2, 2, 10), BitmapFormat(2, 2, 24));
    ASSERT_TRUE(w);
    ASSERT_EQ(WriteSample(w.get(), 0, std::string(12, 'a'), AVIIF_KEYFRAME), AVIERR_OK);
    ASSERT_EQ(WriteSample(w.get(), 2, std::string(12, 'c'), 0), AVIERR_OK);  // frame 1 empty
  }
  AviFileRef written = OpenFile(dir.File("w.avi"), OF_READ);
  ASSERT_TRUE(written);
  PAVIFILE raw = nullptr;
  ASSERT_EQ(AVIFileOpenMemory(&raw, OpenDmlFile("ix00")), AVIERR_OK);
  AviFileRef openDml(raw);

  for (AviFile* f : {written.get(), openDml.get()}) {
    SCOPED_TRACE(f == written.get() ? "idx1" : "OpenDML");
    AviStreamRef s = GetStream(f, streamtypeVIDEO);
    ASSERT_TRUE(s);
    const int32_t len = AVIStreamLength(s.get());
    ASSERT_EQ(len, 3);
    for (int32_t k : {0, 1, 2, 1000, INT32_MAX - len}) {
      SCOPED_TRACE(k);
      EXPECT_EQ(AVIStreamFindSample(s.get(), len + k, FIND_PREV | FIND_KEY), 0);
      EXPECT_EQ(AVIStreamFindSample(s.get(), len + k, FIND_PREV | FIND_ANY), 2);
      EXPECT_EQ(AVIStreamFindSample(s.get(), len + k, FIND_NEXT | FIND_ANY), -1);
    }
  }
}

}  // namespace

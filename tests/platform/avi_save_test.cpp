/*
 * Saves AVI files through AVISaveV and lets ffmpeg and ffprobe judge the results, then checks how
 * AVISaveOptions fills the records that steer such a save. MakeSource has ffmpeg write the input,
 * and Source opens it and lays out streams and options in the arrays both calls take. Index 0 is
 * video and index 1 is sound throughout. A test changes the options first, then makes the call and
 * compares the output file or the records with what went in.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/avifile/avifile.h"
#include "platform/avifile/compressed_stream.h"
#include "platform/avifile/save.h"
#include "platform/avifile/save_options.h"
#include "platform/vcm/compressors.h"
#include "platform/vcm_pictures_test.h"
#include "support/scripted_dialogs.h"
#include "support/test_support.h"

using namespace platform;
using namespace vcm_test;

namespace {

// ffmpeg's MJPEG AVI of 20 frames with a second of PCM audio.
bool MakeSource(const std::string& path, const char* codec = "mjpeg") {
  std::string err;
  return testing_support::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "testsrc=size=64x48:rate=20:duration=1", "-f", "lavfi", "-i",
                                      "sine=frequency=300:sample_rate=11025:duration=1", "-c:v",
                                      codec, "-c:a", "pcm_s16le", "-f", "avi", path},
                                     nullptr, &err) == 0;
}

// The audio samples ffmpeg reads from a file, as raw bytes.
std::string AudioBytes(const std::string& path) {
  std::string out;
  testing_support::RunProgram(
      {"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"}, &out);
  return out;
}

// Gives one line for each packet, beginning with its stream index, in the order ffprobe reads
// them.
std::string PacketOrder(const std::string& path) {
  std::string out;
  testing_support::RunProgram({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pos",
                               "-of", "csv=p=0", path},
                              &out);
  return out;
}

// The opened input in the form the save calls want. If the file does not open, the stream pointers
// stay null.
struct Source {
  AviFileRef file;  // declared first: released after its streams
  AviStreamRef owned[2];
  PAVISTREAM streams[2] = {};  // borrowed, as AVISaveV takes them
  AVICOMPRESSOPTIONS options[2];
  // These point into this same object, so a Source has to stay where it was built; a copy would
  // still point at the first one's options.
  AVICOMPRESSOPTIONS* pointers[2] = {&options[0], &options[1]};
  explicit Source(const std::string& path) {
    if (AVIFileOpen(file.put(), path, OF_READ) != AVIERR_OK) return;
    AVIFileGetStream(file.get(), owned[0].put(), streamtypeVIDEO, 0);
    AVIFileGetStream(file.get(), owned[1].put(), streamtypeAUDIO, 0);
    // The plain pointers hold only as long as the owning references beside them, so they must not
    // outlive the Source.
    for (int i = 0; i < 2; ++i) streams[i] = owned[i].get();
    options[0].fccType = streamtypeVIDEO;
    options[1].fccType = streamtypeAUDIO;
  }
};

}  // namespace

TEST(AviSave, CopyKeepsEverySample) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string src = dir.File("src.avi"), dst = dir.File("copy.avi");
  ASSERT_TRUE(MakeSource(src));
  Source s(src);
  ASSERT_NE(s.streams[1], nullptr);
  std::vector<int> percents;
  // Neither record names a compressor, so the samples are copied and not encoded again. The
  // callback returns 0 to let the save go on.
  ASSERT_EQ(AVISaveV(
                dst, nullptr,
                [&](int32_t p) {
                  percents.push_back(p);
                  return 0;
                },
                2, s.streams, s.pointers),
            AVIERR_OK);
  EXPECT_EQ(ProbeErrors(dst), "");
  EXPECT_EQ(AudioBytes(dst), AudioBytes(src));
  // AudioBytes gives an empty string when ffmpeg fails, and two failures would compare equal
  // above.
  EXPECT_FALSE(AudioBytes(dst).empty());
  // The video samples are the same bytes: ffmpeg's frame checksums agree.
  std::string a, b;
  testing_support::RunProgram(
      {"ffmpeg", "-v", "error", "-i", src, "-map", "0:v", "-c", "copy", "-f", "framemd5", "-"}, &a);
  testing_support::RunProgram(
      {"ffmpeg", "-v", "error", "-i", dst, "-map", "0:v", "-c", "copy", "-f", "framemd5", "-"}, &b);
  // The listing opens with header lines about the file; the comparison starts at the first line
  // for stream 0, so only frames count.
  EXPECT_EQ(a.substr(a.find("\n0,")), b.substr(b.find("\n0,")));
  // Every percent once, in order.
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  // With 0 first, 100 last and steps of one, the callback has run exactly 101 times.
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_EQ(percents[i], percents[i - 1] + 1);
}

// Recompressing when the record names a compressor, valid flag or not; audio interleaved.
TEST(AviSave, RecompressesAndInterleaves) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string src = dir.File("src.avi"), dst = dir.File("msvc.avi");
  ASSERT_TRUE(MakeSource(src));
  Source s(src);
  s.options[0].fccHandler = mmioStringToFOURCC("MSVC");
  s.options[0].dwQuality = 10000;
  // Bit 3, value 8, is AVICOMPRESSF_VALID; the other 31 bits are set, so the interleave value has
  // to take effect without it.
  s.options[1].dwFlags = 0xFFFFFFF7;  // every flag but "valid"
  s.options[1].dwInterleaveEvery = 5;
  ASSERT_EQ(AVISaveV(dst, nullptr, nullptr, 2, s.streams, s.pointers), AVIERR_OK);
  EXPECT_EQ(ProbeErrors(dst), "");
  std::string out;
  testing_support::RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                               "stream=codec_name,nb_frames", "-of", "csv=p=0", dst},
                              &out);
  EXPECT_EQ(out, "msvideo1,20\n");
  std::string errors;
  // The count above is what the file declares; this one comes from decoding, so damaged frames
  // would show here.
  EXPECT_EQ(FfmpegFrameCount(dst, &errors), 20);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(AudioBytes(dst), AudioBytes(src));
  // Audio chunks lie between the video chunks, not all after them.
  const std::string order = PacketOrder(dst);
  std::istringstream lines(order);
  std::string line;
  int switches = 0, last = -1;
  while (std::getline(lines, line)) {
    // With two streams the index is a single digit, so the first character is enough.
    const int stream = line[0] - '0';
    if (last >= 0 && stream != last) ++switches;
    last = stream;
  }
  // Sound after every 5 of 20 frames makes about four runs of each stream and so around seven
  // switches. Sound written after all the video would make just one.
  EXPECT_GE(switches, 6) << order;

  // The pictures are the source's, within what Video 1 loses.
  const auto before = FfmpegBgrFrames(src, 64, 48), after = FfmpegBgrFrames(dst, 64, 48);
  ASSERT_EQ(before.size(), after.size());
  for (size_t f = 0; f < before.size(); ++f) {
    double sum = 0;
    // The casts to uint8_t matter where char is signed: bytes 127 and 128 differ by 1, but as
    // signed values they would differ by 255. The limit of 12 is a mean over all bytes of a frame,
    // so single pixels may be further off.
    for (size_t i = 0; i < before[f].size(); ++i)
      sum += std::abs(int(uint8_t(before[f][i])) - int(uint8_t(after[f][i])));
    EXPECT_LE(sum / before[f].size(), 12) << f;
  }
}

TEST(AviSave, RecompressesToH264AndFullFrames) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string src = dir.File("src.avi");
  ASSERT_TRUE(MakeSource(src, "msvideo1"));
  for (const char* code : {"H264", "DIB "}) {
    // H264 is skipped where no compressor for it is installed; the uncompressed case runs
    // everywhere.
    if (std::string(code) == "H264" &&
        !testing_support::Installed(FindCompressor(mmioStringToFOURCC(code)) != nullptr, code))
      continue;
    const std::string dst = dir.File("out.avi");
    // Each pass opens the source anew, so the options of one codec do not carry over to the next.
    Source s(src);
    s.options[0].fccHandler = mmioStringToFOURCC(code);
    s.options[0].dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES;
    s.options[0].dwKeyFrameEvery = 5;
    ASSERT_EQ(AVISaveV(dst, nullptr, nullptr, 2, s.streams, s.pointers), AVIERR_OK) << code;
    EXPECT_EQ(ProbeErrors(dst), "") << code;
    EXPECT_EQ(FfmpegFrameCount(dst), 20) << code;
    EXPECT_EQ(AudioBytes(dst), AudioBytes(src)) << code;
  }
}

TEST(AviSave, CallbackAbortsAndBadInputFails) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string src = dir.File("src.avi");
  ASSERT_TRUE(MakeSource(src));
  Source s(src);
  s.options[0].fccHandler = mmioStringToFOURCC("MJPG");
  int calls = 0;
  EXPECT_EQ(AVISaveV(
                dir.File("abort.avi"), nullptr,
                [&](int32_t p) {
                  ++calls;
                  return p >= 30 ? 1 : 0;
                },
                2, s.streams, s.pointers),
            AVIERR_USERABORT);
  // The callback sees 0 to 30 and refuses at 30, which makes 31 calls and shows that none follows
  // the refusal.
  EXPECT_EQ(calls, 31);
  EXPECT_EQ(ProbeErrors(dir.File("abort.avi")), "");  // what was written is a valid file

  s.options[0].fccHandler = mmioStringToFOURCC("QQQQ");
  EXPECT_EQ(AVISaveV(dir.File("x.avi"), nullptr, nullptr, 2, s.streams, s.pointers),
            AVIERR_NOCOMPRESSOR);
  EXPECT_EQ(AVISaveV(dir.File("x.avi"), nullptr, nullptr, 0, s.streams, s.pointers),
            AVIERR_BADPARAM);
  // A null stream is refused even when the count is right.
  PAVISTREAM none[1] = {nullptr};
  EXPECT_EQ(AVISaveV(dir.File("x.avi"), nullptr, nullptr, 1, none, nullptr), AVIERR_BADPARAM);
}

TEST(AviSaveOptions, ScriptedAnswersFillTheVideoRecord) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string src = dir.File("src.avi");
  ASSERT_TRUE(MakeSource(src));
  Source s(src);
  ScriptedSaveOptionsDialog dialog;
  ScopedSaveOptionsDialog installed(dialog);
  // Answers are used up in order: one confirmed choice with its compressor and quality, then one
  // cancel.
  dialog.Add({true, mmioStringToFOURCC("MJPG"), 5000});
  dialog.Add({false});
  s.options[1].dwInterleaveEvery = 5;
  EXPECT_EQ(AVISaveOptions(nullptr, ICMF_CHOOSE_PREVIEW, 2, s.streams, s.pointers), 1);
  EXPECT_EQ(s.options[0].fccHandler, mmioStringToFOURCC("MJPG"));
  EXPECT_EQ(s.options[0].dwQuality, 5000u);
  EXPECT_EQ(s.options[1].fccHandler, 0u);  // audio untouched
  EXPECT_EQ(s.options[1].dwInterleaveEvery, 5u);
  EXPECT_EQ(AVISaveOptions(nullptr, 0, 2, s.streams, s.pointers), 0);
  EXPECT_EQ(AVISaveOptions(nullptr, 0, 2, s.streams, s.pointers), 0);  // nothing left: cancel
  // The call that found no answer left is recorded too.
  ASSERT_EQ(dialog.calls.size(), 3u);
  EXPECT_EQ(dialog.calls[0].flags, ICMF_CHOOSE_PREVIEW);
  EXPECT_EQ(dialog.calls[0].count, 2);
  // With no streams there is nothing to choose for, and the result is the same 0 as for a cancel.
  EXPECT_EQ(AVISaveOptions(nullptr, 0, 0, s.streams, s.pointers), 0);
}

TEST(AviSaveOptions, ConsoleListsCompressorsAndReadsOneNumber) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const std::string src = dir.File("src.avi");
  ASSERT_TRUE(MakeSource(src));
  const auto& list = InstalledCompressors();
  size_t msvc = 0;
  // The console numbers its entries from 1, because 0 stands for no compression. That also lets 0
  // mean here that the entry was not found.
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k].code == "MSVC") msvc = k + 1;
  ASSERT_GT(msvc, 0u);
  struct Case {
    std::string input;
    bool interactive;
    bool confirmed;
    FOURCC handler;
  };
  const Case cases[] = {
      {std::to_string(msvc) + "\n", true, true, mmioStringToFOURCC("MSVC")},
      {"0\n", true, true, kUncompressedHandler},
      {"", true, false, 0},          // end of input
      {"999999\n", true, false, 0},  // no such entry
      {"two\n", true, false, 0},
      {"1\n", false, false, 0},  // no terminal
  };
  // Each case gets its own Source, so a handler of 0 after a declined choice shows that the record
  // was left alone and not that an earlier case cleared it.
  for (const Case& c : cases) {
    Source s(src);
    std::istringstream in(c.input);
    std::ostringstream out;
    ConsoleSaveOptionsDialog dialog(in, out, c.interactive);
    // Declared after the dialog, so it is destroyed first and the dialog is never left installed
    // after its own end.
    ScopedSaveOptionsDialog installed(dialog);
    EXPECT_EQ(AVISaveOptions(nullptr, 0, 2, s.streams, s.pointers), c.confirmed ? 1 : 0) << c.input;
    EXPECT_EQ(s.options[0].fccHandler, c.handler) << c.input;
    // The list is printed before the answer is read, so it appears for declined input as well.
    // Without a terminal nothing may be printed at all.
    if (c.interactive) {
      EXPECT_NE(out.str().find(std::to_string(msvc) + "  MSVC  Microsoft Video-1\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(out.str(), "");
    }
  }
}

// Importing AVIs made by ffmpeg: the saved images hold the pixels ffmpeg decodes.
#include "engine/frame_import.h"

#include <atomic>
#include <cmath>
#include <new>

#include "build_fixture.h"
#include "frame_list_recorder.h"
#include "platform/base/cores.h"
#include "platform/services/diagnostics.h"

using namespace engine_testing;
using testing_support::DecodeFrames;
using testing_support::RunProgram;

namespace {

// Adds to the build fixture an empty frame list and scripted controls, which the tests read after
// an import to see what was shown.
class FrameImport : public BuildTest {
 protected:
  // Makes ten frames of 64x48 test picture. The codec options go in after the input and before the
  // path, since ffmpeg applies options to the file named next. A failed run is reported but the
  // path is still returned.
  std::string MakeAvi(const std::string& name, std::vector<std::string> codec) {
    std::string path = dir.File(name);
    std::vector<std::string> args = {
        "ffmpeg",    "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=5",
        "-frames:v", "10"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(path);
    EXPECT_EQ(RunProgram(args), 0) << name;
    return path;
  }
  engine::TImportControls Controls() { return {caption, label1, label2, label3, importGauge}; }

  platform::ScriptedStatusText caption, label1, label2, label3;
  platform::ScriptedGauge importGauge;
  engine::TFrameList list;
};

// Likeness of two pictures in decibels over all three channels; b must hold at least as many
// pixels as a. Every channel off by 1 gives about 48.
double Psnr(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i)
    se +=
        std::pow(a[i].r - b[i].r, 2) + std::pow(a[i].g - b[i].g, 2) + std::pow(a[i].b - b[i].b, 2);
  // Equal pictures would divide by zero, so they get 99. At 64x48 a single channel off by 1 gives
  // about 87.8, so a limit of 99 demands exact pixels.
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255 * 3 * a.size() / se);
}

}  // namespace

TEST_F(FrameImport, EveryFrameBecomesAnImageWithTheDecodedPixels) {
  REQUIRE_JUDGE("ffmpeg");
  struct Case {
    const char* name;
    std::vector<std::string> codec;
    double minPsnr;
  } cases[] = {
      {"pal8.avi", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}, 99},
      {"bgr24.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 99},
      {"mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "3"}, 40},
      {"mpeg4.avi", {"-c:v", "mpeg4", "-q:v", "3"}, 40},
  };
  for (const Case& c : cases) {
    std::string avi = MakeAvi(c.name, c.codec);
    // The list is shared by the cases, and the counts below are for one import only.
    list.Clear();
    engine::TFrameImport import(Controls(), program.tempFiles, program.jpeg.JPEGEncodeSettings);
    ASSERT_EQ(import.ImportFrames(avi, list), 10) << c.name;
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Counts().Get(9), 1);
    EXPECT_EQ(importGauge.Progress(), 100);
    EXPECT_EQ(label2.Caption(), "Total Images: 10");
    EXPECT_EQ(label1.history.front(), "Importing Image: ?");
    auto expected = DecodeFrames(avi, 64, 48);
    ASSERT_EQ(expected.size(), 10u);
    for (int i = 0; i < 10; ++i) {
      const std::string& bmp = list.Entry(i);
      EXPECT_EQ(bmp.substr(bmp.size() - 4), ".BMP");
      auto got = DecodeFrames(bmp, 64, 48);
      ASSERT_EQ(got.size(), 1u) << bmp;
      EXPECT_GE(Psnr(got[0], expected[static_cast<size_t>(i)]), c.minPsnr) << c.name << " " << i;
    }
  }
}

TEST_F(FrameImport, JpegAsDefaultExtensionGivesJpegFiles) {
  REQUIRE_JUDGE("ffmpeg", "djpeg");
  program.tempFiles.TempFileExt = ".JPG";
  std::string avi = MakeAvi("raw.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  engine::TFrameImport import(Controls(), program.tempFiles, program.jpeg.JPEGEncodeSettings);
  // The recorder has to be listening before the import starts, or the first events would be
  // missed.
  ListRecorder heard(list);
  list.AddListener(heard);
  ASSERT_EQ(import.ImportFrames(avi, list), 10);
  // A view of the list sees each imported name arrive, with its count.
  ASSERT_EQ(heard.events.size(), 20u);
  // Each frame gives two events, its name and then its count. For frame 0 they end in " /1", for
  // frame 1 in " /2", so the list must grow one frame at a time and not in one go at the end.
  for (int i = 0; i < 10; ++i) {
    const std::string size = " /" + std::to_string(i + 1);
    EXPECT_EQ(heard.events[static_cast<size_t>(2 * i)],
              "+" + std::to_string(i) + " " + list.Entry(i) + size);
    EXPECT_EQ(heard.events[static_cast<size_t>(2 * i + 1)], "#" + std::to_string(i) + "=1" + size);
  }
  // Each file is a JPEG of its frame: djpeg reads it, and its pixels are the frame's as near
  // as libjpeg's own cjpeg comes at the same quality (chroma at half resolution costs this
  // sharp-coloured picture much); a neighbouring frame is further off.
  const auto frames = DecodeFrames(avi, 64, 48);
  ASSERT_EQ(frames.size(), 10u);
  // Both the imported files and the reference go through this same decoder, so the decoder's own
  // rounding doesn't favour either.
  auto djpeg = [&](const std::string& jpeg, const std::string& bmp) {
    std::string err;
    EXPECT_EQ(RunProgram({"djpeg", "-bmp", "-outfile", bmp, jpeg}, nullptr, &err), 0) << err;
    return DecodeFrames(bmp, 64, 48);
  };
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-i", avi, "-frames:v", "1", dir.File("f0.bmp")}),
            0);
  // Only frame 0 is encoded as a reference; its score, less 1 dB for encoder differences, is the
  // floor for all ten frames.
  ASSERT_EQ(
      RunProgram({"cjpeg", "-quality", std::to_string(program.jpeg.JPEGEncodeSettings.Quality),
                  "-outfile", dir.File("f0.jpg"), dir.File("f0.bmp")}),
      0);
  const auto reference = djpeg(dir.File("f0.jpg"), dir.File("f0.jpg.bmp"));
  ASSERT_EQ(reference.size(), 1u);
  const double expected = Psnr(reference[0], frames[0]);
  for (int i = 0; i < 10; ++i) {
    const std::string& name = list.Entry(i);
    EXPECT_EQ(name.substr(name.size() - 4), ".JPG");
    const auto got = djpeg(name, dir.File("check.bmp"));
    ASSERT_EQ(got.size(), 1u) << name;
    const double psnr = Psnr(got[0], frames[static_cast<size_t>(i)]);
    EXPECT_GE(psnr, expected - 1) << i;
    // Catches pictures saved under the wrong position, which the floor alone might let through.
    // The first and last frames have one neighbour each.
    for (int other : {i - 1, i + 1}) {
      if (other >= 0 && other < 10) {
        EXPECT_LT(Psnr(got[0], frames[static_cast<size_t>(other)]), psnr) << i << " " << other;
      }
    }
  }

  // Encoded with the program's options: at quality 10 every file is smaller than at 100.
  program.jpeg.JPEGEncodeSettings.Quality = 10;
  // The same importer is used again, so the test passes only if it sees a quality changed after it
  // was constructed. A second list keeps the first files' names for comparison.
  engine::TFrameList low;
  ASSERT_EQ(import.ImportFrames(avi, low), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_LT(testing_support::ReadFile(low.Entry(i)).size(),
              testing_support::ReadFile(list.Entry(i)).size())
        << i;
}

TEST_F(FrameImport, CancelKeepsWhatWasImportedAndBadFilesImportNothing) {
  REQUIRE_JUDGE("ffmpeg");
  std::string avi = MakeAvi("raw.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  engine::TFrameImport import(Controls(), program.tempFiles, program.jpeg.JPEGEncodeSettings);
  int frames = 0;
  // Cancels from inside the message pump on its third call. The frame in hand at that moment is
  // still kept, hence three and not two.
  ui.onProcessMessages = [&] {
    if (++frames == 3) import.Cancelled = true;
  };
  EXPECT_EQ(import.ImportFrames(avi, list), 3);
  EXPECT_EQ(list.Count(), 3);

  ui.onProcessMessages = nullptr;
  std::string junk = dir.File("junk.avi");
  testing_support::WriteFile(junk, "this is no AVI");
  // A new importer, because Cancelled was set on the first one.
  engine::TFrameImport again(Controls(), program.tempFiles, program.jpeg.JPEGEncodeSettings);
  EXPECT_EQ(again.ImportFrames(junk, list), 0);
  EXPECT_EQ(ui.Messages().back(), "Reader: Unable to Open " + junk);

  std::string audioOnly = dir.File("audio.avi");
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-c:a",
                        "pcm_s16le", audioOnly}),
            0);
  // Taken beforehand, as the junk file has already left a message.
  size_t messages = ui.Messages().size();
  EXPECT_EQ(again.ImportFrames(audioOnly, list), 0);
  EXPECT_EQ(ui.Messages().size(), messages);  // passed over without a message
  // Neither failed import may drop the three entries already in the list.
  EXPECT_EQ(list.Count(), 3);
}

// A bad_alloc (or anything else) thrown on a worker thread never ends the program: the frame it
// was for is not imported, the reason goes to the diagnostics, and the import goes on.
TEST_F(FrameImport, AFailureOnAWorkerThreadLosesOnlyItsFrames) {
  REQUIRE_JUDGE("ffmpeg");
  if (platform::UsableCores() < 2) GTEST_SKIP() << "frames decode side by side only on 2+ cores";
  // Keeps the reports in the order they arrive; the cases compare that order too.
  struct Recorder : platform::Diagnostics {
    std::vector<std::string> reports;
    void Report(const std::string& detail) override { reports.push_back(detail); }
  } details;
  // Declared after the recorder, so it is destroyed first and the recorder outlives its use.
  platform::ScopedDiagnostics scope(details);
  // Raw frames are all key frames, so they decode on worker threads.
  std::string avi = MakeAvi("raw.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  auto expected = DecodeFrames(avi, 64, 48);
  ASSERT_EQ(expected.size(), 10u);
  // Makes a probe that throws for one item and lets others pass; item -1 stands for the worker's
  // start, before any frame. The thrown 42 is no std::exception, so its report can only say
  // "unknown exception".
  auto throwAt = [](int32_t at, bool oddThing = false) {
    return [=](int32_t item) {
      if (item != at) return;
      if (oddThing) throw 42;
      throw std::bad_alloc();
    };
  };
  // Reports count frames from 1 while probes and the lost lists count from 0: a throw at item 3 is
  // reported as "Frame 4".
  auto report = [&](int frame, const std::string& why) {
    return "Frame " + std::to_string(frame) + " of " + avi + " was not imported: " + why;
  };
  struct Case {
    const char* what;
    engine::TWorkerProbe decode, write;
    std::vector<int> lost;  // frame numbers from 0
    std::vector<std::string> reports;
  } cases[] = {
      {"decoding frame 3", throwAt(3), {}, {3}, {report(4, "std::bad_alloc")}},
      {"writing frame 5", {}, throwAt(5, true), {5}, {report(6, "unknown exception")}},
      {"every decoder as it starts", throwAt(-1), {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {"the writer as it starts", {}, throwAt(-1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
  };
  // When a worker fails at its start, all ten frames are lost, and each must get its own report.
  for (int f = 1; f <= 10; ++f) {
    cases[2].reports.push_back(report(f, "std::bad_alloc"));
    cases[3].reports.push_back(report(f, "std::bad_alloc"));
  }
  for (Case& c : cases) {
    details.reports.clear();
    list.Clear();
    engine::TFrameImport import(Controls(), program.tempFiles, program.jpeg.JPEGEncodeSettings);
    import.Probes = {c.decode, c.write};
    EXPECT_EQ(import.ImportFrames(avi, list), 10 - static_cast<int>(c.lost.size())) << c.what;
    EXPECT_EQ(details.reports, c.reports) << c.what;
    std::vector<int> kept;
    for (int i = 0; i < 10; ++i)
      if (std::find(c.lost.begin(), c.lost.end(), i) == c.lost.end()) kept.push_back(i);
    ASSERT_EQ(list.Count(), static_cast<int>(kept.size())) << c.what;
    for (size_t k = 0; k < kept.size(); ++k) {
      auto got = DecodeFrames(list.Entry(static_cast<int>(k)), 64, 48);
      ASSERT_EQ(got.size(), 1u) << c.what;
      // Entries close up over a lost frame: with frame 3 gone, list entry 3 must hold frame 4,
      // which kept[3] gives. The frames are raw, so the match has to be exact.
      EXPECT_EQ(Psnr(got[0], expected[static_cast<size_t>(kept[k])]), 99) << c.what << " " << k;
    }
    EXPECT_EQ(importGauge.Progress(), 100) << c.what;  // every frame was gone through
  }
}

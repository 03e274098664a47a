// The course in the test's own process: prepared options, messages, cancel and failures.
#include "reelpack/recompressor.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/avifile/avifile.h"
#include "reelpack/fixtures.h"
#include "support/media_judge.h"
#include "support/scripted_services.h"
#include "support/test_support.h"

namespace {

using namespace platform;
using reelpack::SaveOutcome;
using reelpack::TRecompressor;

// A gauge that can pull the cancel flag at a chosen percentage.
class CancellingGauge : public Gauge {
 public:
  CancellingGauge(std::atomic<bool>& cancel, int at) : cancel_(cancel), at_(at) {}
  void SetProgress(int percent) override {
    // Pulls the flag only once. The save clears the flag when it obeys, and a later progress call
    // that set it again would spoil the test's check for that.
    if (percent >= at_ && !pulled_) {
      cancel_ = true;
      pulled_ = true;
    }
    percent_ = percent;
  }
  int Progress() const override { return percent_; }
  void Hide() override {}
  void Show() override {}
  bool Visible() const override { return true; }

 private:
  std::atomic<bool>& cancel_;
  int at_;
  bool pulled_ = false;
  int percent_ = 0;
};

// Files in the folder other than those named (a staging file left behind shows here).
std::vector<std::string> Leftovers(const std::string& dir, std::vector<std::string> known) {
  std::vector<std::string> rest;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // known holds bare file names, so the entries are compared without their folder.
    if (std::find(known.begin(), known.end(), name) == known.end()) rest.push_back(name);
  }
  return rest;
}

// A test's TRecompressor is local to the test body and so is gone before TearDown calls
// AVIFileExit; what it opened is used only between the paired init and exit.
class Course : public ::testing::Test {
 protected:
  void SetUp() override { AVIFileInit(); }
  void TearDown() override { AVIFileExit(); }
  testing_support::TempDir dir;
  ScriptedServices services;
  ScopedServices scope{services};
  std::atomic<bool> cancel = false;
};

TEST_F(Course, OpenSourcePreparesTheAddAudioButtonsOptions) {
  REQUIRE_JUDGE("ffmpeg");
  ASSERT_TRUE(reelpack_test::MakeSource(dir.File("src.avi"), 10, 440));
  TRecompressor course(cancel);
  ASSERT_TRUE(course.OpenSource(dir.File("src.avi")));
  EXPECT_TRUE(course.Opened());
  EXPECT_TRUE(course.HasVideo());
  EXPECT_TRUE(course.HasAudio());
  const AVICOMPRESSOPTIONS& v = course.VideoOptions();
  EXPECT_EQ(v.fccType, streamtypeVIDEO);
  // This is the codec whose tag a save shows when nobody changes the options.
  EXPECT_EQ(v.fccHandler, MakeFourCC('M', 'S', 'V', 'C'));
  EXPECT_EQ(v.dwQuality, 10000u);
  EXPECT_EQ(v.dwFlags, 0u);
  const AVICOMPRESSOPTIONS& a = course.AudioOptions();
  EXPECT_EQ(a.fccType, streamtypeAUDIO);
  EXPECT_EQ(a.dwFlags, 0xFFFFFFF7u);
  EXPECT_EQ(a.dwInterleaveEvery, 5u);
  ASSERT_NE(a.lpFormat, nullptr);
  ASSERT_GE(a.cbFormat, 16u);
  // lpFormat points to untyped bytes, so they are copied into a real structure. The first 16 bytes
  // hold all the fields of a PCM format; cbSize comes after them and need not be present.
  WAVEFORMATEX wf;
  std::memcpy(&wf, a.lpFormat, 16);
  // The rate of the source's own tone, so the format was taken from the file.
  EXPECT_EQ(wf.nSamplesPerSec, 22050u);
  EXPECT_TRUE(services.Messages().empty());

  course.ReleaseAll();
  EXPECT_FALSE(course.Opened());
  EXPECT_FALSE(course.HasVideo());
  EXPECT_FALSE(course.HasAudio());
  // The options are reset together with the streams, so no format pointer outlives the release.
  EXPECT_EQ(course.AudioOptions().lpFormat, nullptr);
  EXPECT_EQ(course.VideoOptions().fccHandler, 0u);
}

TEST_F(Course, SourcesThatCannotServeSayWhy) {
  REQUIRE_JUDGE("ffmpeg");
  testing_support::WriteFile(dir.File("text.avi"), "not a movie at all");
  ASSERT_TRUE(reelpack_test::MakeWav(dir.File("tone.wav"), 440, 0.5));
  TRecompressor course(cancel);
  EXPECT_FALSE(course.OpenSource(dir.File("text.avi")));
  // Released after each failed attempt, so the next file starts with the same object in its empty
  // state.
  course.ReleaseAll();
  EXPECT_FALSE(course.OpenSource(dir.File("tone.wav")));
  course.ReleaseAll();
  // The WAV gets past the opening and fails only for its missing video, hence the different text.
  // The comparison also proves that each failure gives exactly one message.
  EXPECT_EQ(services.Messages(),
            (std::vector<std::string>{" Unable to Open " + dir.File("text.avi"),
                                      dir.File("tone.wav") + " does not have a video stream."}));
}

TEST_F(Course, AudioSourcesReplaceTheSourcesAudio) {
  REQUIRE_JUDGE("ffmpeg");
  ASSERT_TRUE(reelpack_test::MakeSource(dir.File("src.avi"), 10, 440));
  ASSERT_TRUE(reelpack_test::MakeThreeAudioAvi(dir.File("three.avi")));
  ASSERT_TRUE(reelpack_test::MakeSource(dir.File("silent.avi"), 5, 0));
  TRecompressor course(cancel);
  ASSERT_TRUE(course.OpenSource(dir.File("src.avi")));

  // A file that cannot be opened: no audio at all, and the user is told.
  EXPECT_FALSE(course.OpenAudioSource(dir.File("missing.wav")));
  // The source's own audio is not kept as a fallback once another file was asked for.
  EXPECT_FALSE(course.HasAudio());
  EXPECT_EQ(services.Messages().back(), " Unable to Open Wave File " + dir.File("missing.wav"));

  // Three streams: the beep and the warning, then the first audio stream.
  EXPECT_TRUE(course.OpenAudioSource(dir.File("three.avi")));
  EXPECT_TRUE(course.HasAudio());
  EXPECT_EQ(services.Count("beep"), 1);
  EXPECT_EQ(services.Messages().back(),
            "This File contains more than 2 wave or audio streams.\nOnly The First Wave Stream "
            "will be loaded.");
  // The options are prepared for the new stream just as OpenSource prepares them for the source's
  // own.
  EXPECT_EQ(course.AudioOptions().dwInterleaveEvery, 5u);
  EXPECT_EQ(course.AudioOptions().dwFlags, 0xFFFFFFF7u);

  // A file with no audio: the save goes without audio, unwarned.
  const size_t told = services.Messages().size();
  // The result tells whether the file could be opened, not whether it had sound; HasAudio tells
  // that.
  EXPECT_TRUE(course.OpenAudioSource(dir.File("silent.avi")));
  EXPECT_FALSE(course.HasAudio());
  EXPECT_EQ(services.Messages().size(), told);
  EXPECT_EQ(services.Count("beep"), 1);
  // VideoOptions gives access to the options themselves, so this choice takes effect in the save
  // that follows.
  course.VideoOptions().fccHandler = MakeFourCC('F', 'F', 'V', '1');
  ASSERT_EQ(course.SaveCompressed(dir.File("out.avi")), SaveOutcome::Finished)
      << course.LastError();
  // Only the video stream is left: neither the source's tone nor the one from three.avi loaded
  // before comes back.
  EXPECT_EQ(reelpack_test::StreamCount(dir.File("out.avi")), 1);
}

TEST_F(Course, ACancelledSaveKeepsTheValidShorterFile) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(dir.File("src.avi"), 100, 440));
  // The flag is pulled at 30 percent of 100 frames, well away from both ends, so a shortened file
  // can be told from an empty and from a complete one.
  CancellingGauge gauge(cancel, 30);
  TRecompressor course(cancel, &gauge);
  ASSERT_TRUE(course.OpenSource(dir.File("src.avi")));
  EXPECT_EQ(course.SaveCompressed(dir.File("out.avi")), SaveOutcome::Cancelled);
  EXPECT_FALSE(cancel.load()) << "the save clears the flag it obeyed";
  EXPECT_EQ(testing_support::ProbeErrors(dir.File("out.avi")), "");
  // No exact number is expected, since frames may still be written between the progress call and
  // the stop.
  const int frames = std::stoi(testing_support::Probe(dir.File("out.avi"), "v:0", "nb_frames"));
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 100);
  EXPECT_EQ(Leftovers(dir.Path(), {"src.avi", "out.avi"}), std::vector<std::string>{});
}

// An AVI whose frames no decoder here can read.
void WriteUndecodableAvi(const std::string& path) {
  AviFileRef file;
  // The ASSERT macros need a function that returns void, and a failure leaves only this helper,
  // not the test that called it.
  ASSERT_EQ(AVIFileOpen(file.put(), path, OF_WRITE | OF_CREATE), AVIERR_OK);
  AVISTREAMINFO info;
  info.fccType = streamtypeVIDEO;
  // The same made-up code stands here and in the format below, so neither place names a codec that
  // could be found.
  info.fccHandler = MakeFourCC('Z', 'Z', 'Z', 'Z');
  info.dwScale = 1;
  info.dwRate = 10;
  info.rcFrame = {0, 0, 16, 16};
  AviStreamRef s;
  ASSERT_EQ(AVIFileCreateStream(file.get(), s.put(), &info), AVIERR_OK);
  BITMAPINFOHEADER h;
  // The size in bytes of the plain BITMAPINFOHEADER, with no colour table after it.
  h.biSize = 40;
  h.biWidth = 16;
  h.biHeight = 16;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = MakeFourCC('Z', 'Z', 'Z', 'Z');
  ASSERT_EQ(AVIStreamSetFormat(s.get(), 0, &h, sizeof(h)), AVIERR_OK);
  // 100 bytes are also too few for a raw picture, which would take 16 x 16 x 3 = 768.
  const std::string junk(100, '\x5a');
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(AVIStreamWrite(s.get(), i, 1, junk.data(), int32_t(junk.size()), AVIIF_KEYFRAME,
                             nullptr, nullptr),
              AVIERR_OK);
}

TEST_F(Course, AFailedSaveLeavesNothingUnderTheTargetName) {
  WriteUndecodableAvi(dir.File("odd.avi"));
  // An older file is put under the target name to show that a failed save does not leave it there
  // to be taken for the result.
  testing_support::WriteFile(dir.File("out.avi"), "an older file");
  TRecompressor course(cancel);
  // Opening succeeds although the frames cannot be decoded; the failure appears only in the save.
  ASSERT_TRUE(course.OpenSource(dir.File("odd.avi")));
  EXPECT_EQ(course.SaveCompressed(dir.File("out.avi")), SaveOutcome::Failed);
  EXPECT_NE(course.LastResult(), AVIERR_OK);
  EXPECT_FALSE(course.LastError().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.avi")));
  EXPECT_EQ(Leftovers(dir.Path(), {"odd.avi"}), std::vector<std::string>{});
}

TEST_F(Course, ATargetThatCannotBeCreatedTouchesNothing) {
  REQUIRE_JUDGE("ffmpeg");
  ASSERT_TRUE(reelpack_test::MakeSource(dir.File("src.avi"), 5, 0));
  const std::string before = testing_support::ReadFile(dir.File("src.avi"));
  TRecompressor course(cancel);
  ASSERT_TRUE(course.OpenSource(dir.File("src.avi")));
  // CannotCreate is kept apart from Failed, which stands for a save that broke down on its way.
  EXPECT_EQ(course.SaveCompressed(dir.File("no such folder/out.avi")), SaveOutcome::CannotCreate);
  EXPECT_NE(course.LastError().find("no such folder/out.avi"), std::string::npos);
  EXPECT_EQ(testing_support::ReadFile(dir.File("src.avi")), before);
}

TEST_F(Course, AnExistingTargetIsReplacedWithOrdinaryPermissions) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  ASSERT_TRUE(reelpack_test::MakeSource(dir.File("src.avi"), 5, 440));
  testing_support::WriteFile(dir.File("out.avi"), "an older file");
  // The umask belongs to the whole process, so the old one is kept and put back after the save.
  // With 022 an ordinary new file of mode 0666 becomes 0644.
  const mode_t mask = ::umask(022);
  TRecompressor course(cancel);
  ASSERT_TRUE(course.OpenSource(dir.File("src.avi")));
  // EXPECT and not ASSERT, so that the mask is put back even when the save fails.
  EXPECT_EQ(course.SaveCompressed(dir.File("out.avi")), SaveOutcome::Finished);
  ::umask(mask);
  EXPECT_EQ(testing_support::ProbeErrors(dir.File("out.avi")), "");
  EXPECT_EQ(testing_support::Probe(dir.File("out.avi"), "v:0", "codec_tag_string"), "MSVC");
  struct stat st;
  ASSERT_EQ(::stat(dir.File("out.avi").c_str(), &st), 0);
  // A target that kept the private mode 0600, usual for temporary files, would fail here.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(Leftovers(dir.Path(), {"src.avi", "out.avi"}), std::vector<std::string>{});
}

}  // namespace

// The three buttons' course with scripted dialogs: which dialogs come, in which order, with
// which texts, and what is saved.
#include "reelpack/button_course.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "reelpack/fixtures.h"
#include "support/media_judge.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"

namespace {

using namespace platform;
using reelpack::RunButtonCourse;
using reelpack::SaveOutcome;
using reelpack::TButton;

// A codec other than the MSVC one the AddAudio test finds in its file, so an FFV1 tag in a result
// shows that the answer given in the options dialog was used.
constexpr FOURCC kFfv1 = MakeFourCC('F', 'F', 'V', '1');

// Each test scripts the answers first, then presses one button and reads what the dialogs and
// services recorded. The order of the fields matters: dir comes first because the paths are built
// from it, and each scoped holder follows the scripted object it is given, so it is destroyed
// before that object.
class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP leaves SetUp at once and the test body does not run, so no test goes on without
    // its media files.
    if (!testing_support::HaveJudges({"ffmpeg", "ffprobe"})) GTEST_SKIP();
    // Ten frames at 10 per second make one second. The source's tone is 440 Hz and the WAV's is
    // 1000 Hz, so an MD5 of the audio tells which of the two a result holds.
    ASSERT_TRUE(reelpack_test::MakeSource(src, 10, 440));
    ASSERT_TRUE(reelpack_test::MakeWav(wav, 1000, 1));
    // Records every switch in order, so a test can tell "on, then off" from a lone "off" or from
    // no call.
    host.setWorking = [this](bool on) { working.push_back(on); };
    host.cancel = &cancel;
  }
  reelpack::TCourseResult Press(TButton b) { return RunButtonCourse(b, src, host); }
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (const auto& c : dialogs.calls) t.push_back(c.title);
    return t;
  }

  testing_support::TempDir dir;
  std::string src = dir.File("src.avi");
  std::string wav = dir.File("tone.wav");
  std::string out = dir.File("out.avi");
  ScriptedServices services;
  ScopedServices s1{services};
  ScriptedFileDialogs dialogs;
  ScopedFileDialogs s2{dialogs};
  ScriptedSaveOptionsDialog options;
  ScopedSaveOptionsDialog s3{options};
  std::atomic<bool> cancel = false;
  std::vector<bool> working;
  reelpack::TCourseHost host;
};

// The answers wait in two separate scripts, one for the options dialog and one for the file
// dialogs, so the order of these two lines does not fix the order in which the dialogs come.
TEST_F(Buttons, RecompressAsksForCompressionThenTheTargetAndKeepsTheAudio) {
  options.Add({true, kFfv1, 0});
  dialogs.Choose(out);
  const auto r = Press(TButton::Recompress);
  ASSERT_TRUE(r.saveRan);
  EXPECT_EQ(r.outcome, SaveOutcome::Finished);
  ASSERT_EQ(options.calls.size(), 1u);
  EXPECT_EQ(options.calls[0].flags, ICMF_CHOOSE_PREVIEW);
  EXPECT_EQ(options.calls[0].count, 2);
  // Titles are compared with their case: this one has "as" where the AddAudio button's has "As".
  EXPECT_EQ(Titles(), std::vector<std::string>{"Save New Compressed AVI as ..."});
  EXPECT_EQ(dialogs.calls[0].kind, FileDialogRequest::Kind::Save);
  EXPECT_EQ(dialogs.calls[0].filter, "Video For Windows (*.AVI)|*.AVI|All Files (*.*)|*.*");
  EXPECT_EQ(dialogs.calls[0].defaultExt, "AVI");
  EXPECT_EQ(testing_support::Probe(out, "v:0", "codec_tag_string"), "FFV1");
  // Equal MD5s of the decoded samples mean the sound came through unchanged.
  EXPECT_EQ(reelpack_test::StreamMd5(out, "a:0"), reelpack_test::StreamMd5(src, "a:0"));
  EXPECT_EQ(working, (std::vector<bool>{true, false}));
  // rfind with position 0 can match only at the start, so this checks that the report begins with
  // the target's name.
  EXPECT_EQ(r.report.rfind("out.avi ", 0), 0u) << r.report;
  EXPECT_NE(r.report.find(" src.avi "), std::string::npos) << r.report;
  EXPECT_TRUE(services.Messages().empty());
}

TEST_F(Buttons, TheSourceAsTargetIsRefusedAndTheDialogComesAgain) {
  // The link gives the source a second name, which a plain comparison of the two paths would not
  // recognise as the same file.
  ASSERT_EQ(::symlink(src.c_str(), dir.File("link.avi").c_str()), 0);
  for (TButton b : {TButton::Recompress, TButton::NewAudio, TButton::AddAudio}) {
    SCOPED_TRACE(static_cast<int>(b));
    // The three rounds share one fixture, so records and output of the round before are removed;
    // otherwise an old out.avi would satisfy the existence check.
    dialogs.calls.clear();
    services.calls.clear();
    std::filesystem::remove(out);
    // AddAudio does not ask for options and leaves this answer unused; it is the last round, so no
    // later one picks it up.
    options.Add({true, kFfv1, 0});
    if (b != TButton::Recompress) dialogs.Choose(wav);
    dialogs.Choose(src);
    dialogs.Choose(dir.File("link.avi"));
    dialogs.Choose(out);
    const auto r = Press(b);
    EXPECT_TRUE(r.saveRan);
    // Both refusals name the source, also when the link was the path chosen.
    EXPECT_EQ(services.Messages(),
              std::vector<std::string>(2, src + " must be save to a new file."));
    // Two refused targets and the accepted one make three save dialogs; the audio buttons have the
    // wave dialog before them, which makes four.
    EXPECT_EQ(dialogs.calls.size(), b == TButton::Recompress ? 3u : 4u);
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.avi")));
  }
}

TEST_F(Buttons, NewAudioWithTheAudioDialogCancelledStillAsksAndKeepsTheSourcesAudio) {
  // For this button a cancelled audio dialog means "keep the sound", not "stop"; with AddAudio the
  // same cancel ends the run.
  dialogs.Cancel();
  options.Add({true, kFfv1, 0});
  dialogs.Choose(out);
  const auto r = Press(TButton::NewAudio);
  ASSERT_TRUE(r.saveRan);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Choose the Wave File ... ",
                                                "Save New Compressed AVI as ..."}));
  EXPECT_EQ(dialogs.calls[0].filter, "Wave (*.WAV)|*.WAV|Sound From Video (*.AVI)|*.AVI");
  EXPECT_EQ(dialogs.calls[0].kind, FileDialogRequest::Kind::Open);
  EXPECT_EQ(options.calls.size(), 1u);
  EXPECT_EQ(reelpack_test::StreamMd5(out, "a:0"), reelpack_test::StreamMd5(src, "a:0"));
}

TEST_F(Buttons, NewAudioFromAWavReplacesTheAudio) {
  dialogs.Choose(wav);
  options.Add({true, kFfv1, 0});
  dialogs.Choose(out);
  ASSERT_TRUE(Press(TButton::NewAudio).saveRan);
  EXPECT_EQ(reelpack_test::StreamMd5(out, "a:0"), reelpack_test::StreamMd5(wav, "a:0"));
}

TEST_F(Buttons, AddAudioUsesThePreparedOptionsUnasked) {
  dialogs.Choose(wav);
  dialogs.Choose(out);
  const auto r = Press(TButton::AddAudio);
  ASSERT_TRUE(r.saveRan);
  EXPECT_TRUE(options.calls.empty());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Choose the Wave File ... ",
                                                "Save New Compressed AVI As ..."}));
  // The tag comes from the prepared options, as no dialog was there to choose another codec.
  EXPECT_EQ(testing_support::Probe(out, "v:0", "codec_tag_string"), "MSVC");
  EXPECT_EQ(reelpack_test::StreamMd5(out, "a:0"), reelpack_test::StreamMd5(wav, "a:0"));
}

TEST_F(Buttons, ACancelledDialogEndsTheRunQuietly) {
  // fileDialogs is both the number of cancels scripted and the number of dialogs expected.
  // NewAudio needs two: the first cancel only keeps the source's audio, the options are then
  // confirmed, and the second cancel ends the run at the save dialog.
  const struct {
    TButton button;
    bool confirmOptions;
    size_t fileDialogs;  // answered by cancels
  } cases[] = {
      {TButton::AddAudio, true, 1},     // the audio dialog
      {TButton::Recompress, false, 0},  // the compression dialog
      {TButton::Recompress, true, 1},   // the save dialog
      {TButton::NewAudio, true, 2},     // the audio dialog, then the save dialog
  };
  for (const auto& c : cases) {
    dialogs.calls.clear();
    options.calls.clear();
    working.clear();
    if (c.button != TButton::AddAudio) options.Add({c.confirmOptions, kFfv1, 0});
    for (size_t i = 0; i < c.fileDialogs; ++i) dialogs.Cancel();
    const auto r = Press(c.button);
    EXPECT_FALSE(r.saveRan);
    EXPECT_EQ(dialogs.calls.size(), c.fileDialogs);
    EXPECT_EQ(options.calls.size(), c.button == TButton::AddAudio ? 0u : 1u);
    // The working state is switched off at the end even though it was never switched on.
    EXPECT_EQ(working, std::vector<bool>{false});
    EXPECT_TRUE(r.report.empty());
  }
  EXPECT_TRUE(services.Messages().empty());
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Buttons, AFileThatIsNotThereDoesNothing) {
  const auto r = RunButtonCourse(TButton::Recompress, dir.File("gone.avi"), host);
  EXPECT_FALSE(r.saveRan);
  // Unlike a cancelled dialog, a missing source does not even cause the closing "off" call.
  EXPECT_TRUE(working.empty());
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_TRUE(options.calls.empty());
}

TEST_F(Buttons, ACancelledSaveIsStillReportedAFailedOneSaysWhy) {
  // Cancelled from the first progress call: the file holds what came before.
  cancel = true;
  options.Add({true, kFfv1, 0});
  dialogs.Choose(out);
  auto r = Press(TButton::Recompress);
  EXPECT_EQ(r.outcome, SaveOutcome::Cancelled);
  EXPECT_FALSE(r.report.empty());
  EXPECT_TRUE(std::filesystem::exists(out));

  options.Add({true, kFfv1, 0});
  dialogs.Choose(dir.File("missing folder/out.avi"));
  r = Press(TButton::Recompress);
  EXPECT_EQ(r.outcome, SaveOutcome::CannotCreate);
  EXPECT_TRUE(r.report.empty());
  // The messages are not cleared between the two runs, so a count of one also proves that the
  // cancelled save showed none.
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_NE(services.Messages()[0].find("missing folder/out.avi"), std::string::npos);
}

}  // namespace

// What a make command settles around its build: the audio file, the fixed output name, the
// player afterwards, the Cancel button, the make buttons' pictures, and bad names and files.
#include "ui/make_fixture.h"

using namespace make_testing;

TEST_F(MakeCommands, CancellingTheAudioDialogAbandonsTheBuildAndClearsInsertAudio) {
  AddImages();
  window->Settings().AskForAudioFile = true;
  window->BuildSettings().InsertAudio = true;
  window->BuildSettings().AudioFileName = dir.File("gone.wav");
  scriptedDialogs.Choose(Avi());
  scriptedDialogs.Cancel();
  const std::string lastOpen = window->SharedDialogs().LastOpenName;
  Key(Qt::Key_F7);
  ASSERT_EQ(scriptedDialogs.calls.size(), 2u);
  const platform::FileDialogRequest& audio = scriptedDialogs.calls[1];
  EXPECT_EQ(audio.kind, platform::FileDialogRequest::Kind::Open);
  EXPECT_EQ(audio.title, "Insert Audio File ...");
  EXPECT_EQ(audio.filter,
            "Wave Audio (*.WAV)|*.WAV|Audio from AVI (*.AVI)|*.AVI|All Files (*.*)|*.*");
  EXPECT_EQ(audio.defaultExt, "");
  EXPECT_EQ(audio.fileName, dir.File("gone.wav"));
  EXPECT_EQ(audio.initialFolder, dir.Path() + "/");
  EXPECT_FALSE(std::filesystem::exists(Avi()));
  EXPECT_FALSE(window->BuildSettings().InsertAudio);
  EXPECT_FALSE(window->Settings().InsertAudioFile);
  EXPECT_FALSE(window->Busy());
  EXPECT_EQ(window->SharedDialogs().LastOpenName, lastOpen);
}

TEST_F(MakeCommands, AChosenAudioFileIsAddedAndStaysForLaterBuilds) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  const std::string wav = dir.File("tone.wav");
  ASSERT_EQ(testing_support::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "sine=frequency=440:duration=1", "-ac", "1", "-ar", "8000",
                                         "-c:a", "pcm_s16le", wav}),
            0);
  window->Settings().AskForAudioFile = true;
  scriptedDialogs.Choose(Avi());
  scriptedDialogs.Choose(wav);
  Key(Qt::Key_F9);
  EXPECT_EQ(Probe(Avi(), "a:0", "codec_name"), "pcm_s16le");
  EXPECT_TRUE(window->BuildSettings().InsertAudio);
  EXPECT_EQ(window->BuildSettings().AudioFileName, wav);
  // Asked no more: the next build adds the same file again without a dialog.
  window->Settings().AskForAudioFile = false;
  std::filesystem::remove(Avi());
  scriptedDialogs.calls.clear();
  scriptedDialogs.Choose(Avi());
  Key(Qt::Key_F9);
  EXPECT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_EQ(Probe(Avi(), "a:0", "codec_name"), "pcm_s16le");
  // Always insert, with the file there: asked for audio, yet no dialog.
  window->Settings().AskForAudioFile = true;
  window->Settings().AutoInsertAudioFile = true;
  window->BuildSettings().InsertAudio = false;
  std::filesystem::remove(Avi());
  scriptedDialogs.calls.clear();
  scriptedDialogs.Choose(Avi());
  Key(Qt::Key_F9);
  EXPECT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_TRUE(window->BuildSettings().InsertAudio);
  EXPECT_EQ(Probe(Avi(), "a:0", "codec_name"), "pcm_s16le");
}

TEST_F(MakeCommands, AutoPlayOpensTheNewFileOnlyWhenOnAndNotCancelled) {
  AddImages();
  // On (the default).
  scriptedDialogs.Choose(Avi());
  Key(Qt::Key_F9);
  EXPECT_EQ(scripted.Opened(), std::vector<std::string>{Avi()});
  EXPECT_EQ(window->CommentLabel->Caption(), "Starting MultiMedia Player ...");
  // Off.
  window->Settings().Spawn = false;
  scripted.calls.clear();
  scriptedDialogs.Choose(Avi());
  Key(Qt::Key_F9);
  EXPECT_TRUE(std::filesystem::exists(Avi()));
  EXPECT_TRUE(scripted.Opened().empty());
}

TEST_F(MakeCommands, CancelDuringTheBuildLeavesAValidShorterFileAndNoPlayer) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  constexpr int kCount = 20;
  for (int n = 0; n < kCount; ++n) {
    const std::string name = dir.File("big" + std::to_string(n) + ".bmp");
    WriteBmp(name, 64, 48, 24, [n](int x, int y) { return uint32_t(x * y + n); });
    window->AppendFrame(name);
  }
  bool busyDuring = false, panelDuring = false;
  // The user clicks Cancel as soon as the window hears events, which is once the build has
  // begun; the build stops after the image it is writing.
  scripted.onProcessMessages = [&] {
    busyDuring = window->Busy();
    panelDuring = window->BuildPanel->isVisible();
    if (!window->BuildSession().BuildCancelled)
      QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
  };
  scriptedDialogs.Choose(Avi());
  Key(Qt::Key_F9);
  scripted.onProcessMessages = nullptr;
  EXPECT_TRUE(busyDuring);
  EXPECT_TRUE(panelDuring);
  EXPECT_TRUE(window->BuildSession().BuildCancelled);
  EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "1");
  EXPECT_EQ(DecodeErrors(Avi()), "");
  EXPECT_TRUE(scripted.Opened().empty());
  EXPECT_FALSE(window->Busy());
}

TEST_F(MakeCommands, TheFixedNameIsUsedWhenItCanBeWrittenElseTheDialogAsks) {
  AddImages();
  window->Settings().AutoSaveAVIFile = true;
  window->Settings().AutoSaveAVIName = dir.File("fixed.avi");
  WriteFile(dir.File("fixed.avi"), "old");
  Key(Qt::Key_F9);
  EXPECT_TRUE(scriptedDialogs.calls.empty());
  EXPECT_GT(std::filesystem::file_size(dir.File("fixed.avi")), 100u);
  // A fixed name in a folder that does not exist: the save dialog is shown instead.
  window->Settings().AutoSaveAVIName = dir.File("missing/fixed.avi");
  scriptedDialogs.Choose(Avi());
  Key(Qt::Key_F9);
  EXPECT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(Avi()));
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
  // A cancelled save dialog: nothing built, not busy.
  std::filesystem::remove(Avi());
  scriptedDialogs.Cancel();
  Key(Qt::Key_F9);
  EXPECT_FALSE(std::filesystem::exists(Avi()));
  EXPECT_FALSE(window->Busy());
}

TEST_F(MakeCommands, MakeButtonsShowTheirFormatsInTwoStates) {
  window->resize(700, 450);
  QApplication::processEvents();
  for (QPushButton* button : window->DPanel->MakeButtons()) {
    SCOPED_TRACE(button->objectName().toStdString());
    const QIcon icon = button->icon();
    ASSERT_FALSE(icon.isNull());
    const QImage normal = icon.pixmap(24, 24, QIcon::Normal).toImage();
    const QImage greyed = icon.pixmap(24, 24, QIcon::Disabled).toImage();
    EXPECT_NE(normal, greyed);
    // The greyed state holds greys only.
    for (int y = 0; y < greyed.height(); ++y) {
      for (int x = 0; x < greyed.width(); ++x) {
        const QRgb p = greyed.pixel(x, y);
        if (qAlpha(p) == 0) continue;
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
      }
    }
  }
  // The monochrome button: black and white halves, as a 2-colour AVI looks.
  const QImage mono = window->DPanel->MakeButtons()[1]->icon().pixmap(24, 24).toImage();
  EXPECT_EQ(mono.pixelColor(5, 12), QColor(Qt::black));
  EXPECT_EQ(mono.pixelColor(18, 12), QColor(Qt::white));
  window->DPanel->MRPanel1()->grab().save(
      QString::fromStdString(testing_support::ScreenshotPath("make_buttons.png")));
}

TEST_F(MakeCommands, BadOutputFoldersAndAudioFilesAreReportedAndLeaveTheProjectAlone) {
  REQUIRE_JUDGE("ffprobe");
  AddImages();
  const std::vector<std::string> before = window->FrameList().Entries();
  // A folder that cannot be written (here a file stands where it should be, which holds for
  // every user): the build says so, with the reason under "Initialization failed.", and ends;
  // the list stays.
  const std::string notAFolder = dir.File("plain");
  WriteFile(notAFolder, "x");
  const std::string avi = notAFolder + "/out.avi";
  scriptedDialogs.Choose(avi);
  Key(Qt::Key_F9);
  EXPECT_EQ(scripted.Messages(),
            (std::vector<std::string>{"Unable To Open " + avi,
                                      "Initialization failed.\nNot a directory: " + avi}));
  EXPECT_TRUE(window->BuildSession().BuildCancelled);
  EXPECT_TRUE(scripted.Opened().empty());
  EXPECT_EQ(ReadFile(notAFolder), "x");
  EXPECT_FALSE(window->Busy());
  EXPECT_EQ(window->FrameList().Entries(), before);

  // An audio file that is no audio: reported, the video stays.
  const std::string fake = dir.File("fake.wav");
  WriteFile(fake, "not a wave file at all");
  window->Settings().AskForAudioFile = true;
  scripted.calls.clear();
  scriptedDialogs.Choose(Avi());
  scriptedDialogs.Choose(fake);
  Key(Qt::Key_F9);
  EXPECT_FALSE(scripted.Messages().empty());
  EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "6");
  EXPECT_EQ(Probe(Avi(), "a", "codec_type"), "");
  EXPECT_EQ(window->FrameList().Entries(), before);
  EXPECT_FALSE(window->Busy());
}

// The make commands driven as a user drives them: F keys, menu clicks and the make buttons, the
// save, list and audio dialogs answered through the file-dialog seam, the colour dialog answered
// by clicking its buttons. Every AVI is judged by ffprobe and an ffmpeg decode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>

#include "image/color_effects.h"
#include "image/random.h"
#include "support/media_judge.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"
#include "ui/main_window.h"

using testing_support::DecodeErrors;
using testing_support::DecodeFrames;
using testing_support::Probe;
using testing_support::ReadFile;
using testing_support::Rgb;
using testing_support::TempDir;
using testing_support::WriteBmp;
using testing_support::WriteFile;
using ui::TAVIListWnd;

namespace {

constexpr int kW = 16;
constexpr int kH = 8;

// Image n: its left half dark, its right half light, both a little different per image.
Rgb Source(int n, int x) {
  return x < kW / 2 ? Rgb{uint8_t(20 + 10 * n), 40, 60} : Rgb{uint8_t(220 - 10 * n), 200, 180};
}

// biBitCount of the first stream format, read from the file's "strf" chunk.
int StreamBits(const std::string& avi) {
  const std::string bytes = ReadFile(avi);
  const size_t at = bytes.find("strf");
  if (at == std::string::npos || at + 8 + 16 > bytes.size()) return -1;
  uint16_t bits = 0;
  std::memcpy(&bits, bytes.data() + at + 8 + 14, 2);
  return bits;
}

class MakeCommands : public ::testing::Test {
 protected:
  MakeCommands() : services(scripted), dialogs(scriptedDialogs) {}

  void SetUp() override {
    ui::TMainWindowSetup setup;
    setup.SettingsFile = dir.File("Reelsmith.ini");
    setup.InstallDesktopServices = false;
    window = std::make_unique<TAVIListWnd>(setup);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // Three 24-bit pictures with flip counts 1, 2 and 3.
  void AddImages(int count = 3) {
    for (int n = 0; n < count; ++n) {
      const std::string name = dir.File("img" + std::to_string(n) + ".bmp");
      WriteBmp(name, kW, kH, 24, [n](int x, int) { return testing_support::Pack(Source(n, x)); });
      window->AppendFrame(name);
      window->FrameList().SetCount(n, n + 1);
    }
  }
  std::string Avi() const { return dir.File("out.avi"); }

  // A key on the window, once it is active again (a colour dialog may just have closed).
  void Key(int key) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key(key));
  }
  // Opens menu where the user would and clicks item in it.
  void Click(QMenu* menu, QAction* item) {
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
  }

  // Answers the colour dialogs as they come up: a colour clicks OK, nullopt clicks Cancel.
  void AnswerColours(std::vector<std::optional<QColor>> answers) {
    colourAnswers.assign(answers.begin(), answers.end());
    WatchColourDialog();
  }
  void WatchColourDialog() {
    QTimer::singleShot(10, window.get(), [this] {
      QColorDialog* dialog = window->ColorDialog;
      if (dialog && dialog->isVisible() && !colourAnswers.empty()) {
        const std::optional<QColor> answer = colourAnswers.front();
        colourAnswers.pop_front();
        ++coloursAsked;
        auto* box = dialog->findChild<QDialogButtonBox*>();
        if (answer) dialog->setCurrentColor(*answer);
        QTest::mouseClick(box->button(answer ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
      }
      if (!colourAnswers.empty()) WatchColourDialog();
    });
  }

  // The decoded frames of the output, as 16 x 8 RGB.
  std::vector<std::vector<Rgb>> Frames() { return DecodeFrames(Avi(), kW, kH); }

  TempDir dir;
  platform::ScriptedServices scripted;
  platform::ScriptedFileDialogs scriptedDialogs;
  platform::ScopedServices services;
  platform::ScopedFileDialogs dialogs;
  std::unique_ptr<TAVIListWnd> window;
  std::deque<std::optional<QColor>> colourAnswers;
  int coloursAsked = 0;
};

}  // namespace

TEST_F(MakeCommands, FKeysBuildEveryBitCountThroughTheSaveDialog) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  struct Case {
    int key;
    int bits;
    const char* title;
  };
  for (const Case& c :
       {Case{Qt::Key_F5, 1, "Make AVI ..."}, Case{Qt::Key_F6, 4, "Make AVI ..."},
        Case{Qt::Key_F7, 8, "Make AVI ..."}, Case{Qt::Key_F8, 16, "Make AVI ..."},
        Case{Qt::Key_F9, 24, "Make True Color AVI ..."}, Case{Qt::Key_F10, 32, "Make AVI ..."}}) {
    SCOPED_TRACE(c.bits);
    std::filesystem::remove(Avi());
    scriptedDialogs.calls.clear();
    scriptedDialogs.Choose(Avi());
    if (c.bits == 1) AnswerColours({QColor(0, 0, 0), QColor(255, 255, 255)});
    Key(c.key);
    ASSERT_EQ(scriptedDialogs.calls.size(), 1u);
    const platform::FileDialogRequest& save = scriptedDialogs.calls[0];
    EXPECT_EQ(save.kind, platform::FileDialogRequest::Kind::Save);
    EXPECT_EQ(save.title, c.title);
    EXPECT_EQ(save.filter, "Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*");
    EXPECT_EQ(save.defaultExt, "AVI");
    ASSERT_TRUE(std::filesystem::exists(Avi()));
    EXPECT_EQ(StreamBits(Avi()), c.bits);
    EXPECT_EQ(Probe(Avi(), "v:0", "codec_name,width,height,nb_frames"), "rawvideo\n16\n8\n6");
    EXPECT_EQ(DecodeErrors(Avi()), "");
    // The decoder passes the frames written (at 0, 1 and 3), one per picture.
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    if (c.bits >= 24) {
      for (int n = 0; n < 3; ++n) {
        for (int x = 0; x < kW; ++x) EXPECT_EQ(frames[n][x], Source(n, x)) << n;
      }
    }
    EXPECT_FALSE(window->Busy());
    EXPECT_FALSE(window->BuildPanel->isVisible());
    EXPECT_FALSE(window->BuildImage().EffectOn);
    EXPECT_EQ(window->BuildImage().EffectKind, 0);
  }
  // The save dialog remembers the last name.
  EXPECT_EQ(window->SharedDialogs().LastSaveName, Avi());
}

TEST_F(MakeCommands, NegativeColoursAreTheInverseOfTheSource) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  scriptedDialogs.Choose(Avi());
  window->MakeMenuOpening();
  Click(window->ColorEffectMenus[0], window->ColorEffectItems[0][3]);
  EXPECT_EQ(coloursAsked, 0);
  ASSERT_EQ(StreamBits(Avi()), 24);
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    for (int x = 0; x < kW; ++x) {
      const Rgb s = Source(n, x);
      EXPECT_EQ(frames[n][x], (Rgb{uint8_t(255 - s.r), uint8_t(255 - s.g), uint8_t(255 - s.b)}))
          << n << " " << x;
    }
  }
  EXPECT_FALSE(window->BuildImage().EffectOn);
}

TEST_F(MakeCommands, EffectSubmenusBuildTheirBitCountsWithTheirEffectAndColour) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  const QColor chosen(200, 120, 40);
  // Negative, adjust to colour, colour scale, maximum colour, random colour.
  const std::array<uint8_t, 5> kinds{2, 32, 8, 16, 4};
  const std::array<int, 5> dialogs{0, 1, 1, 1, 0};
  const std::array<int, 4> bits{1, 4, 8, 24};
  image::TRandom unused;
  for (size_t e = 0; e < kinds.size(); ++e) {
    for (size_t f = 0; f < bits.size(); ++f) {
      SCOPED_TRACE(window->ColorEffectItems[e][f]->text().toStdString() + " of " +
                   window->ColorEffectMenus[e]->title().toStdString());
      std::filesystem::remove(Avi());
      coloursAsked = 0;
      scriptedDialogs.Choose(Avi());
      if (dialogs[e]) AnswerColours({chosen});
      window->MakeMenuOpening();
      Click(window->ColorEffectMenus[e], window->ColorEffectItems[e][f]);
      EXPECT_EQ(coloursAsked, dialogs[e]);
      ASSERT_EQ(StreamBits(Avi()), bits[f]);
      EXPECT_EQ(DecodeErrors(Avi()), "");
      if (bits[f] != 24) continue;
      const auto frames = Frames();
      ASSERT_EQ(frames.size(), 3u);
      int same = 0;  // pixels still as in the source
      for (int n = 0; n < 3; ++n) {
        for (int x = 0; x < kW; ++x) {
          const Rgb s = Source(n, x);
          same += frames[n][x] == s;
          if (kinds[e] == 4) continue;  // random colours: only that they changed
          const image::TRGB want = image::ApplyEffectToColor(
              kinds[e], {s.r, s.g, s.b}, {chosen.red(), chosen.green(), chosen.blue()}, unused);
          EXPECT_EQ(frames[n][x], (Rgb{uint8_t(want.Red), uint8_t(want.Green), uint8_t(want.Blue)}))
              << n << " " << x;
        }
      }
      EXPECT_LT(same, 3 * kW / 2);
    }
  }
  EXPECT_FALSE(window->BuildImage().EffectOn);
}

TEST_F(MakeCommands, TwoColorUsesTheTwoChosenColours) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  const QColor first(10, 20, 200), second(250, 240, 5);
  scriptedDialogs.Choose(Avi());
  AnswerColours({first, second});
  Key(Qt::Key_F5);
  EXPECT_EQ(coloursAsked, 2);
  ASSERT_EQ(StreamBits(Avi()), 1);
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 3u);
  const Rgb a{10, 20, 200}, b{250, 240, 5};
  std::set<std::tuple<int, int, int>> seen;
  for (const auto& frame : frames) {
    for (const Rgb& p : frame) {
      EXPECT_TRUE(p == a || p == b) << int(p.r) << "," << int(p.g) << "," << int(p.b);
      seen.insert({p.r, p.g, p.b});
    }
    // Each half of a picture is one colour, and the halves differ.
    EXPECT_EQ(frame[0], frame[kW / 2 - 1]);
    EXPECT_EQ(frame[kW / 2], frame[kW - 1]);
    EXPECT_NE(frame[0], frame[kW - 1]);
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MakeCommands, ACancelledColourDialogBuildsNothingAndLeavesNoEffectOn) {
  AddImages();
  struct Case {
    std::vector<std::optional<QColor>> answers;
    int asked;
  };
  // "2 Color": the second dialog cancelled; "Adjust To Color": its one dialog cancelled.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    coloursAsked = 0;
    scriptedDialogs.Choose(Avi());
    if (round == 0) {
      AnswerColours({QColor(1, 2, 3), std::nullopt});
      Key(Qt::Key_F5);
      EXPECT_EQ(coloursAsked, 2);
    } else {
      AnswerColours({std::nullopt});
      window->MakeMenuOpening();
      Click(window->ColorEffectMenus[1], window->ColorEffectItems[1][2]);
      EXPECT_EQ(coloursAsked, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(Avi()));
    EXPECT_TRUE(window->BuildSession().BuildCancelled);
    EXPECT_FALSE(window->BuildImage().EffectOn);
    EXPECT_EQ(window->BuildImage().EffectKind, 0);
    EXPECT_FALSE(window->Busy());
  }
  // The next build has no effect left over: true colour gives the source pixels.
  if (!testing_support::HaveJudges({"ffmpeg"})) return;
  scriptedDialogs.calls.clear();
  scriptedDialogs.Choose(Avi());
  Key(Qt::Key_F9);
  ASSERT_EQ(scriptedDialogs.calls.size(), 1u);
  const auto frames = Frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0][0], Source(0, 0));
}

TEST_F(MakeCommands, AssumeAllImagesAreSimilarWritesTheFirstImagesFormat) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  // An 8-bit first picture, then a 24-bit one of another size: the second is converted.
  std::vector<Rgb> palette{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  palette.resize(256, Rgb{0, 0, 0});  // a full table, so the second picture's can replace it
  const std::string first = dir.File("pal.bmp"), second = dir.File("big.bmp");
  WriteBmp(
      first, kW, kH, 8, [](int x, int) { return uint32_t(x * 4 / kW); }, palette);
  WriteBmp(second, 2 * kW, 2 * kH, 24, [](int, int) { return 0x00ff00u; });
  window->AppendFrame(first);
  window->AppendFrame(second);
  // From the Make AVI menu.
  scriptedDialogs.Choose(Avi());
  Click(window->MakeMenu, window->MakeItems[0]);
  ASSERT_TRUE(std::filesystem::exists(Avi()));
  EXPECT_EQ(StreamBits(Avi()), 8);
  EXPECT_EQ(Probe(Avi(), "v:0", "width,height,nb_frames"), "16\n8\n2");
  EXPECT_EQ(DecodeErrors(Avi()), "");
  auto frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0][0], (Rgb{0, 0, 0}));
  EXPECT_EQ(frames[0][kW - 1], (Rgb{0, 0, 255}));
  EXPECT_EQ(frames[1][0], (Rgb{0, 255, 0}));
  EXPECT_FALSE(window->BuildSettings().ConvertFormat);

  // From the file-list submenu: the list file first, then the save dialog.
  std::filesystem::remove(Avi());
  const std::string list = dir.File("pics.lst");
  WriteFile(list, first + "\n" + second + "\n");
  scriptedDialogs.calls.clear();
  scriptedDialogs.Choose(list);
  scriptedDialogs.Choose(Avi());
  Click(window->Makefromfilelist1, window->FileListItems[0]);
  ASSERT_EQ(scriptedDialogs.calls.size(), 2u);
  EXPECT_EQ(scriptedDialogs.calls[0].title, " Make from which File List?");
  EXPECT_EQ(scriptedDialogs.calls[0].filter,
            "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*");
  EXPECT_EQ(scriptedDialogs.calls[0].fileName, "");
  EXPECT_EQ(scriptedDialogs.calls[1].kind, platform::FileDialogRequest::Kind::Save);
  EXPECT_EQ(scriptedDialogs.calls[1].filter, "Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*");
  EXPECT_EQ(scriptedDialogs.calls[1].defaultExt, "AVI");
  EXPECT_EQ(StreamBits(Avi()), 8);
  EXPECT_EQ(Probe(Avi(), "v:0", "width,height,nb_frames"), "16\n8\n2");
  frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1][0], (Rgb{0, 255, 0}));
  EXPECT_EQ(window->BuildSettings().BitsPerPixel, 24);
  EXPECT_TRUE(window->BuildGauge->isVisibleTo(window->BuildPanel));
}

TEST_F(MakeCommands, FileListSubmenuBuildsEachFormatWithoutColourDialogs) {
  REQUIRE_JUDGE("ffprobe");
  AddImages();
  const std::string list = dir.File("pics.lst");
  WriteFile(list, window->FrameList().Entry(0) + "\n" + window->FrameList().Entry(2) + "\n");
  const std::array<int, 7> bits{24, 1, 4, 8, 16, 24, 32};
  for (size_t i = 1; i < bits.size(); ++i) {
    SCOPED_TRACE(i);
    std::filesystem::remove(Avi());
    scriptedDialogs.Choose(list);
    scriptedDialogs.Choose(Avi());
    Click(window->Makefromfilelist1, window->FileListItems[i]);
    EXPECT_EQ(StreamBits(Avi()), bits[i]);
    EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "2");  // one frame per line
  }
  EXPECT_EQ(coloursAsked, 0);
  // A cancelled list dialog builds nothing and asks for no name.
  std::filesystem::remove(Avi());
  scriptedDialogs.calls.clear();
  scriptedDialogs.Cancel();
  Click(window->Makefromfilelist1, window->FileListItems[3]);
  EXPECT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Avi()));
  EXPECT_FALSE(window->Busy());
}

TEST_F(MakeCommands, SelectionItemsBuildOnlyTheSelectedEntries) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  // Entries 1 and 2 (flip counts 2 and 3) selected.
  window->LBEdit1->SetSelected(1, true);
  window->LBEdit1->SetSelected(2, true);
  struct Case {
    QMenu* menu;
    QAction* item;
    int bits;
  };
  for (const Case& c : {Case{window->Makefromlistselection1, window->SelectionItems[0], 1},
                        Case{window->Makefromlistselection1, window->SelectionItems[3], 16},
                        Case{window->Makefromlistselection1, window->SelectionItems[5], 32},
                        Case{window->PopupMenu1, window->MakeAVIfromselection, 8},
                        Case{window->PopupMenu1, window->MakeTCAVIfromselection, 24}}) {
    SCOPED_TRACE(c.bits);
    std::filesystem::remove(Avi());
    scriptedDialogs.Choose(Avi());
    window->ListMenuOpening();
    Click(c.menu, c.item);
    EXPECT_EQ(StreamBits(Avi()), c.bits);
    EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "5");
    EXPECT_EQ(DecodeErrors(Avi()), "");
  }
  EXPECT_EQ(coloursAsked, 0);  // "2 Color" of a selection asks for no colours
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0][0], Source(1, 0));
  EXPECT_EQ(frames[1][0], Source(2, 0));

  // With no entry selected: the name is asked for, nothing is built, the busy state ends.
  window->LBEdit1->UnselectAll();
  std::filesystem::remove(Avi());
  scriptedDialogs.calls.clear();
  scriptedDialogs.Choose(Avi());
  window->SelectionItems[2]->trigger();
  EXPECT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Avi()));
  EXPECT_FALSE(window->Busy());
}

TEST_F(MakeCommands, AnEmptyListMakesNothingFromKeysButtonsOrItems) {
  Key(Qt::Key_F7);
  QTest::mouseClick(window->DPanel->MakeButtons()[3], Qt::LeftButton);
  window->MakeItems[1]->trigger();
  window->ColorEffectItems[0][0]->trigger();
  EXPECT_TRUE(scriptedDialogs.calls.empty());
  EXPECT_EQ(coloursAsked, 0);
  EXPECT_FALSE(window->Busy());
  // The menu's make items and effect submenus are off; the file-list submenu stays on.
  window->MakeMenuOpening();
  for (QAction* make : window->MakeItems) EXPECT_FALSE(make->isEnabled());
  EXPECT_TRUE(window->Makefromfilelist1->menuAction()->isEnabled());
}

TEST_F(MakeCommands, MakeButtonsRunTheirMenuItems) {
  REQUIRE_JUDGE("ffprobe");
  AddImages();
  // BtnUnknown (as loaded: 24 bits here), BtnMono needs colours, then 4, 8, 16 (BtnHC), 24, 32.
  const std::array<int, 7> bits{24, 1, 4, 8, 16, 24, 32};
  for (size_t i = 0; i < bits.size(); ++i) {
    SCOPED_TRACE(i);
    std::filesystem::remove(Avi());
    scriptedDialogs.Choose(Avi());
    if (i == 1) AnswerColours({QColor(0, 0, 0), QColor(255, 255, 255)});
    QTest::mouseClick(window->DPanel->MakeButtons()[i], Qt::LeftButton);
    EXPECT_EQ(StreamBits(Avi()), bits[i]);
  }
}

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
  window->DPanel->MRPanel1()->grab().save("/tmp/make_buttons.png");
}

TEST_F(MakeCommands, BadOutputFoldersAndAudioFilesAreReportedAndLeaveTheProjectAlone) {
  REQUIRE_JUDGE("ffprobe");
  AddImages();
  const std::vector<std::string> before = window->FrameList().Entries();
  // A folder that cannot be written (here a file stands where it should be, which holds for
  // every user): the build says so and ends; the list stays.
  const std::string notAFolder = dir.File("plain");
  WriteFile(notAFolder, "x");
  scriptedDialogs.Choose(notAFolder + "/out.avi");
  Key(Qt::Key_F9);
  EXPECT_FALSE(scripted.Messages().empty());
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

// The make commands driven as a user drives them: F keys, menu clicks and the make buttons, the
// save and list dialogs answered through the file-dialog seam, the colour dialog by clicking its
// buttons. Every AVI is judged by ffprobe and an ffmpeg decode.
#include <set>
#include <tuple>

#include "image/color_effects.h"
#include "image/random.h"
#include "ui/make_fixture.h"

using namespace make_testing;

// Runs six builds over the same three pictures, one per key, and checks for each the dialog
// request, the stream, a decode and the state the window is left in. Key returns only once the
// build has ended, so the answers for the save and colour dialogs have to be queued before it.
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
    // Every pass writes to the same path, so the old file goes first; otherwise the checks below
    // could pass on what the previous key wrote.
    std::filesystem::remove(Avi());
    scriptedDialogs.calls.clear();
    scriptedDialogs.Choose(Avi());
    if (c.bits == 1) AnswerColours({QColor(0, 0, 0), QColor(255, 255, 255)});
    Key(c.key);
    // Fatal, because calls[0] is read next. The log was cleared above, so the count covers this
    // pass alone.
    ASSERT_EQ(scriptedDialogs.calls.size(), 1u);
    const platform::FileDialogRequest& save = scriptedDialogs.calls[0];
    EXPECT_EQ(save.kind, platform::FileDialogRequest::Kind::Save);
    EXPECT_EQ(save.title, c.title);
    EXPECT_EQ(save.filter, "Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*");
    EXPECT_EQ(save.defaultExt, "AVI");
    ASSERT_TRUE(std::filesystem::exists(Avi()));
    EXPECT_EQ(StreamBits(Avi()), c.bits);
    // The six frames are the pictures' flip counts added up, 1 + 2 + 3, which is why the pictures
    // start at frames 0, 1 and 3.
    EXPECT_EQ(Probe(Avi(), "v:0", "codec_name,width,height,nb_frames"), "rawvideo\n16\n8\n6");
    EXPECT_EQ(DecodeErrors(Avi()), "");
    // The decoder passes the frames written (at 0, 1 and 3), one per picture.
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    // Below 24 bits a pixel has no room for 8 bits per channel, so an exact match with the source
    // is asked for only at 24 and 32.
    if (c.bits >= 24) {
      for (int n = 0; n < 3; ++n) {
        for (int x = 0; x < kW; ++x) EXPECT_EQ(frames[n][x], Source(n, x)) << n;
      }
    }
    // The window is reused by the next pass, so a build has to put its busy state, panel and
    // effect back; an effect left on could colour a later build.
    EXPECT_FALSE(window->Busy());
    EXPECT_FALSE(window->BuildPanel->isVisible());
    EXPECT_FALSE(window->BuildImage().EffectOn);
    EXPECT_EQ(window->BuildImage().EffectKind, 0);
  }
  // The save dialog remembers the last name.
  EXPECT_EQ(window->SharedDialogs().LastSaveName, Avi());
}

// Builds through the 24-bit item of the negative submenu, where no colour is lost to a palette, so
// the inverse can be checked exactly: a channel of 200 must come back as 55.
TEST_F(MakeCommands, NegativeColoursAreTheInverseOfTheSource) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  scriptedDialogs.Choose(Avi());
  // Stands in for the user opening the menu, which settles which items are enabled; it has to run
  // before the click on one of them.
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

// Walks five effects by four bit counts, 20 builds in all. The first index of the menu arrays
// picks the effect and the second the bit count, so kinds, dialogs and bits must stay in the order
// of the menus.
TEST_F(MakeCommands, EffectSubmenusBuildTheirBitCountsWithTheirEffectAndColour) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  AddImages();
  const QColor chosen(200, 120, 40);
  // Negative, adjust to colour, colour scale, maximum colour, random colour.
  const std::array<uint8_t, 5> kinds{2, 32, 8, 16, 4};
  // How many colour dialogs each effect opens: negative and random need no colour from the user,
  // the other three need one.
  const std::array<int, 5> dialogs{0, 1, 1, 1, 0};
  const std::array<int, 4> bits{1, 4, 8, 24};
  image::TRandom unused;
  for (size_t e = 0; e < kinds.size(); ++e) {
    for (size_t f = 0; f < bits.size(); ++f) {
      SCOPED_TRACE(window->ColorEffectItems[e][f]->text().toStdString() + " of " +
                   window->ColorEffectMenus[e]->title().toStdString());
      std::filesystem::remove(Avi());
      // Counted afresh for each build, since the expected number is per build and not a running
      // total.
      coloursAsked = 0;
      scriptedDialogs.Choose(Avi());
      if (dialogs[e]) AnswerColours({chosen});
      window->MakeMenuOpening();
      Click(window->ColorEffectMenus[e], window->ColorEffectItems[e][f]);
      EXPECT_EQ(coloursAsked, dialogs[e]);
      ASSERT_EQ(StreamBits(Avi()), bits[f]);
      EXPECT_EQ(DecodeErrors(Avi()), "");
      // The lower bit counts are checked only for depth and a clean decode; their pixels depend on
      // the palette as well as on the effect.
      if (bits[f] != 24) continue;
      const auto frames = Frames();
      ASSERT_EQ(frames.size(), 3u);
      int same = 0;  // pixels still as in the source
      for (int n = 0; n < 3; ++n) {
        for (int x = 0; x < kW; ++x) {
          const Rgb s = Source(n, x);
          same += frames[n][x] == s;
          if (kinds[e] == 4) continue;  // random colours: only that they changed
          // The expected pixel comes from the image library and not from fixed numbers, so this
          // shows that the menu item passed on the right kind and chosen colour, not that the
          // formula is right. Random colours never reach this call, so the generator is there only
          // to fill the parameter.
          const image::TRGB want = image::ApplyEffectToColor(
              kinds[e], {s.r, s.g, s.b}, {chosen.red(), chosen.green(), chosen.blue()}, unused);
          EXPECT_EQ(frames[n][x], (Rgb{uint8_t(want.Red), uint8_t(want.Green), uint8_t(want.Blue)}))
              << n << " " << x;
        }
      }
      // With kW at 16 this is 48 pixels in all and a limit of 24, so fewer than half may equal the
      // source. An effect may leave some pixels as they were, and for random colours this is the
      // only pixel check.
      EXPECT_LT(same, 3 * kW / 2);
    }
  }
  EXPECT_FALSE(window->BuildImage().EffectOn);
}

// Picks two colours well away from black and white, so a build that ignored the answers and used a
// plain black and white palette would fail.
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
  // Gathers the colours over all three pictures. The test on each pixel allows either colour, and
  // the final size of 2 proves that both were used and nothing else. Tuples are used because a set
  // needs an ordering.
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

// Covers a cancel at the last colour dialog of two commands, one that asks for two colours and one
// that asks for one. Afterwards no file may exist and the effect must be off, which a true colour
// build then confirms from its pixels.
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
      // An empty optional is a cancelled dialog. The count of 2 below shows that the first answer
      // was accepted and the cancel came at the second.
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

// Builds the same two pictures twice, from the list box and from a list file, and expects the
// first picture to set the size and depth of both AVIs.
TEST_F(MakeCommands, AssumeAllImagesAreSimilarWritesTheFirstImagesFormat) {
  REQUIRE_JUDGE("ffprobe", "ffmpeg");
  // An 8-bit first picture, then a 24-bit one of another size: the second is converted.
  std::vector<Rgb> palette{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  palette.resize(256, Rgb{0, 0, 0});  // a full table, so the second picture's can replace it
  const std::string first = dir.File("pal.bmp"), second = dir.File("big.bmp");
  // With kW at 16 the index is x / 4, giving four bars of four pixels: pixel 0 has index 0, black,
  // and pixel 15 has index 3, blue. Those are the two ends checked after the build.
  WriteBmp(
      first, kW, kH, 8, [](int x, int) { return uint32_t(x * 4 / kW); }, palette);
  // One flat green, so shrinking it from 32 by 16 to 16 by 8 gives the same pixel however the
  // scaling is done.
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
  // The answers are used up in the order the dialogs open, so the list file must be queued before
  // the output name.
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
  // The file just written has 8 bits, yet the setting reads 24 afterwards, so it can't be used to
  // tell the depth of the last AVI.
  EXPECT_EQ(window->BuildSettings().BitsPerPixel, 24);
  // The panel is hidden once a build ends, so isVisible would be false here whatever the gauge's
  // own state. isVisibleTo asks whether the gauge would show if its panel did.
  EXPECT_TRUE(window->BuildGauge->isVisibleTo(window->BuildPanel));
}

// Builds two of the three pictures from a list file at six bit counts. Flip counts play no part
// here: entries 0 and 2 would give 1 + 3 frames from the list box but give 2 from the file.
TEST_F(MakeCommands, FileListSubmenuBuildsEachFormatWithoutColourDialogs) {
  REQUIRE_JUDGE("ffprobe");
  AddImages();
  const std::string list = dir.File("pics.lst");
  WriteFile(list, window->FrameList().Entry(0) + "\n" + window->FrameList().Entry(2) + "\n");
  const std::array<int, 7> bits{24, 1, 4, 8, 16, 24, 32};
  // Starts at 1 because item 0 takes the first picture's format, which the test above covers; its
  // slot in bits keeps the index in step with the menu.
  for (size_t i = 1; i < bits.size(); ++i) {
    SCOPED_TRACE(i);
    std::filesystem::remove(Avi());
    scriptedDialogs.Choose(list);
    scriptedDialogs.Choose(Avi());
    Click(window->Makefromfilelist1, window->FileListItems[i]);
    EXPECT_EQ(StreamBits(Avi()), bits[i]);
    EXPECT_EQ(Probe(Avi(), "v:0", "nb_frames"), "2");  // one frame per line
  }
  // The counter is not reset in the loop, so this covers all six builds, including the 1-bit one,
  // which does ask for colours when started with F5.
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

// Takes items from both the selection submenu and the popup menu, and tells a selection from the
// whole list by its frames: 2 + 3 = 5 rather than 6.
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
  // Reads the file of the last case, so that case has to stay a 24-bit one for the exact
  // comparison with the source below.
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0][0], Source(1, 0));
  EXPECT_EQ(frames[1][0], Source(2, 0));

  // With no entry selected: the name is asked for, nothing is built, the busy state ends.
  window->LBEdit1->UnselectAll();
  std::filesystem::remove(Avi());
  scriptedDialogs.calls.clear();
  scriptedDialogs.Choose(Avi());
  // Triggered directly, without opening the menu again, so the command itself has to cope with an
  // empty selection and can't rely on the item being greyed.
  window->SelectionItems[2]->trigger();
  EXPECT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Avi()));
  EXPECT_FALSE(window->Busy());
}

// Tries a key, a button and two menu items before any menu has been opened. No answers are queued,
// and the empty call log shows that the commands stop before asking for a file name.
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

// Clicks the seven make buttons in turn and tells which command ran by the depth of the file. The
// first gives 24 because the pictures are 24-bit.
TEST_F(MakeCommands, MakeButtonsRunTheirMenuItems) {
  REQUIRE_JUDGE("ffprobe");
  AddImages();
  // BtnUnknown (as loaded: 24 bits here), BtnMono needs colours, then 4, 8, 16 (BtnHC), 24, 32.
  const std::array<int, 7> bits{24, 1, 4, 8, 16, 24, 32};
  for (size_t i = 0; i < bits.size(); ++i) {
    SCOPED_TRACE(i);
    // Without this a button that did nothing would be judged by the previous button's file.
    std::filesystem::remove(Avi());
    scriptedDialogs.Choose(Avi());
    if (i == 1) AnswerColours({QColor(0, 0, 0), QColor(255, 255, 255)});
    QTest::mouseClick(window->DPanel->MakeButtons()[i], Qt::LeftButton);
    EXPECT_EQ(StreamBits(Avi()), bits[i]);
  }
}

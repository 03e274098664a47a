#include "ui/options_menu.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <memory>
#include <vector>

#include "support/scripted_dialogs.h"
#include "support/test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;
using ui::TOptionsMenu;

namespace {

class OptionsMenuTest : public ::testing::Test {
 protected:
  // fileDialogs is declared ahead of dialogScope, so it already exists when the scope takes it.
  // From then on the menu's file dialogs land in fileDialogs.
  OptionsMenuTest() : dialogScope(fileDialogs) {}

  // The menu with every hook recording what it was told.
  TOptionsMenu& Menu(bool withHooks = true) {
    ui::TOptionsActions hooks;
    if (withHooks) {
      auto record = [this](const char* name) {
        return [this, name](bool on) { told.push_back(std::string(name) + (on ? " on" : " off")); };
      };
      hooks.ShowHintsChanged = record("hints");
      hooks.ShowFilesChanged = record("files");
      hooks.ShowFramesChanged = record("frames");
      hooks.ShowColorDisplayChanged = record("colors");
      hooks.FramesLeftChanged = record("left");
      hooks.ShowAVIOptionsChanged = record("avi options");
      hooks.FitLargeImagesChanged = record("fit");
      hooks.ShowFullPathsChanged = record("full paths");
      hooks.WarningsChanged = record("warnings");
      hooks.AutoPasteChanged = record("autopaste");
      hooks.ShowJPEGEncoding = [this] { told.push_back("encoding window"); };
      hooks.ShowJPEGDecoding = [this] { told.push_back("decoding window"); };
      hooks.TempFileExtChanged = [this](const std::string& ext) { told.push_back("ext " + ext); };
    }
    menu = std::make_unique<TOptionsMenu>(settings, build, dialogs, hooks);
    return *menu;
  }

  // Opens the menu as a user does, and the submenu when one is given (a click on its item).
  void Open(QMenu* sub = nullptr) {
    // popup returns at once, unlike exec, so the test keeps control while the menu is up.
    menu->popup(QPoint(20, 20));
    // Item positions and clicks need the menu on screen. A failed ASSERT leaves only this helper,
    // and the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    if (!sub) return;
    QTest::mouseClick(menu.get(), Qt::LeftButton, {},
                      menu->actionGeometry(sub->menuAction()).center());
    // A submenu may appear a little after the click, hence the wait of up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000));
  }

  // Opens the way to the item and clicks it.
  void Click(QAction* item) {
    // Stays null for an item of the top menu, and then Open shows just that menu and the click
    // goes there.
    QMenu* owner = nullptr;
    for (QMenu* sub : Submenus())
      if (sub->actions().contains(item)) owner = sub;
    Open(owner);
    QMenu* shown = owner ? owner : menu.get();
    const QRect place = shown->actionGeometry(item);
    // An item that is not laid out in the shown menu has an empty rectangle. Stopping here avoids
    // clicking at a meaningless point.
    ASSERT_FALSE(place.isEmpty()) << item->text().toStdString();
    QTest::mouseClick(shown, Qt::LeftButton, {}, place.center());
    EXPECT_FALSE(menu->isVisible()) << item->text().toStdString();  // a click closes the menu
  }

  // Click looks for an item's parent only in this list. A new submenu has to be added here, or its
  // items are looked up in the top menu and fail the rectangle check.
  std::vector<QMenu*> Submenus() const {
    return {menu->AVIOptions1, menu->AVIAudioOptions1, menu->File1, menu->DefaultImageFormat1,
            menu->View1};
  }

  // Each item's caption (or "-" for a separator) with a "*" when it has its mark.
  static std::vector<std::string> Shown(const QMenu* m) {
    // Spaces belonging to the caption itself are kept, so a caption ending in a space shows two
    // before the star, as in "Write Palette Changes  *".
    std::vector<std::string> out;
    for (const QAction* a : m->actions())
      out.push_back(a->isSeparator() ? "-"
                                     : a->text().toStdString() + (a->isChecked() ? " *" : ""));
    return out;
  }

  // The menu writes its switches here. Some also go to build, and a few tests check that both
  // agree.
  engine::TMainSettings settings;
  engine::TBuildSettings build;
  image::TSharedDialogs dialogs;
  platform::ScriptedFileDialogs fileDialogs;
  platform::ScopedFileDialogs dialogScope;
  std::unique_ptr<TOptionsMenu> menu;
  // Every hook call in order, as text. It grows through a whole test unless the test clears it.
  std::vector<std::string> told;
  TempDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(OptionsMenuTest, ItemsCaptionsAndMarksAsTheMenuOpens) {
  settings.ApplyTo(build);  // as the window does after loading the file
  Menu();
  // Changed while the menu is closed: opening it shows the new state.
  settings.Spawn = false;
  settings.Sounds = false;
  build.KeyFrames = false;
  settings.FramesLeft = false;
  settings.TempFileExt = ".jpg";
  Open();
  EXPECT_EQ(menu->title().toStdString(), "&Options");
  EXPECT_EQ(Shown(menu.get()), (Lines{"AutoPaste new images from clipboard", "-", "Video Options",
                                      "Audio Options", "AVI file name ", "-", "JPEG Encoding ...",
                                      "JPEG Decoding ...", "Default Image Format", "Display", "-",
                                      "Show Hints *", "Spawn to default player after building AVI",
                                      "Overwrite file warnings *", "Sounds"}));
  EXPECT_EQ(menu->AutopasteMenu->toolTip().toStdString(),
            "If checked: When a new image enters clipboard, Reelsmith will get it.");
  EXPECT_TRUE(menu->toolTipsVisible());
  for (QAction* a : menu->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  menu->close();

  // Each submenu sets its marks when it opens.
  const std::pair<QMenu*, Lines> submenus[] = {
      {menu->AVIOptions1,
       {"Always Ask For Compression ( 256 Colors and above only )", "Write Palette Changes  *",
        "Keyframes "}},
      {menu->AVIAudioOptions1,
       {"No Audio *", "Ask for Audio File", "Always insert audio file ..."}},
      {menu->File1, {"Ask for AVI file name. *", "Always save AVI file as ..."}},
      {menu->DefaultImageFormat1, {"Bitmap", "JPEG *"}},
      {menu->View1,
       {"File names in image list *", "Frame numbers *", "# of colors in display image   *",
        "Put frame list to the left", "AVI Options  *", "-", "Fit large images to the preview",
        "Show full paths in the frame list"}},
  };
  for (const auto& [sub, lines] : submenus) {
    for (QAction* a : sub->actions()) a->setChecked(!a->isChecked());  // stale marks
    Open(sub);
    EXPECT_EQ(Shown(sub), lines) << sub->title().toStdString();
    menu->close();
  }

  // A lower-case ".bmp" makes bitmaps, so "Bitmap" carries the mark; hints off hide the hint.
  settings.TempFileExt = ".bmp";
  settings.ShowHints = false;
  Open(menu->DefaultImageFormat1);
  EXPECT_EQ(Shown(menu->DefaultImageFormat1), (Lines{"Bitmap *", "JPEG"}));
  EXPECT_FALSE(menu->toolTipsVisible());
}

TEST_F(OptionsMenuTest, EachSwitchFlipsWithAClickAndAgain) {
  Menu();
  struct Case {
    QAction* item;
    std::function<bool()> option;
    const char* told;  // what the window hears, "" for nothing
  };
  const Case cases[] = {
      {menu->AskForCompressionMenu, [this] { return build.AskForCompression; }, ""},
      {menu->WriteColorPalettesMenu, [this] { return build.WritePaletteChanges; }, ""},
      {menu->KeyframeMenu, [this] { return build.KeyFrames; }, ""},
      {menu->ShowFilesMenu, [this] { return settings.ShowFiles; }, "files"},
      {menu->ShowFramesMenu, [this] { return settings.ShowFrames; }, "frames"},
      {menu->ShowColorDisplayMenu, [this] { return settings.ShowColorDisplay; }, "colors"},
      {menu->FrameListLeftMenu, [this] { return settings.FramesLeft; }, "left"},
      {menu->ShowAVIOptionsMenu, [this] { return settings.ShowAVIOptions; }, "avi options"},
      {menu->FitLargeImagesMenu, [this] { return settings.FitLargeImages; }, "fit"},
      {menu->ShowFullPathsMenu, [this] { return settings.ShowFullPaths; }, "full paths"},
      {menu->ShowHintsMenu, [this] { return settings.ShowHints; }, "hints"},
      {menu->AutoPlayMenu, [this] { return settings.Spawn; }, ""},
      {menu->WarningsMenu, [this] { return settings.Warnings; }, "warnings"},
      {menu->SoundMenu, [this] { return settings.Sounds; }, ""},
      {menu->AutopasteMenu, [this] { return menu->AutoPaste(); }, "autopaste"},
  };
  for (const Case& c : cases) {
    const std::string name = c.item->text().toStdString();
    for (int round = 0; round < 2; ++round) {
      const bool before = c.option();
      told.clear();
      Click(c.item);
      EXPECT_EQ(c.option(), !before) << name;
      EXPECT_EQ(c.item->isChecked(), !before) << name;
      if (*c.told)
        EXPECT_EQ(told, Lines{std::string(c.told) + (before ? " off" : " on")}) << name;
      else
        EXPECT_TRUE(told.empty()) << name;
    }
  }
}

// The same choice is stored under two names, Compress in settings and AskForCompression in build.
// One click has to change both, or the records would disagree later.
TEST_F(OptionsMenuTest, TheVideoSwitchesReachTheSettingsRecordAsWell) {
  settings.ApplyTo(build);
  Menu();
  Click(menu->AskForCompressionMenu);
  Click(menu->KeyframeMenu);
  // Joined with && to demand that both are on. The next check uses || to demand that both are off.
  EXPECT_TRUE(settings.Compress && build.AskForCompression);
  EXPECT_FALSE(settings.KeyFrames || build.KeyFrames);
}

TEST_F(OptionsMenuTest, WarningsDecideTheSaveDialogsOverwritePrompt) {
  Menu();
  // Starts from true so that the first click has something to change.
  dialogs.SaveDialogOverwritePrompt = true;
  Click(menu->WarningsMenu);
  EXPECT_FALSE(dialogs.SaveDialogOverwritePrompt);
  // The answer is queued before the click, because the click itself brings up the dialog.
  // Cancelling still records the request, which is all this test needs.
  fileDialogs.Cancel();
  Click(menu->AlwaysSaveAVIAsMenu);
  ASSERT_EQ(fileDialogs.calls.size(), 1u);
  EXPECT_FALSE(fileDialogs.calls[0].overwritePrompt);
  Click(menu->WarningsMenu);
  EXPECT_TRUE(dialogs.SaveDialogOverwritePrompt);
  fileDialogs.Cancel();
  Click(menu->AlwaysSaveAVIAsMenu);
  EXPECT_TRUE(fileDialogs.calls.at(1).overwritePrompt);
}

TEST_F(OptionsMenuTest, ChoosingTheAudioFileToInsert) {
  const std::string wav = dir.File("song.wav");
  WriteFile(wav, "RIFF");
  Menu();
  dialogs.LastOpenName = "/pictures/project.lst";
  build.AudioFileName = dir.File("old.wav");  // its folder exists, the file need not
  // Set beforehand so that the test can tell a choice that is refused, which leaves it on, from
  // one that is accepted, which turns it off.
  settings.AskForAudioFile = true;

  fileDialogs.Choose(dir.File("missing.wav"));  // a name typed for no file changes nothing
  Click(menu->AlwaysInsertAudioMenu);
  ASSERT_EQ(fileDialogs.calls.size(), 1u);
  const platform::FileDialogRequest& asked = fileDialogs.calls[0];
  EXPECT_EQ(asked.kind, platform::FileDialogRequest::Kind::Open);
  EXPECT_EQ(asked.title, "Always Insert Audio File ...");
  EXPECT_EQ(asked.filter,
            "Wave Audio (*.WAV)|*.WAV|Audio from AVI (*.AVI)|*.AVI|All Files (*.*)|*.*");
  EXPECT_EQ(asked.defaultExt, "");
  EXPECT_EQ(asked.fileName, dir.File("old.wav"));
  // The starting folder comes from the audio file's own path and ends in a slash. LastOpenName,
  // set to a name in another folder, plays no part.
  EXPECT_EQ(asked.initialFolder, dir.Path() + "/");
  EXPECT_FALSE(settings.AutoInsertAudioFile || build.InsertAudio);
  EXPECT_TRUE(settings.AskForAudioFile);

  fileDialogs.Choose(wav);
  Click(menu->AlwaysInsertAudioMenu);
  // A successful choice sets flags in both records, and the file name is stored in both as well.
  EXPECT_TRUE(settings.AutoInsertAudioFile && build.InsertAudio && settings.InsertAudioFile);
  EXPECT_FALSE(settings.AskForAudioFile);
  EXPECT_EQ(build.AudioFileName, wav);
  EXPECT_EQ(settings.AudioFileName, wav);
  EXPECT_EQ(dialogs.LastOpenName, "/pictures/project.lst");  // not the audio file's name

  Open(menu->AVIAudioOptions1);
  // The caption now carries the bare file name without its folder.
  EXPECT_EQ(Shown(menu->AVIAudioOptions1),
            (Lines{"No Audio", "Ask for Audio File", "Always insert audio from song.wav *"}));
  menu->close();

  // "Ask for Audio File" takes over; the item offers the choice again.
  Click(menu->AskforAudioFileMenu);
  // Audio choices exclude one another, so picking this one has to clear the fixed file and restore
  // the general caption.
  EXPECT_TRUE(settings.AskForAudioFile);
  EXPECT_FALSE(settings.AutoInsertAudioFile);
  Open(menu->AVIAudioOptions1);
  EXPECT_EQ(Shown(menu->AVIAudioOptions1),
            (Lines{"No Audio", "Ask for Audio File *", "Always insert audio file ..."}));
}

TEST_F(OptionsMenuTest, TheFixedAVINameAndNoAudioSwitchingItOff) {
  Menu();
  dialogs.LastSaveName = dir.File("earlier.avi");
  // A cancelled dialog must not leave the switch on without a name behind it.
  fileDialogs.Cancel();
  Click(menu->AlwaysSaveAVIAsMenu);
  EXPECT_FALSE(settings.AutoSaveAVIFile);

  fileDialogs.Choose(dir.File("fixed.avi"));
  Click(menu->AlwaysSaveAVIAsMenu);
  ASSERT_EQ(fileDialogs.calls.size(), 2u);
  const platform::FileDialogRequest& asked = fileDialogs.calls[1];
  EXPECT_EQ(asked.kind, platform::FileDialogRequest::Kind::Save);
  EXPECT_EQ(asked.title, "Always save the avi as ...");
  EXPECT_EQ(asked.filter, "Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*");
  EXPECT_EQ(asked.defaultExt, "AVI");
  // The dialog proposes the last saved name, and after a successful choice that name moves on to
  // the new file.
  EXPECT_EQ(asked.fileName, dir.File("earlier.avi"));
  EXPECT_TRUE(settings.AutoSaveAVIFile);
  EXPECT_EQ(settings.AutoSaveAVIName, dir.File("fixed.avi"));
  EXPECT_EQ(dialogs.LastSaveName, dir.File("fixed.avi"));  // a save dialog like any other
  Open(menu->File1);
  EXPECT_EQ(Shown(menu->File1), (Lines{"Ask for AVI file name.", "Save AVI as fixed.avi *"}));
  menu->close();

  // Two audio flags are turned on by hand so that the click has something to clear besides the
  // fixed AVI name chosen above.
  settings.AskForAudioFile = true;
  build.InsertAudio = true;
  Click(menu->NoAudioMenu);
  // "No Audio" also ends automatic saving under the fixed name, not just the audio options. The
  // File submenu must then show "Ask for AVI file name." as marked again.
  EXPECT_FALSE(settings.AskForAudioFile || settings.AutoInsertAudioFile || build.InsertAudio ||
               settings.AutoSaveAVIFile);
  Open(menu->File1);
  EXPECT_EQ(Shown(menu->File1), (Lines{"Ask for AVI file name. *", "Always save AVI file as ..."}));
  menu->close();

  Click(menu->AlwaysSaveAVIAsMenu);  // no answer queued: cancelled
  Click(menu->AskforAVIFileMenu);
  EXPECT_FALSE(settings.AutoSaveAVIFile);
  // The switch and the name are separate: turning the first off does not erase the second.
  EXPECT_EQ(settings.AutoSaveAVIName, dir.File("fixed.avi"));  // kept for the next time
}

TEST_F(OptionsMenuTest, TheTemporaryImageFormat) {
  Menu();
  Click(menu->JpegDefault);
  EXPECT_EQ(settings.TempFileExt, ".JPG");
  Click(menu->JpegDefault);  // a choice, not a switch
  EXPECT_EQ(settings.TempFileExt, ".JPG");
  Click(menu->BMPDefault);
  EXPECT_EQ(settings.TempFileExt, ".BMP");
  // The hook runs for each click, even the second one that picks the same format. Clicks store
  // upper-case extensions with their dot.
  EXPECT_EQ(told, (Lines{"ext .JPG", "ext .JPG", "ext .BMP"}));
  Open(menu->DefaultImageFormat1);
  EXPECT_EQ(Shown(menu->DefaultImageFormat1), (Lines{"Bitmap *", "JPEG"}));
}

TEST_F(OptionsMenuTest, ItemsOfLaterWindowsRunTheirHooksOrWaitDisabled) {
  // An item that needs the window to act is disabled when its hook is empty. "Sounds" only changes
  // a record, so it stays usable.
  Menu(false);
  Open();
  EXPECT_FALSE(menu->AutopasteMenu->isEnabled());
  EXPECT_FALSE(menu->JPEGEncoding1->isEnabled());
  EXPECT_FALSE(menu->JpegDecoding1->isEnabled());
  EXPECT_TRUE(menu->SoundMenu->isEnabled());
  menu->close();

  // Builds a new menu in place of the first. Item pointers are read again through menu, as the old
  // ones are gone.
  Menu(true);
  Click(menu->JPEGEncoding1);
  Click(menu->JpegDecoding1);
  EXPECT_EQ(told, (Lines{"encoding window", "decoding window"}));
  // These items open a window and are not switches, so a click leaves no mark.
  EXPECT_FALSE(menu->JPEGEncoding1->isChecked());
}

TEST_F(OptionsMenuTest, KeysOpenTheMenuAndRunAnItem) {
  QMainWindow window;
  Menu();
  // addMenu does not take ownership. The fixture still owns the menu, and the local window goes
  // away before it.
  window.menuBar()->addMenu(menu.get());
  window.resize(300, 200);
  window.show();
  window.activateWindow();
  // Key presses with a modifier reach the menu bar only while the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // Set while the menu is closed, so that opening by keyboard is shown to refresh the marks as a
  // mouse click does.
  settings.Sounds = false;
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);  // the O of "&Options"
  ASSERT_TRUE(QTest::qWaitFor([this] { return menu->isVisible(); }, 2000));
  EXPECT_FALSE(menu->SoundMenu->isChecked());
  // Up from the top wraps round to the last item, "Sounds".
  QTest::keyClick(menu.get(), Qt::Key_Up);
  EXPECT_EQ(menu->activeAction(), menu->SoundMenu);
  QTest::keyClick(menu.get(), Qt::Key_Return);
  EXPECT_TRUE(settings.Sounds);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !menu->isVisible(); }, 2000));

  // Right opens a submenu under the keyboard too.
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([this] { return menu->isVisible(); }, 2000));
  // Highlights the submenu's item directly, which saves a run of Down keys that would depend on
  // the item order.
  menu->setActiveAction(menu->View1->menuAction());
  QTest::keyClick(menu.get(), Qt::Key_Right);
  ASSERT_TRUE(QTest::qWaitFor([this] { return menu->View1->isVisible(); }, 2000));
  EXPECT_EQ(menu->View1->activeAction(), menu->ShowFilesMenu);
  // Sent to the submenu, as it is the popup now in front. ShowFiles is on by default, so one press
  // turns it off.
  QTest::keyClick(menu->View1, Qt::Key_Return);
  EXPECT_FALSE(settings.ShowFiles);
  menu->close();
}

}  // namespace

// Reelpack's window driven by real mouse and key events: its controls, the button width rule,
// the file list's handlers, the three buttons' course with scripted dialogs, the progress panel
// with its cancel button, the hints setting and the launch of the result.
#include "reelpack/window/reelpack_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "reelpack/fixtures.h"
#include "reelpack/size_report.h"
#include "support/media_judge.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"

namespace {

using namespace platform;
using reelpack::TForm1;

// The codec handed to the scripted options dialog; the double-click test reads the same four
// letters back from the saved file.
constexpr FOURCC kFfv1 = MakeFourCC('F', 'F', 'V', '1');

// Gives each test a fresh window over a temporary folder, with scripted services and dialogs in
// place so that no real dialog waits for a user. Answers are queued with Add and Choose before the
// click that needs them, and the calls lists tell afterwards what was asked.
class Form : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }

  // Also serves to reopen: the old window is destroyed first, so a test can write the settings
  // file, or check what a close left in it, and start again on the same path. A failed ASSERT in
  // here leaves only this function, not the test that called it.
  void Open() {
    w.reset();
    reelpack::TForm1Setup setup;
    setup.SettingsFile = Ini();
    // The scripted services are already in force by now, since the members are built before SetUp
    // runs, and they have to stay so.
    setup.InstallDesktopServices = false;
    w = std::make_unique<TForm1>(setup);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  std::string Ini() const { return dir.File("Reelsmith.ini"); }

  // Shows the folder in the lists and waits for the file list.
  void ShowFolder(const std::string& folder) {
    w->DirectoryListBox->SetDirectory(QString::fromStdString(folder));
    WaitFilled();
  }
  // The list goes on filling while events run, so rows may be looked up only once Filling() is
  // false. qWaitFor keeps the event loop turning and gives up after five seconds.
  void WaitFilled() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !w->FileListBox->Filling(); }, 5000));
  }
  // Compares the name exactly, case included, and gives -1 when it is not listed. Tests ask again
  // before each click, as reading the folder again can move the rows.
  int RowOf(const std::string& name) const {
    for (int i = 0; i < w->FileListBox->Count(); ++i)
      if (w->FileListBox->FileName(i).toStdString() == name) return i;
    return -1;
  }
  // visualRect answers in viewport coordinates, which is why the clicks go to viewport() and not
  // to the list itself.
  QPoint Row(int row) const {
    return w->FileListBox->visualRect(w->FileListBox->model()->index(row, 0)).center();
  }
  void ClickRow(int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(w->FileListBox->viewport(), Qt::LeftButton, mods, Row(row));
  }
  // The handler runs inside this call, so a save started by the click has ended when Click
  // returns, and the tests check its results straight away.
  static void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  bool ButtonsEnabled() const {
    return w->BitBtn1->isEnabled() && w->BitBtn2->isEnabled() && w->BitBtn3->isEnabled();
  }
  // Not the opposite of ButtonsEnabled: with the buttons in mixed states both return false, so
  // expecting either one also proves that the three agree.
  bool ButtonsDisabled() const {
    return !w->BitBtn1->isEnabled() && !w->BitBtn2->isEnabled() && !w->BitBtn3->isEnabled();
  }
  // A folder with a source AVI (with audio) shown and selected.
  void ShowSource(int frames = 10, int width = 64, int height = 48) {
    ASSERT_TRUE(reelpack_test::MakeSource(src, frames, 440, width, height));
    ShowFolder(dir.Path());
    const int row = RowOf("src.avi");
    ASSERT_GE(row, 0);
    ClickRow(row);
    ASSERT_EQ(w->SelectedFile(), src);
  }

  // The order of these members matters. src and out are built from dir, and each Scoped object
  // takes the scripted one above it. The window is last so that it is destroyed first, while the
  // folder, services and dialogs it may still use exist.
  testing_support::TempDir dir;
  std::string src = dir.File("src.avi");
  std::string out = dir.File("out.avi");
  ScriptedServices scripted;
  ScopedServices s1{scripted};
  ScriptedFileDialogs dialogs;
  ScopedFileDialogs s2{dialogs};
  ScriptedSaveOptionsDialog options;
  ScopedSaveOptionsDialog s3{options};
  std::unique_ptr<TForm1> w;
};

// Searches all levels below parent for a child with this type and object name. A miss is recorded
// as a failure but null is still returned, so a caller that must go on after a miss has to check
// the result, as the button loop below does.
template <class T>
T* Named(QObject* parent, const char* name) {
  T* found = parent->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

TEST_F(Form, TheControlsHaveTheirNamesCaptionsFiltersAndTimings) {
  EXPECT_EQ(w->windowTitle(), "Reelpack");
  EXPECT_EQ(Named<QWidget>(w.get(), "ButtonPanel"), w->ButtonPanel);
  EXPECT_EQ(w->ButtonPanel->BorderWidth(), 2);
  for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3"}) {
    auto* button = Named<QPushButton>(w->ButtonPanel, name);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty()) << name;
    EXPECT_FALSE(button->icon().isNull()) << name;
    EXPECT_FALSE(button->toolTip().isEmpty()) << name;
  }
  EXPECT_EQ(Named<QWidget>(w.get(), "DriveComboBox"), w->DriveComboBox);
  EXPECT_EQ(Named<QWidget>(w.get(), "DirectoryListBox"), w->DirectoryListBox);
  EXPECT_EQ(Named<QWidget>(w.get(), "Splitter1"), w->Splitter1);
  EXPECT_EQ(Named<QWidget>(w.get(), "FileListBox"), w->FileListBox);
  EXPECT_EQ(w->FileListBox->Mask(), "*.AVI");
  EXPECT_EQ(Named<QLabel>(w.get(), "FileSizeLabel")->text(), "File Size:");
  EXPECT_EQ(Named<controls::TMRFilterCombobox>(w.get(), "FilterComboBox")->Filter(),
            "AVI File (*.AVI)|*.AVI");
  EXPECT_EQ(w->FilterComboBox->currentText(), "AVI File (*.AVI)");
  EXPECT_EQ(Named<QCheckBox>(w.get(), "LaunchCheckBox")->text(),
            "Launch AVI Player after compressing");
  EXPECT_FALSE(w->LaunchCheckBox->isChecked());
  EXPECT_FALSE(Named<QWidget>(w.get(), "ProgressPanel")->isVisible());
  EXPECT_EQ(Named<QWidget>(w->ProgressPanel, "Gauge1"), w->Gauge1);
  EXPECT_TRUE(Named<QPushButton>(w->ProgressPanel, "CancelBtn")->text().isEmpty());
  EXPECT_EQ(w->PopupMenu1->actions().size(), 2);
  EXPECT_EQ(w->AboutReelpack1->text(), "About Reelpack");
  EXPECT_EQ(w->AboutReelpack1->objectName(), "AboutReelpack1");
  EXPECT_EQ(w->HintsMenu->text(), "Hints");
  EXPECT_EQ(w->HintsMenu->objectName(), "HintsMenu");
  // The tooltip delay belongs to the application's style, not to the window, so it is read from
  // there.
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
  EXPECT_EQ(w->Hints().HidePauseMs(), 20000);
  EXPECT_TRUE(w->Hints().Enabled());  // no settings file yet

  // Top to bottom: buttons, drive, folders over files, then the bottom row; nothing cut off.
  EXPECT_LT(w->ButtonPanel->geometry().bottom(), w->DriveComboBox->y());
  EXPECT_LT(w->DriveComboBox->geometry().bottom(), w->Splitter1->y());
  EXPECT_LT(w->DirectoryListBox->geometry().bottom(), w->FileListBox->y());
  EXPECT_LT(w->Splitter1->geometry().bottom(), w->FilterComboBox->y());
  EXPECT_LE(w->LaunchCheckBox->sizeHint().width(), w->LaunchCheckBox->width());
  EXPECT_LE(w->LaunchCheckBox->geometry().bottom(), w->height());
  for (QPushButton* b : {w->BitBtn1, w->BitBtn2, w->BitBtn3})
    EXPECT_GE(b->height(), b->iconSize().height());

  // Working: the progress panel in place of the buttons, the gauge filling it up to the cancel
  // button on its right.
  w->Gauge1->SetProgress(40);
  w->SetWorking(true);
  // Lets the pending layout run, so that the sizes and positions read next are those of the panel
  // now shown.
  QApplication::processEvents();
  EXPECT_FALSE(w->ButtonPanel->isVisible());
  EXPECT_TRUE(w->ProgressPanel->isVisible());
  EXPECT_EQ(w->Gauge1->value(), 0);
  EXPECT_GT(w->Gauge1->width(), w->ProgressPanel->width() / 2);
  EXPECT_GT(w->CancelBtn->x(), w->Gauge1->geometry().right());
  EXPECT_FALSE(w->FileListBox->isEnabled());
  w->SetWorking(false);
  EXPECT_TRUE(w->ButtonPanel->isVisible());
  EXPECT_FALSE(w->ProgressPanel->isVisible());
  EXPECT_TRUE(w->FileListBox->isEnabled());
}

TEST_F(Form, EachButtonIsAThirdOfThePanelLessItsBorders) {
  // Three widths in a row are tried because the division drops a remainder: panels of 301, 302 and
  // 303 pixels all give buttons of 99, from 297, 298 and 299 over 3, with 0, 1 and 2 pixels left
  // over.
  for (int width : {150, 301, 302, 303, 360, 641, 1000}) {
    SCOPED_TRACE(width);
    w->resize(width, w->height());
    QApplication::processEvents();
    // Read back from the panel, since the window need not take a width below its minimum.
    const int panel = w->ButtonPanel->width();
    const int expected = (panel - 2 * 2) / 3;
    int left = -1;
    for (QPushButton* b : {w->BitBtn1, w->BitBtn2, w->BitBtn3}) {
      EXPECT_EQ(b->width(), expected);
      EXPECT_TRUE(w->ButtonPanel->rect().contains(b->geometry()));
      if (left >= 0) {
        EXPECT_EQ(b->x(), left);  // side by side from the left
      }
      // QRect::right() is the last pixel inside the button, so the next one starts one further on.
      left = b->geometry().right() + 1;
    }
  }
}

TEST_F(Form, TheButtonsAreEnabledOnlyWhileAFileIsSelectedAndAClickShowsItsSize) {
  ASSERT_TRUE(reelpack_test::MakeSource(src, 3, 0));
  // Plain text under an AVI name is enough here: listing and sizing a file do not depend on its
  // content.
  testing_support::WriteFile(dir.File("LOUD.AVI"), std::string(123456, 'x'));
  testing_support::WriteFile(dir.File("notes.txt"), "x");
  ShowFolder(dir.Path());
  ASSERT_EQ(w->FileListBox->Count(), 2);  // both AVIs, whatever the case, and no text file
  EXPECT_TRUE(ButtonsDisabled());

  ClickRow(RowOf("LOUD.AVI"));
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_EQ(w->FileSizeLabel->text(), "123KB");
  ClickRow(RowOf("src.avi"));
  EXPECT_EQ(w->FileSizeLabel->text().toStdString(), reelpack::SizeText(reelpack::FileSizeOf(src)));
  ClickRow(RowOf("src.avi"), Qt::ControlModifier);  // deselects
  EXPECT_TRUE(w->SelectedFile().empty());
  EXPECT_TRUE(ButtonsDisabled());

  // The same rule has to hold for the keyboard: a selection made with keys enables the buttons as
  // a click does.
  QTest::keyClick(w->FileListBox, Qt::Key_Down);
  QTest::keyClick(w->FileListBox, Qt::Key_Space);
  EXPECT_FALSE(w->SelectedFile().empty());
  EXPECT_TRUE(ButtonsEnabled());

  testing_support::TempDir empty;
  // Changing the folder drops the selection, and the buttons have to follow without any click in
  // the list.
  ShowFolder(empty.Path());
  EXPECT_TRUE(ButtonsDisabled());
}

TEST_F(Form, ADoubleClickRunsTheFirstButtonsCourseAndTheReportTakesTheSizeLabel) {
  if (!testing_support::HaveJudges({"ffmpeg", "ffprobe"})) return;
  ShowSource();
  // Both answers are queued before the double-click, because the whole course, dialogs included,
  // runs inside that one call.
  options.Add({true, kFfv1, 0});
  dialogs.Choose(out);
  QSignalSpy ended(w.get(), &TForm1::CourseEnded);
  QTest::mouseDClick(w->FileListBox->viewport(), Qt::LeftButton, {}, Row(RowOf("src.avi")));
  ASSERT_EQ(ended.count(), 1);
  ASSERT_EQ(options.calls.size(), 1u);
  EXPECT_EQ(options.calls[0].count, 2);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, "Save New Compressed AVI as ...");
  EXPECT_EQ(dialogs.calls[0].defaultExt, "AVI");
  EXPECT_EQ(testing_support::Probe(out, "v:0", "codec_tag_string"), "FFV1");
  // The first button keeps the source's sound, so the result holds a video and an audio stream.
  EXPECT_EQ(reelpack_test::StreamCount(out), 2);
  EXPECT_EQ(w->FileSizeLabel->text().toStdString(), reelpack::SizeReport(src, out));
  EXPECT_TRUE(w->FileSizeLabel->text().startsWith("out.avi "));
  EXPECT_TRUE(scripted.Opened().empty());

  // Back from working: the buttons again, the folder read again with the new file, the source
  // still selected.
  EXPECT_TRUE(w->ButtonPanel->isVisible());
  EXPECT_FALSE(w->ProgressPanel->isVisible());
  WaitFilled();
  EXPECT_GE(RowOf("out.avi"), 0);
  EXPECT_EQ(w->SelectedFile(), src);
  EXPECT_TRUE(ButtonsEnabled());

  // While the buttons are away a double-click does nothing.
  w->ButtonPanel->hide();
  QTest::mouseDClick(w->FileListBox->viewport(), Qt::LeftButton, {}, Row(RowOf("src.avi")));
  EXPECT_EQ(ended.count(), 1);
  w->ButtonPanel->show();
}

TEST_F(Form, EachButtonRunsItsOwnCourse) {
  if (!testing_support::HaveJudges({"ffmpeg", "ffprobe"})) return;
  ShowSource();
  const std::string wav = dir.File("tone.wav");
  ASSERT_TRUE(reelpack_test::MakeWav(wav, 1000, 1));
  const struct {
    // A pointer to member, so the table can name a button without a window; w.get()->*c.button
    // picks the real one at the click.
    QPushButton* TForm1::*button;
    bool asksOptions;
    const char* saveTitle;
  } cases[] = {
      {&TForm1::BitBtn2, true, "Save New Compressed AVI as ..."},
      {&TForm1::BitBtn3, false, "Save New Compressed AVI As ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saveTitle);
    dialogs.calls.clear();
    options.calls.clear();
    // The result of the round before is removed first, so the checks below cannot pass on an old
    // file.
    std::filesystem::remove(out);
    WaitFilled();
    ClickRow(RowOf("src.avi"));
    if (c.asksOptions) options.Add({true, kFfv1, 0});
    // The answers are used in the order they are asked for: the wave file first, then the name to
    // save under.
    dialogs.Choose(wav);
    dialogs.Choose(out);
    Click(w.get()->*c.button);
    EXPECT_EQ(options.calls.size(), c.asksOptions ? 1u : 0u);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0].title, "Choose the Wave File ... ");
    EXPECT_EQ(dialogs.calls[1].title, c.saveTitle);
    // Equal sums show that the sound is that of the chosen wave file and not the source's own.
    EXPECT_EQ(reelpack_test::StreamMd5(out, "a:0"), reelpack_test::StreamMd5(wav, "a:0"));
    EXPECT_TRUE(w->FileSizeLabel->text().startsWith("out.avi "));
  }
}

TEST_F(Form, TheLaunchBoxOpensTheResultOnlyWhenTickedAndTheResultExists) {
  if (!testing_support::HaveJudges({"ffmpeg", "ffprobe"})) return;
  ShowSource();
  const struct {
    bool ticked;
    std::string target;
    bool opened;
  } cases[] = {
      {false, out, false},
      {true, out, true},
      {true, dir.File("no folder/out.avi"), false},  // the save cannot create it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + (c.ticked ? " ticked" : ""));
    scripted.calls.clear();
    std::filesystem::remove(out);
    WaitFilled();
    ClickRow(RowOf("src.avi"));
    // A click toggles, so the box starts each round unticked; the tick left by the second case
    // would otherwise be cleared in the third.
    w->LaunchCheckBox->setChecked(false);
    // Aims at the tick box near the left edge, since a click in the middle of a wide check box can
    // fall outside the part that reacts.
    if (c.ticked) QTest::mouseClick(w->LaunchCheckBox, Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_EQ(w->LaunchCheckBox->isChecked(), c.ticked);
    options.Add({true, kFfv1, 0});
    dialogs.Choose(c.target);
    Click(w->BitBtn1);
    EXPECT_EQ(scripted.Opened(),
              c.opened ? std::vector<std::string>{out} : std::vector<std::string>{});
  }
}

TEST_F(Form, WhileSavingTheProgressPanelShowsAndTheCancelButtonStopsTheSave) {
  if (!testing_support::HaveJudges({"ffmpeg", "ffprobe"})) return;
  // More and larger frames than the default, so that the save lasts long enough for the timer to
  // catch it under way.
  ShowSource(60, 320, 240);
  // The desktop's own event pump: the cancel button is pressed from the event loop, so the save
  // has to keep the window alive for it to arrive.
  desktop::TQtServices qt(w.get());
  ScopedServices live{qt};
  bool sawWorking = false;
  bool controlsDisabled = false;
  QTimer press;
  press.setInterval(5);
  QObject::connect(&press, &QTimer::timeout, [&] {
    // The timer already runs before the save starts; ticks that come before the progress panel is
    // shown are passed over.
    if (!w->ProgressPanel->isVisible()) return;
    sawWorking = !w->ButtonPanel->isVisible();
    controlsDisabled = !w->FileListBox->isEnabled() && !w->DirectoryListBox->isEnabled() &&
                       !w->DriveComboBox->isEnabled() && !w->FilterComboBox->isEnabled();
    // Waiting for some progress means that part of the video has been handled before the cancel,
    // which is why the frame count below has to be above 0 as well as under 60.
    if (w->Gauge1->value() > 0) {
      // Stopped before the click, so that a later tick cannot press the button again. The stopped
      // timer is also the sign, checked after the save, that the press took place.
      press.stop();
      Click(w->CancelBtn);
    }
  });
  press.start();
  options.Add({true, MakeFourCC('D', 'I', 'B', ' '), 0});
  dialogs.Choose(out);
  Click(w->BitBtn1);
  EXPECT_FALSE(press.isActive()) << "the cancel button was never pressed";
  EXPECT_TRUE(sawWorking);
  EXPECT_TRUE(controlsDisabled);
  EXPECT_FALSE(w->ProgressPanel->isVisible());
  EXPECT_TRUE(w->ButtonPanel->isVisible());
  EXPECT_TRUE(w->FileListBox->isEnabled());
  EXPECT_EQ(w->Gauge1->value(), 0);
  // The shorter file stays and is reported.
  ASSERT_TRUE(std::filesystem::exists(out));
  // The leading 0 keeps stoi from throwing when ffprobe prints nothing: empty text becomes "0" and
  // fails the next check, while "12" becomes "012" and is still read as 12.
  const int frames = std::stoi("0" + testing_support::Probe(out, "v:0", "nb_frames"));
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 60);
  EXPECT_EQ(w->FileSizeLabel->text().toStdString(), reelpack::SizeReport(src, out));
}

TEST_F(Form, ClosingDuringASaveStopsItAndClosesOnceItHasEnded) {
  if (!testing_support::HaveJudges({"ffmpeg", "ffprobe"})) return;
  ShowSource(60, 320, 240);
  // The hook runs when the save lets messages through, so close() arrives in the middle of it. A
  // window that stays visible is asked again at the next pass, so repeated requests have to be
  // harmless.
  scripted.onProcessMessages = [this] {
    if (w->Working() && w->isVisible()) w->close();
  };
  options.Add({true, MakeFourCC('D', 'I', 'B', ' '), 0});
  dialogs.Choose(out);
  Click(w->BitBtn1);
  EXPECT_FALSE(w->isVisible());
  // No hints setting was touched, so the default of on is what the close writes. The text <absent>
  // would come back if the key were not there.
  EXPECT_EQ(Profile(Ini()).ReadString("Reelpack", "ShowHints", "<absent>"), "1");
  const int frames = std::stoi("0" + testing_support::Probe(out, "v:0", "nb_frames"));
  // Only the upper limit is checked, as the close may come before any frame is written.
  EXPECT_LT(frames, 60);
}

TEST_F(Form, TheHintsSettingRoundTripsInItsSectionAndKeepsTheOthers) {
  // The window opened by SetUp has to go before the file is written, so that it cannot save its
  // own setting over it and the next one reads the new text.
  w.reset();
  // Both sections hold ShowHints, with opposite values, so a read or write in the wrong section
  // shows up at once.
  testing_support::WriteFile(Ini(),
                             "[Reelsmith]\nShowHints=1\nFrameRate=15\n[Reelpack]\nShowHints=0\n");
  Open();
  EXPECT_FALSE(w->Hints().Enabled());

  // The pop-up menu opens on the window and on the folder list, ticked as the hints are.
  QContextMenuEvent onWindow(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w.get(), &onWindow);
  ASSERT_TRUE(QTest::qWaitFor([this] { return w->PopupMenu1->isVisible(); }, 2000));
  EXPECT_FALSE(w->HintsMenu->isChecked());
  w->PopupMenu1->close();

  QContextMenuEvent onFolders(QContextMenuEvent::Mouse, QPoint(5, 5),
                              w->DirectoryListBox->mapToGlobal(QPoint(5, 5)));
  // In a scroll area the viewport is the widget under the mouse, so the request is sent there.
  QApplication::sendEvent(w->DirectoryListBox->viewport(), &onFolders);
  ASSERT_TRUE(QTest::qWaitFor([this] { return w->PopupMenu1->isVisible(); }, 2000));
  w->HintsMenu->trigger();
  w->PopupMenu1->close();
  EXPECT_TRUE(w->Hints().Enabled());

  // The setting reaches the file on closing, so the file is read only after this. The other
  // section has to come back unchanged, its own ShowHints included.
  w->close();
  const Profile file(Ini());
  EXPECT_EQ(file.ReadString("Reelpack", "ShowHints", "<absent>"), "1");
  EXPECT_EQ(file.ReadString("Reelsmith", "FrameRate", "<absent>"), "15");
  EXPECT_EQ(file.ReadString("Reelsmith", "ShowHints", "<absent>"), "1");

  // Off again and kept.
  Open();
  EXPECT_TRUE(w->Hints().Enabled());
  // popup() returns at once, where exec() would block until the menu closed, so the test can go on
  // and read the tick.
  w->PopupMenu1->popup(w->mapToGlobal(QPoint(5, 5)));
  EXPECT_TRUE(w->HintsMenu->isChecked());
  w->HintsMenu->trigger();
  w->PopupMenu1->close();
  EXPECT_FALSE(w->Hints().Enabled());
  w->close();
  EXPECT_EQ(Profile(Ini()).ReadString("Reelpack", "ShowHints", "<absent>"), "0");
  EXPECT_EQ(Profile(Ini()).ReadString("Reelsmith", "FrameRate", "<absent>"), "15");
}

TEST_F(Form, AboutReelpackShowsTheProgramsName) {
  w->AboutReelpack1->trigger();
  ASSERT_EQ(scripted.Messages().size(), 1u);
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test: the first line has to be exactly the program's name.
  EXPECT_EQ(scripted.Messages()[0].rfind("Reelpack\n", 0), 0u);
}

TEST_F(Form, TheOneFileStartShowsTheFolderAndSelectsTheFile) {
  testing_support::TempDir other;
  const std::string file = other.File("Clip.AVI");
  testing_support::WriteFile(file, std::string(2500, 'x'));
  // A second AVI in the folder, so that the right file has to be picked out and not just any row.
  testing_support::WriteFile(other.File("a.avi"), "x");
  w->ShowFile(file);
  WaitFilled();
  // Waited for separately, as the file may be selected only after the list has been filled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->SelectedFile() == file; }, 5000));
  EXPECT_EQ(w->DirectoryListBox->Directory().toStdString(), other.Path());
  EXPECT_TRUE(ButtonsEnabled());
  // 2500 bytes are cut to whole kilobytes, not rounded up to 3KB.
  EXPECT_EQ(w->FileSizeLabel->text(), "2KB");
}

}  // namespace

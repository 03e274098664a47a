// The Save Images window on a real main window: its settings section, Save and Cancel with the
// mouse and Return, and its life as the program's one window of its kind.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "platform/profile/profile.h"
#include "save_all_fixture.h"
#include "tools/save_all_wnd.h"

namespace {

using namespace save_all_testing;
using tools::TSaveAllTool;
using tools::TSaveAllWnd;

// Adds the tool that owns the Save Images window to the shared main window, with helpers for its
// settings section and for clicks.
class SaveAllWindow : public SaveAllFixture {
 protected:
  // The tool was built on the main window's services and its window is a child of the main window,
  // so it is let go before the base fixture takes those down.
  void TearDown() override {
    tool.reset();
    SaveAllFixture::TearDown();
  }
  // The tool is made once and reused, so a second call tests reopening. The result is null when
  // the tool refuses to open; otherwise the wait makes sure the window is on screen before a test
  // clicks in it.
  TSaveAllWnd* OpenWindow() {
    if (!tool) tool = std::make_unique<TSaveAllTool>(Host());
    tool->Open();
    TSaveAllWnd* w = tool->Window();
    if (w) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    return w;
  }
  void WriteSection(const std::string& lines) { WriteFile(SettingsFile(), "[SaveAll]\n" + lines); }
  std::string Read(const std::string& key) const {
    return platform::Profile(SettingsFile()).ReadString("SaveAll", key, "<none>");
  }
  // Where a user clicks a check box or radio button: on its box, at the left.
  static void Tick(QWidget* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  }
  // Gone once the event loop has run the window's deletion.
  static void LetGo() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::unique_ptr<TSaveAllTool> tool;
};

TEST_F(SaveAllWindow, OpensOnlyWithImagesAndOnlyOnce) {
  // The frame list is still empty here, so there is nothing to save and no window appears.
  EXPECT_EQ(OpenWindow(), nullptr);
  Add({Raw("a.bmp", "a")});
  TSaveAllWnd* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Save Images");
  EXPECT_EQ(w->parentWidget(), window.get());
  EXPECT_FALSE(w->isModal());
  // Opening again must bring back the minimized window, not make a second one beside it.
  w->showMinimized();
  tool->Open();
  EXPECT_EQ(tool->Window(), w);
  EXPECT_FALSE(w->isMinimized());
}

TEST_F(SaveAllWindow, ControlsAndTheirTexts) {
  Add({Raw("a.bmp", "a")});
  TSaveAllWnd* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->SaveAllCopyAll->text(), "Copy All Files");
  EXPECT_EQ(w->SaveAllUseJpegs->text(), "Save all as JPEG files (*.JPG)");
  EXPECT_EQ(w->SaveAllUseBitmaps->text(), "Save all as bitmap files (*.BMP)");
  EXPECT_EQ(w->SaveAllUseNumbers->text(), "Save all as &Numbers");
  EXPECT_EQ(w->SaveAllUpdateLinks->text(), "&Replace File names in the file frame list.");
  EXPECT_EQ(w->Label1->text(), " Folder (to place Image files in) ");
  EXPECT_EQ(w->SaveAllBtn->text(), "Save ");
  EXPECT_EQ(w->SaveAllPanel->BorderWidth(), 8);
  // Top to bottom: the methods, the switches, the folder, the buttons.
  const auto top = [&](QWidget* c) { return c->mapTo(w, QPoint(0, 0)).y(); };
  const std::vector<QWidget*> order = {
      w->SaveAllCopyAll,    w->SaveAllUseJpegs,    w->SaveAllUseBitmaps,
      w->SaveAllUseNumbers, w->SaveAllUpdateLinks, w->Label1,
      w->SaveAllDrive,      w->SaveAllDirBox,      w->SaveAllBtn};
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_GT(top(order[i]), top(order[i - 1])) << order[i]->objectName().toStdString();
  EXPECT_EQ(top(w->SaveAllCancel), top(w->SaveAllBtn));
  EXPECT_GT(w->SaveAllDirBox->height(), w->SaveAllDrive->height() * 3);  // it takes the middle
  w->grab().save(QString::fromStdString(testing_support::ScreenshotPath("save_all_wnd.png")));
}

struct StoredCase {
  std::string section;
  bool jpegs, bitmaps, copy, numbers, links;
};

TEST_F(SaveAllWindow, ReadsItsSection) {
  Add({Raw("a.bmp", "a")});
  // The stored numbers are 1 for copying, 2 for bitmaps and 3 for JPEG. An unknown number such as
  // 7 and a missing key both fall back to copying, and missing switches count as off.
  const std::vector<StoredCase> cases = {
      {"Meathod=3\nNumbers=1\n", true, false, false, true, false},
      {"Meathod=2\nUpdateLinks=1\n", false, true, false, false, true},
      {"Meathod=1\n", false, false, true, false, false},
      {"Meathod=7\nNumbers=0\nUpdateLinks=0\n", false, false, true, false, false},
      {"", false, false, true, false, false},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.section);
    WriteSection(c.section);
    TSaveAllWnd* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SaveAllUseJpegs->isChecked(), c.jpegs);
    EXPECT_EQ(w->SaveAllUseBitmaps->isChecked(), c.bitmaps);
    EXPECT_EQ(w->SaveAllCopyAll->isChecked(), c.copy);
    EXPECT_EQ(w->SaveAllUseNumbers->isChecked(), c.numbers);
    EXPECT_EQ(w->SaveAllUpdateLinks->isChecked(), c.links);
    // The section is read when a window is made, so the old one must go before the next case;
    // otherwise Open would bring it back with the earlier settings.
    tool->Destroy();
  }
}

TEST_F(SaveAllWindow, PlacesItselfByItsSectionWithinTheScreen) {
  Add({Raw("a.bmp", "a")});
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  struct Place {
    std::string section;
    QRect expected;
  };
  // A stored position off the screen and a missing one are treated differently: -5 or one past the
  // screen's edge becomes 0, while an absent key gives the design position. Missing sizes take the
  // design size.
  const std::vector<Place> places = {
      {"Left=40\nTop=30\nWidth=350\nHeight=460\n", {40, 30, 350, 460}},
      {"Left=-5\nTop=" + std::to_string(screen.height() + 1) + "\n",
       {0, 0, TSaveAllWnd::kDesignWidth, TSaveAllWnd::kDesignHeight}},
      {"Left=" + std::to_string(screen.width() + 1) + "\nTop=-1\n",
       {0, 0, TSaveAllWnd::kDesignWidth, TSaveAllWnd::kDesignHeight}},
      {"",
       {TSaveAllWnd::kDesignLeft, TSaveAllWnd::kDesignTop, TSaveAllWnd::kDesignWidth,
        TSaveAllWnd::kDesignHeight}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.section);
    WriteSection(p.section);
    TSaveAllWnd* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QRect(w->x(), w->y(), w->width(), w->height()), p.expected);
    tool->Destroy();
  }
}

TEST_F(SaveAllWindow, CancelWritesTheChoicesAndTheFolder) {
  Add({Raw("a.bmp", "a")});
  // The section starts with values that cannot be used, so the keys read back later must come from
  // the window and not from this text.
  WriteSection("Meathod=7\nDir=" + dir.File("no such folder") + "\nDrive=\n");
  TSaveAllWnd* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  // A stored folder that does not exist is not taken over; the box shows some other folder, which
  // depends on the machine and so is not named here.
  const QString before = w->SaveAllDirBox->Directory();
  EXPECT_NE(before, QString::fromStdString(dir.File("no such folder")));
  Tick(w->SaveAllUseJpegs);
  Tick(w->SaveAllUseNumbers);
  // Out("") ends in a slash, but the box gives the folder without it, which is why the value
  // expected in the settings is "out".
  w->SaveAllDirBox->SetDirectory(QString::fromStdString(Out("")));
  w->move(50, 60);
  QTest::mouseClick(w->SaveAllCancel, Qt::LeftButton);
  EXPECT_EQ(tool->Window(), nullptr);
  // The tool forgets the window at once, but the object waits for its deferred deletion. Running
  // that now gets the old window out of the way before the next one opens.
  LetGo();
  EXPECT_EQ(Read("Meathod"), "3");
  EXPECT_EQ(Read("Numbers"), "1");
  // A switch that was not touched is written too, as 0.
  EXPECT_EQ(Read("UpdateLinks"), "0");
  EXPECT_EQ(Read("Dir"), dir.File("out"));
  EXPECT_EQ(Read("Left"), "50");
  EXPECT_EQ(Read("Top"), "60");
  // The rest of the drive's path depends on the machine, so just the leading slash is checked.
  EXPECT_EQ(Read("Drive").substr(0, 1), "/");

  // Read back by the next window.
  w = OpenWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->SaveAllUseJpegs->isChecked());
  EXPECT_TRUE(w->SaveAllUseNumbers->isChecked());
  EXPECT_EQ(w->SaveAllDirBox->Directory(), QString::fromStdString(dir.File("out")));
  EXPECT_EQ(w->pos(), QPoint(50, 60));
  // Esc is the Cancel button.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_EQ(tool->Window(), nullptr);
}

TEST_F(SaveAllWindow, SaveRunsTheChosenJobIntoTheFolderAndCloses) {
  const std::string a = Bmp("a.bmp");
  const std::string t = Targa("t.tga");
  Add({a, t});
  TSaveAllWnd* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  Tick(w->SaveAllUseBitmaps);
  Tick(w->SaveAllUpdateLinks);
  // Set straight on the box, not by clicks through the folder tree, because the test directory's
  // path differs between runs.
  w->SaveAllDirBox->SetDirectory(QString::fromStdString(Out("")));
  QTest::mouseClick(w->SaveAllBtn, Qt::LeftButton);
  EXPECT_EQ(tool->Window(), nullptr);
  LetGo();
  // The bitmap is copied and keeps its bytes, while the Targa is converted and must decode to the
  // exact pattern. Together they show that the ticked method reached the job.
  EXPECT_EQ(ReadFile(Out("a.BMP")), ReadFile(a));
  EXPECT_EQ(DecodedPixels(Out("t.BMP")), PatternPixels());
  EXPECT_EQ(Entries(), (std::vector<std::string>{Out("a.BMP"), Out("t.BMP")}));
  // Save stores the choices as Cancel does: 2 is the bitmap method.
  EXPECT_EQ(Read("Meathod"), "2");
  EXPECT_EQ(Read("UpdateLinks"), "1");
  EXPECT_FALSE(window->Busy());
}

// Save is the default button: Return and the keypad's Enter press it from every control that
// takes the focus, as in a dialog; on the Cancel button they press Cancel.
TEST_F(SaveAllWindow, ReturnPressesSaveFromEveryControl) {
  Add({Raw("a.bmp", "a")});
  TSaveAllWnd* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  std::vector<QString> controls;
  for (QWidget* c : w->findChildren<QWidget*>())
    if (c->isVisible() && c->focusPolicy() != Qt::NoFocus) controls.push_back(c->objectName());
  tool->Destroy();
  // The three methods, the two switches, the drive, the folders and the two buttons.
  ASSERT_EQ(controls.size(), 9u);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& key : keys) {
    for (const QString& name : controls) {
      SCOPED_TRACE(name.toStdString() + (key.key == Qt::Key_Return ? " Return" : " Enter"));
      ASSERT_FALSE(name.isEmpty());
      std::filesystem::remove(Out("a.bmp"));
      w = OpenWindow();
      ASSERT_NE(w, nullptr);
      w->SaveAllDirBox->SetDirectory(QString::fromStdString(Out("")));
      QWidget* control = w->findChild<QWidget*>(name);
      ASSERT_NE(control, nullptr);
      control->setFocus();
      QTest::keyClick(control, key.key, key.modifiers);
      EXPECT_EQ(tool->Window(), nullptr);
      LetGo();
      EXPECT_EQ(std::filesystem::exists(Out("a.bmp")), name != "SaveAllCancel");
      if (tool->Window()) tool->Destroy();
    }
  }
}

TEST_F(SaveAllWindow, TheProgramsEndDestroysItWithoutWritingSettings) {
  Add({Raw("a.bmp", "a")});
  TSaveAllWnd* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  // A changed choice makes a wrong write visible: Meathod would then read "3".
  Tick(w->SaveAllUseJpegs);
  // A QPointer turns null when its object is deleted. There is no LetGo here, so Destroy must
  // delete the window directly and not leave it to the event loop.
  QPointer<TSaveAllWnd> watch(w);
  tool->Destroy();
  EXPECT_TRUE(watch.isNull());
  // No section was written before the window opened, so the missing key shows that Destroy, unlike
  // Cancel, stores nothing.
  EXPECT_EQ(Read("Meathod"), "<none>");
}

}  // namespace

// The Add Images window beside a real main window: adding in list order, stepping, Autoview
// into the main preview, its settings section, the minimised start, the hand-written mask and
// the draggable edge between its two parts, all through real clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "support/bmp_fixtures.h"
#include "support/test_support.h"
#include "tools/add_wnd.h"
#include "ui/window_fixture.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using testing_support::TempDir;
using tools::TAddWnd;

// A tiny bitmap the preview can load.
std::string TinyBmp() {
  fixtures::BmpSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.pixels.assign(16, 0x80);
  const std::vector<uint8_t> bytes = fixtures::MakeBmp(spec);
  return std::string(bytes.begin(), bytes.end());
}

// Each test gets a main window, a folder holding four pictures and a tool whose window is not open
// yet. Settings go through the file: values set before Open are what the window starts with, and
// the window's own values are read back after Close.
class AddWndTest : public window_testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) Picture(name);
    tool = std::make_unique<tools::TAddImagesTool>(window->ToolServices());
  }
  void TearDown() override {
    // The tool goes while the main window whose services it was given is still there; events left
    // over are handled after that.
    tool.reset();
    QApplication::processEvents();
  }

  void Picture(const std::string& name) { testing_support::WriteFile(pics.File(name), TinyBmp()); }
  platform::Profile Ini() const { return platform::Profile(SettingsFile()); }
  void Set(const char* key, const std::string& value) {
    ASSERT_TRUE(Ini().WriteString(TAddWnd::kSection, key, value));
  }
  std::string Get(const char* key) const {
    // The marker makes a missing key visible, where an empty default would look like a key written
    // empty.
    return Ini().ReadString(TAddWnd::kSection, key, "<absent>");
  }

  // Opens the window on the pictures' folder (unless the settings name another) and waits
  // for its file list.
  TAddWnd* OpenOnPictures() {
    if (Get("Directory") == "<absent>") Set("Directory", pics.Path());
    tool->Open();
    TAddWnd* w = tool->Window();
    if (!w) return nullptr;
    // A minimised window is not exposed, so waiting for it would run into the timeout and fail.
    if (!w->isMinimized()) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    WaitFilled(w);
    return w;
  }
  static void WaitFilled(TAddWnd* w) {
    // If the filling is over, the signal has already passed, and waiting for it would take the
    // full 5 seconds and then fail.
    if (!w->FileListBox->Filling()) return;
    QSignalSpy filled(w->FileListBox, &controls::TMRFileListBox::Filled);
    EXPECT_TRUE(filled.wait(5000));
  }

  static QPoint Row(TAddWnd* w, int row) {
    controls::TMRFileListBox* list = w->FileListBox;
    // visualRect counts from the viewport, so the point suits clicks sent to viewport(), and the
    // row has to be scrolled into view.
    return list->visualRect(list->model()->index(row, 0)).center();
  }
  static void ClickRow(TAddWnd* w, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(w->FileListBox->viewport(), Qt::LeftButton, mods, Row(w, row));
  }
  static void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  static std::vector<int> SelectedRows(TAddWnd* w) {
    std::vector<int> rows;
    for (int i = 0; i < w->FileListBox->Count(); ++i)
      if (w->FileListBox->Selected(i)) rows.push_back(i);
    return rows;
  }

  std::string Pic(const char* name) const { return pics.File(name); }

  TempDir pics;
  std::unique_ptr<tools::TAddImagesTool> tool;
};

// ---- adding ----

TEST_F(AddWndTest, AddsTheCurrentFileOnlyWhenItIsSelected) {
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), "Add Images ...");
  ASSERT_EQ(w->FileListBox->Count(), 4);

  ClickRow(w, 1);
  Click(w->ABitbtn1);
  EXPECT_EQ(window->FrameList().Entries(), std::vector<std::string>{Pic("b.bmp")});
  EXPECT_EQ(window->FrameList().Counts().Count(), 1);
  EXPECT_TRUE(window->LBEdit1->Selected(0));

  // One file selected, but another one current: nothing.
  ClickRow(w, 2);
  ClickRow(w, 0, Qt::ControlModifier);  // selects a, now current
  ClickRow(w, 0, Qt::ControlModifier);  // and off again; a stays current
  ASSERT_EQ(SelectedRows(w), std::vector<int>{2});
  ASSERT_EQ(w->FileListBox->ItemIndex(), 0);
  Click(w->ABitbtn1);
  EXPECT_EQ(window->FrameList().Count(), 1);

  // Nothing selected: nothing.
  ClickRow(w, 2, Qt::ControlModifier);
  ASSERT_EQ(w->FileListBox->SelCount(), 0);
  Click(w->ABitbtn1);
  EXPECT_EQ(window->FrameList().Count(), 1);
  // The window stays open.
  EXPECT_EQ(tool->Window(), w);
  EXPECT_TRUE(w->isVisible());
}

TEST_F(AddWndTest, SeveralFilesGoInListOrderEachSelected) {
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  window->AppendFrame("/elsewhere/first.bmp");
  // The clicks go d, a, c, yet the entries must come out as a, c, d.
  ClickRow(w, 3);
  ClickRow(w, 0, Qt::ControlModifier);
  ClickRow(w, 2, Qt::ControlModifier);
  Click(w->ABitbtn1);
  EXPECT_EQ(
      window->FrameList().Entries(),
      (std::vector<std::string>{"/elsewhere/first.bmp", Pic("a.bmp"), Pic("c.bmp"), Pic("d.bmp")}));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(window->LBEdit1->Selected(i)) << i;

  // Select All, then Add: every file.
  Click(w->SelAllBtn);
  EXPECT_EQ(w->FileListBox->SelCount(), 4);
  Click(w->ABitbtn1);
  // The 4 entries from before and all 4 files make 8: a, c and d are now in the list twice, so
  // duplicates are not dropped.
  EXPECT_EQ(window->FrameList().Count(), 8);
  EXPECT_EQ(window->FrameList().Entries().back(), Pic("d.bmp"));
}

// Adding one file or several leaves the main window's current entry and what its preview shows:
// with no current entry, with one, and with a file of this window previewed.
TEST_F(AddWndTest, AddingLeavesTheMainPreviewAndCurrentEntry) {
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  window->AppendFrame(Pic("d.bmp"));

  struct Case {
    const char* what;
    int current;       // the main window's current entry before adding
    bool previewFile;  // a file of this window shows in the preview
    bool several;
  } cases[] = {
      {"no current entry, one file", -1, false, false},
      {"no current entry, several files", -1, false, true},
      {"a current entry, one file", 0, false, false},
      {"a current entry, several files", 0, false, true},
      {"a previewed file, one file", -1, true, false},
      {"a previewed file, several files", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->LBEdit1->SetItemIndex(c.current);
    ClickRow(w, 2);
    if (c.several) ClickRow(w, 0, Qt::ControlModifier);
    // The preview as a user left it: the file last clicked, or what the list last showed.
    if (!c.previewFile) window->DPanel->ShowPreview();
    const std::string shown = window->DPanel->PreviewFileName();
    const std::string caption = window->DPanel->NumberLabel()->Caption();
    const int before = window->FrameList().Count();
    Click(w->ABitbtn1);
    ASSERT_EQ(window->FrameList().Count(), before + (c.several ? 2 : 1));
    EXPECT_TRUE(window->LBEdit1->Selected(window->FrameList().Count() - 1));
    EXPECT_EQ(window->LBEdit1->ItemIndex(), c.current);
    EXPECT_EQ(window->DPanel->PreviewFileName(), shown);
    EXPECT_EQ(window->DPanel->NumberLabel()->Caption(), caption);
  }
}

TEST_F(AddWndTest, AddsNamesWithSpacesAndOddBytes) {
  Picture("with space.bmp");
  // The byte 0xff does not occur in valid UTF-8, so a conversion that replaced it would give a
  // name that exists() cannot find below.
  Picture("bad\xff.bmp");
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  Click(w->SelAllBtn);
  Click(w->ABitbtn1);
  ASSERT_EQ(window->FrameList().Count(), 6);
  for (const std::string& name : window->FrameList().Entries())
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

// ---- stepping ----

TEST_F(AddWndTest, StepsWrapBothWays) {
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  QAbstractButton* down = w->SpinButton1->DownButton();
  QAbstractButton* up = w->SpinButton1->UpButton();

  // Down with nothing selected selects the first file.
  ASSERT_EQ(w->FileListBox->SelCount(), 0);
  Click(down);
  EXPECT_EQ(SelectedRows(w), std::vector<int>{0});
  EXPECT_EQ(w->FileListBox->ItemIndex(), 0);
  Click(down);
  EXPECT_EQ(SelectedRows(w), std::vector<int>{1});
  ClickRow(w, 3);
  Click(down);  // the last wraps to the first
  EXPECT_EQ(SelectedRows(w), std::vector<int>{0});
  EXPECT_EQ(w->FileListBox->ItemIndex(), 0);
  Click(up);  // the first wraps to the last
  EXPECT_EQ(SelectedRows(w), std::vector<int>{3});
  EXPECT_EQ(w->FileListBox->ItemIndex(), 3);
  Click(up);
  EXPECT_EQ(SelectedRows(w), std::vector<int>{2});

  // Only the current item's selection goes; others stay.
  ClickRow(w, 0, Qt::ControlModifier);
  // Rows 0 and 2 are selected and 0 is current. The step takes 0 off and selects 1, while 2 stays,
  // which gives {1, 2}.
  Click(down);
  EXPECT_EQ(SelectedRows(w), (std::vector<int>{1, 2}));
  EXPECT_EQ(w->FileListBox->ItemIndex(), 1);
  // The stepped-to file is previewed too.
  EXPECT_EQ(window->DPanel->PreviewFileName(), Pic("b.bmp"));
}

TEST_F(AddWndTest, StepsWithOneOrNoFile) {
  // The mask lets one file through, so a step wraps from row 0 back to itself. The file is then
  // current but must not be left selected.
  Set("Mask", "a.bmp");
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  ASSERT_EQ(w->FileListBox->Count(), 1);
  Click(w->SpinButton1->DownButton());
  EXPECT_EQ(w->FileListBox->SelCount(), 0);
  Click(w->SpinButton1->UpButton());
  EXPECT_EQ(w->FileListBox->ItemIndex(), 0);
  EXPECT_EQ(w->FileListBox->SelCount(), 0);

  // The new mask matches no picture and refills the list, so the clicks have to wait until that is
  // done.
  w->FileListBox->SetMask("*.none");
  WaitFilled(w);
  Click(w->SpinButton1->UpButton());
  Click(w->SpinButton1->DownButton());
  Click(w->ABitbtn1);
  EXPECT_EQ(w->FileListBox->ItemIndex(), -1);
  EXPECT_EQ(window->FrameList().Count(), 0);
}

// ---- Autoview ----

TEST_F(AddWndTest, AutoviewShowsTheClickedFileInTheMainPreview) {
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->Preview->isChecked());
  EXPECT_EQ(w->Preview->text(), "Autoview");
  ClickRow(w, 2);
  EXPECT_EQ(window->DPanel->PreviewFileName(), Pic("c.bmp"));
  w->FileListBox->setFocus();
  // Moving the current row by key previews just like a click: from row 2 up to row 1, b.bmp.
  QTest::keyClick(w->FileListBox, Qt::Key_Up);
  EXPECT_EQ(window->DPanel->PreviewFileName(), Pic("b.bmp"));

  // The click aims near the left end, at the box, since the middle of a wide check box can lie
  // beyond its label, where a click does not count.
  QTest::mouseClick(w->Preview, Qt::LeftButton, {}, QPoint(6, w->Preview->height() / 2));
  ASSERT_FALSE(w->Preview->isChecked());
  ClickRow(w, 3);
  EXPECT_EQ(window->DPanel->PreviewFileName(), Pic("b.bmp"));
  // Nothing reaches the main window's list by previewing.
  EXPECT_EQ(window->FrameList().Count(), 0);

  // While the main window is busy its preview stays as it is.
  QTest::mouseClick(w->Preview, Qt::LeftButton, {}, QPoint(6, w->Preview->height() / 2));
  ASSERT_TRUE(w->Preview->isChecked());
  window->ToolServices().SetBusy(true);
  ClickRow(w, 0);
  EXPECT_EQ(window->DPanel->PreviewFileName(), Pic("b.bmp"));
  window->ToolServices().SetBusy(false);
  // d.bmp has not been previewed so far, so this check holds only if clicks reach the preview
  // again once busy is off.
  ClickRow(w, 3);
  EXPECT_EQ(window->DPanel->PreviewFileName(), Pic("d.bmp"));
}

// ---- settings ----

TEST_F(AddWndTest, DefaultsWithoutSettings) {
  tool->Open();
  TAddWnd* w = tool->Window();
  ASSERT_TRUE(w);
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  EXPECT_EQ(w->height(), screenHeight - 80);
  EXPECT_EQ(w->width(), 255);
  EXPECT_EQ(w->DirPanel->height(), (screenHeight - 80) / 3);
  EXPECT_EQ(w->MRPanel1->y(), w->DirPanel->height());
  EXPECT_TRUE(w->Preview->isChecked());
  EXPECT_FALSE(w->isMinimized());
  EXPECT_EQ(w->FilterCombobox->currentIndex(), 0);
  EXPECT_EQ(w->FileListBox->Mask(), "*.BMP;*.JPG;*.JPEG;*.JPE;*.TGA;*.PNG");
  // The process's own folder, as nothing else was chosen.
  EXPECT_EQ(w->DirectoryListbox->Directory(), QDir::currentPath());
  ASSERT_EQ(w->FilterCombobox->count(), 6);
  EXPECT_EQ(w->FilterCombobox->itemText(0), "All Viewable Formats (*.BMP, *.JPG, *.TGA)");
  EXPECT_EQ(w->FilterCombobox->itemText(3), "Targa Files (*.TGA)");
  EXPECT_EQ(w->FilterCombobox->itemText(4), "All files (*.*)");
  EXPECT_EQ(w->FilterCombobox->itemText(5), "PNG files (*.PNG)");
  EXPECT_EQ(w->SelAllBtn->text(), "Select All");
  EXPECT_EQ(w->ABitbtn1->text(), "Add");
}

TEST_F(AddWndTest, SettingsRoundTrip) {
  // WriteFile does not create folders, so sub has to exist before the picture is written into it.
  QDir().mkpath(QString::fromStdString(pics.File("sub")));
  Picture("sub/x.jpg");
  Set("Left", "30");
  Set("Top", "40");
  Set("Width", "300");
  Set("Height", "420");
  Set("DirPHeight", "150");
  Set("Preview", "0");
  Set("Drive", "/");
  Set("Directory", pics.File("sub"));
  Set("Mask", "*.JPG");
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->pos(), QPoint(30, 40));
  EXPECT_EQ(w->size(), QSize(300, 420));
  EXPECT_EQ(w->DirPanel->height(), 150);
  EXPECT_EQ(w->MRPanel1->geometry(), QRect(0, 150, 300, 270));
  EXPECT_FALSE(w->Preview->isChecked());
  EXPECT_EQ(w->DriveCombobox->Drive(), "/");
  EXPECT_EQ(w->DirectoryListbox->Directory(), QString::fromStdString(pics.File("sub")));
  EXPECT_EQ(w->FilterCombobox->currentIndex(), 2);
  // x.jpg passes the mask *.JPG, so matching ignores case.
  ASSERT_EQ(w->FileListBox->Count(), 1);
  EXPECT_EQ(w->FileListBox->FileName(0), "x.jpg");

  // Changes by the user go back at closing.
  w->move(60, 70);
  w->resize(280, 400);
  QTest::mouseClick(w->Preview, Qt::LeftButton, {}, QPoint(6, w->Preview->height() / 2));
  w->FilterCombobox->setFocus();
  QTest::keyClick(w->FilterCombobox, Qt::Key_Down);  // "Targa Files (*.TGA)"
  w->DirectoryListbox->SetDirectory(QString::fromStdString(pics.Path()));
  tool->Close();
  EXPECT_EQ(tool->Window(), nullptr);
  EXPECT_EQ(Get("Left"), "60");
  EXPECT_EQ(Get("Top"), "70");
  EXPECT_EQ(Get("Width"), "280");
  EXPECT_EQ(Get("Height"), "400");
  EXPECT_EQ(Get("Minimized"), "0");
  EXPECT_EQ(Get("DirPHeight"), "150");
  EXPECT_EQ(Get("Preview"), "1");
  EXPECT_EQ(Get("Drive"), "/");
  EXPECT_EQ(Get("Directory"), pics.Path());
  EXPECT_EQ(Get("Mask"), "*.TGA");
}

TEST_F(AddWndTest, FolderThatIsGoneAndEmptyDriveChangeNothing) {
  // The window starts in the current folder. Here that is inside the home folder, so that its
  // drive is the home entry, not the first one ("/"), wherever the tests run.
  struct Restore {
    QByteArray home = qgetenv("HOME");
    QString folder = QDir::currentPath();
    ~Restore() {
      qputenv("HOME", home);
      QDir::setCurrent(folder);
    }
  } restore;
  const std::string start = pics.File("start");
  std::filesystem::create_directory(start);
  qputenv("HOME", QByteArray::fromStdString(pics.Path()));
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(start)));
  Set("Drive", "");
  Set("Directory", pics.File("gone"));
  tool->Open();
  TAddWnd* w = tool->Window();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->DirectoryListbox->Directory(), QString::fromStdString(start));
  EXPECT_EQ(w->DriveCombobox->Drive(), QString::fromStdString(pics.Path()));
}

TEST_F(AddWndTest, HandWrittenMaskFiltersWhileTheListShowsTheFirstFilter) {
  Picture("b.jpg");
  Set("Mask", "b*");
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->FilterCombobox->currentIndex(), 0);
  EXPECT_EQ(w->FileListBox->Mask(), "b*");
  ASSERT_EQ(w->FileListBox->Count(), 2);
  EXPECT_EQ(w->FileListBox->FileName(0), "b.bmp");
  EXPECT_EQ(w->FileListBox->FileName(1), "b.jpg");
  // Each known mask picks its filter.
  struct Known {
    const char* mask;
    int index;
    const char* listed;
  };
  const Known known[] = {{"*.BMP", 1, "*.BMP"},
                         {"*.JPG", 2, "*.JPG;*.JPEG;*.JPE"},  // as older settings files keep it
                         {"*.JPG;*.JPEG;*.JPE", 2, "*.JPG;*.JPEG;*.JPE"},
                         {"*.TGA", 3, "*.TGA"},
                         {"*.*", 4, "*.*"},
                         {"*.PNG", 5, "*.PNG"}};
  for (const auto& [mask, index, listed] : known) {
    tool->Close();
    Set("Mask", mask);
    TAddWnd* again = OpenOnPictures();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->FilterCombobox->currentIndex(), index) << mask;
    EXPECT_EQ(again->FileListBox->Mask(), listed);
  }
}

// JPEG files by their other names are listed wherever .jpg files are, in any case; the
// descriptions stay as they were.
TEST_F(AddWndTest, TheJpegFiltersListEveryNameOfJpegFiles) {
  for (const char* name : {"e.jpeg", "f.JPE", "g.jpg", "h.png", "i.tga", "j.jpeg.txt"})
    Picture(name);
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  auto listed = [&] {
    WaitFilled(w);
    std::vector<std::string> names;
    for (int i = 0; i < w->FileListBox->Count(); ++i)
      names.push_back(w->FileListBox->FileName(i).toStdString());
    return names;
  };
  EXPECT_EQ(listed(), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.jpeg",
                                                "f.JPE", "g.jpg", "h.png", "i.tga"}));
  EXPECT_EQ(w->FilterCombobox->itemText(2), "JPEG files (*.JPG)");
  w->FilterCombobox->setFocus();
  QTest::keyClick(w->FilterCombobox, Qt::Key_Down);
  QTest::keyClick(w->FilterCombobox, Qt::Key_Down);  // "JPEG files (*.JPG)"
  ASSERT_EQ(w->FilterCombobox->currentIndex(), 2);
  EXPECT_EQ(listed(), (std::vector<std::string>{"e.jpeg", "f.JPE", "g.jpg"}));
  Click(w->SelAllBtn);
  Click(w->ABitbtn1);
  EXPECT_EQ(window->FrameList().Entries(),
            (std::vector<std::string>{Pic("e.jpeg"), Pic("f.JPE"), Pic("g.jpg")}));
  tool->Close();
  EXPECT_EQ(Get("Mask"), "*.JPG;*.JPEG;*.JPE");
}

// PNG files in either case: listed by the first filter beside the other pictures, and alone by
// their own.
TEST_F(AddWndTest, PngFilesAreViewableAndHaveAFilterOfTheirOwn) {
  Picture("e.png");
  Picture("F.PNG");
  Picture("notes.txt");
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  ASSERT_EQ(w->FileListBox->Count(), 6);  // a.bmp .. d.bmp, e.png, F.PNG
  w->FilterCombobox->setCurrentIndex(5);
  WaitFilled(w);
  EXPECT_EQ(w->FileListBox->Mask(), "*.PNG");
  ASSERT_EQ(w->FileListBox->Count(), 2);
  EXPECT_EQ(w->FileListBox->FileName(0), "e.png");
  EXPECT_EQ(w->FileListBox->FileName(1), "F.PNG");
}

TEST_F(AddWndTest, MinimisedStartAndTheCommandRestores) {
  Set("Minimized", "1");
  tool->Open();
  TAddWnd* w = tool->Window();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isMinimized());
  tool->Open();
  EXPECT_EQ(tool->Window(), w);  // still the one window
  EXPECT_FALSE(w->isMinimized());
  EXPECT_TRUE(w->isVisible());

  // Written as true exactly when minimised at closing.
  w->showMinimized();
  tool->Close();
  EXPECT_EQ(Get("Minimized"), "1");
  tool->Open();
  ASSERT_TRUE(tool->Window());
  EXPECT_TRUE(tool->Window()->isMinimized());
  // Open restores the minimised window, so the Close after it writes 0.
  tool->Open();
  tool->Close();
  EXPECT_EQ(Get("Minimized"), "0");
}

// ---- the edge between the two parts ----

TEST_F(AddWndTest, DraggingTheLowerEdgeOfTheFolderPartSizesIt) {
  Set("Height", "480");
  Set("DirPHeight", "160");
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  controls::TMRPanel* panel = w->DirPanel;
  const int x = panel->width() / 2;
  // fromY counts from the panel's top, which stays put while the height changes. Both moves are
  // measured from the start: for dy = 50 they are 25 and 50, and the panel must grow by 50, not by
  // 75.
  auto drag = [&](int fromY, int dy) {
    const QPoint start(x, fromY);
    QTest::mousePress(panel, Qt::LeftButton, {}, start);
    QTest::mouseMove(panel, start + QPoint(0, dy / 2));
    QTest::mouseMove(panel, start + QPoint(0, dy));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, start + QPoint(0, dy));
    QApplication::processEvents();
  };
  // Only the distance counts, not the grab point: 160 + 50 = 210, though the press is 2 pixels
  // above the edge.
  drag(panel->height() - 2, 50);
  EXPECT_EQ(panel->height(), 210);
  EXPECT_EQ(w->MRPanel1->y(), 210);
  EXPECT_EQ(w->MRPanel1->height(), 480 - 210);
  drag(panel->height() - 4, -80);
  EXPECT_EQ(panel->height(), 130);
  EXPECT_EQ(w->MRPanel1->y(), 130);
  // Above the edge the panel does not size.
  drag(panel->height() - 6, 40);
  EXPECT_EQ(panel->height(), 130);
  // With a height of 130, y 129 is on the edge and y 125 is not. As the drag from 4 pixels above
  // the edge worked, the sizing band is the lowest four rows, here 126 to 129.
  EXPECT_EQ(w->DirPanelNCHitTest(panel, QPoint(x, 129), controls::HTCLIENT), controls::HTBOTTOM);
  EXPECT_EQ(w->DirPanelNCHitTest(panel, QPoint(x, 125), controls::HTCLIENT), controls::HTCLIENT);

  tool->Close();
  EXPECT_EQ(Get("DirPHeight"), "130");
}

// ---- closing ----

TEST_F(AddWndTest, ClosingByTheUserOrWithTheMainWindowWritesTheSection) {
  TAddWnd* w = OpenOnPictures();
  ASSERT_TRUE(w);
  // QPointer turns null when the window is destroyed, which shows that it was deleted and not just
  // hidden.
  QPointer<TAddWnd> watch(w);
  w->close();  // the title bar's close
  EXPECT_EQ(tool->Window(), nullptr);
  EXPECT_EQ(Get("Directory"), pics.Path());
  QApplication::processEvents();
  // processEvents does not carry out deferred deletes, so they are sent explicitly before the
  // pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());

  // The main window's close runs the tool's Close first.
  Set("Directory", "/");
  // The section now says "/", so the final check can pass only if this second Close writes the
  // folder chosen below.
  tool->Open();
  ASSERT_TRUE(tool->Window());
  tool->Window()->DirectoryListbox->SetDirectory(QString::fromStdString(pics.Path()));
  tool->Close();
  EXPECT_EQ(tool->Window(), nullptr);
  EXPECT_EQ(Get("Directory"), pics.Path());
  tool->Close();  // none open: nothing
}

}  // namespace

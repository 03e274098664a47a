// The main window driven by real key presses, menu openings, drops and close requests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <filesystem>
#include <map>

#include "support/test_support.h"
#include "ui/main_window.h"
#include "window_fixture.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using ui::TAVIListWnd;

namespace {

// Helpers for the tests below. Add() and SetCounts() fill the frame list directly to set a scene,
// while Click(), Key(), Drop() and TypeFlips() send the events a user would cause. Names() and
// Counts() read back the list, entry and count at the same index.
class MainWindow : public window_testing::WindowFixture {
 protected:
  // Existing files named as given, in the test folder.
  std::vector<std::string> Files(std::initializer_list<const char*> names) {
    std::vector<std::string> paths;
    for (const char* name : names) {
      paths.push_back(dir.File(name));
      // A single letter is enough for the file to exist and be listed, but it is not a picture;
      // the test of the menus counts on that when it expects the printing items to stay disabled.
      WriteFile(paths.back(), "x");
    }
    return paths;
  }
  void Add(std::initializer_list<const char*> names) {
    // Goes past dialogs and drops, and selects nothing; tests that need a selection click for it.
    for (const std::string& path : Files(names)) window->AppendFrame(path);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const std::string& e : window->FrameList().Entries()) {
      // Leaves out the folder, so that expectations do not depend on where the test folder is.
      names.push_back(std::filesystem::path(e).filename().string());
    }
    return names;
  }
  std::vector<int32_t> Counts() const {
    std::vector<int32_t> counts;
    const engine::TFrameList& list = window->FrameList();
    for (int i = 0; i < list.Count(); ++i) counts.push_back(list.Counts().Get(i));
    return counts;
  }
  void SetCounts(const std::vector<int32_t>& counts) {
    // Writes to the list by index, not through the flip box. With fewer counts than entries, the
    // later entries keep theirs.
    for (size_t i = 0; i < counts.size(); ++i) window->FrameList().SetCount(int(i), counts[i]);
  }
  // Clicks list items with the modifier, as a user selects.
  void Click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    controls::TLBEdit* box = window->LBEdit1;
    // visualRect() answers in the viewport's coordinates, so the click goes to the viewport and
    // not to the list box around it. The row has to be in view; the short lists used here are.
    const QRect r = box->visualRect(box->model()->index(index, 0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, modifiers, r.center());
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Menu keys are sent to the list as well, since that is where a user's focus is while editing
    // it.
    QTest::keyClick(window->LBEdit1, Qt::Key(key), modifiers);
  }
  // Opens a menu as the user would, reads its state in `look`, closes it again.
  void WhileOpen(QMenu* menu, const std::function<void()>& look) {
    // popup() returns at once, unlike exec(), so `look` runs while the menu is up. It also emits
    // aboutToShow before it returns, which is when a menu can bring its items up to date.
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    look();
    menu->close();
  }
  void Drop(const std::vector<std::string>& paths, QWidget* target = nullptr) {
    if (!target) target = window.get();
    // Lives until the end of the function because both events only point to it.
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& p : paths)
      urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A drag that was not accepted on entering gets no drop, as on a real desktop. This is how the
    // drops made while the window is busy come to nothing.
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  void TypeFlips(const QString& text) {
    QLineEdit* edit = window->FlipSpin->findChild<QLineEdit*>();
    edit->setFocus();
    edit->selectAll();
    // Typing an empty text would send no key at all and leave the old number standing, so the
    // selected text is deleted with Backspace instead.
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(edit, text);
    }
  }
};

// The captions in menu order, with "-" for a separator. Submenus appear by the caption of their
// own action, and the "&" marks stay in the text.
QStringList Captions(QMenu* menu) {
  QStringList captions;
  for (QAction* a : menu->actions()) captions << (a->isSeparator() ? "-" : a->text());
  return captions;
}

}  // namespace

TEST_F(MainWindow, MenusCarryTheirCaptionsSeparatorsAndKeys) {
  QStringList tops;
  for (QAction* a : window->menuBar()->actions()) tops << a->text();
  EXPECT_EQ(tops, QStringList({"&Project", "&File List", "&Image", "&Make AVI", "&Options",
                               "&Tools", "About"}));
  EXPECT_EQ(Captions(window->ProjectMenu),
            QStringList({"Start New Project", "-", "Add Images ...", "&Get images from an AVI ...",
                         "&Open file list", "-", "&Save file list", "&Save a Copy &all images ...",
                         "-", "E&xit Reelsmith"}));
  EXPECT_EQ(Captions(window->ListMenu),
            QStringList({"Cut ", "Copy ", "Paste ", "Paste at beginning", "Paste at end ", "Delete",
                         "-", "Select all", "Select none", "-", "Reverse selection", "-",
                         "Reverse list", "Sort list", "Sort list by number", "-",
                         "Set All Frame Rates to 1", "-", "Make AVI from selection"}));
  EXPECT_EQ(Captions(window->AboutMenu),
            QStringList({"About ...", "Product support ...", "-", "How do I compress an AVI?",
                         "How do I add sound to an AVI?"}));
  EXPECT_EQ(Captions(window->PopupMenu1),
            QStringList({"Cut", "Copy", "Paste", "Paste at Beginning", "Paste at End", "Delete",
                         "-", "Reverse selection", "-", "Make 256 color AVI from selection",
                         "Make true color AVI from selection"}));
  // Sizes count submenus and separators as well as plain items.
  EXPECT_EQ(Captions(window->Makefromlistselection1).size(), 6);
  EXPECT_EQ(Captions(window->PrintAllMenu).size(), 7);

  // Every key is bound once, to the first item in menu order that shows it.
  const std::map<QString, QAction*> keys{{"Ctrl+X", window->CutSelected},
                                         {"Ctrl+C", window->CopySelected},
                                         {"Ctrl+V", window->PasteAtSelected},
                                         {"Ctrl+B", window->Pasteat1},
                                         {"Ctrl+E", window->PasteAfterLastItem},
                                         {"Ctrl+Del", window->RemoveSelected},
                                         {"Ctrl+S", window->SortList1},
                                         {"Ctrl+T", window->GetSaveTempAdd},
                                         {"Ctrl+G", window->GetSaveAdd},
                                         {"Ctrl+R", window->GetSaveIntoAdd},
                                         {"F4", window->SpawnMenu},
                                         {"F5", window->MakeItems[1]},
                                         {"F10", window->MakeItems[6]}};
  // Checks two things for each key: which item the window would run for it, and that this item
  // shows the key in its menu. They can differ, as F4 shows below: two items display it and only
  // the viewer item gets it.
  for (const auto& [key, item] : keys) {
    EXPECT_EQ(window->Shortcuts().ItemFor(QKeySequence(key)), item) << key.toStdString();
    EXPECT_EQ(item->shortcut(), QKeySequence(key));
  }
  // "Assume all images are similar" shows F4 too, but never takes it.
  EXPECT_EQ(window->MakeItems[0]->shortcut(), QKeySequence("F4"));
}

TEST_F(MainWindow, LayoutFontsAndHints) {
  EXPECT_EQ(window->windowTitle(), "Reelsmith");
  EXPECT_EQ(window->size(), QSize(600, 450));  // no settings file yet
  EXPECT_EQ(window->ListPanel->width(), 103);
  EXPECT_EQ(window->ListPanel->x(), 0);
  // The preview begins exactly where the 103 pixels of the list end and runs to the last column;
  // QRect::right() is that column itself, hence the 1 taken off the width below.
  EXPECT_EQ(window->DPanel->geometry().left(), 103);
  EXPECT_EQ(window->DPanel->geometry().right(), window->centralWidget()->width() - 1);
  EXPECT_EQ(window->FrameLabel->text(), "Frame Duration:");
  EXPECT_EQ(window->FlipSpin->minimum(), 1);
  EXPECT_EQ(window->FlipSpin->maximum(), 1000000);
  EXPECT_EQ(window->FlipSpin->height(), 24);
  EXPECT_EQ(window->SpinButton1->height(), 32);
  EXPECT_EQ(window->LBEdit1->font().pixelSize(), 12);
  EXPECT_TRUE(window->LBEdit1->font().bold());
  // 12 pixels, or smaller where the installed face would cut the caption off.
  EXPECT_EQ(window->FrameLabel->FullPixelSize(), 12);
  EXPECT_LE(QFontMetrics(window->FrameLabel->font()).horizontalAdvance(window->FrameLabel->text()),
            window->FrameLabel->contentsRect().width());
  EXPECT_EQ(window->FrameLabel->font().styleHint(), QFont::Serif);
  EXPECT_FALSE(window->BuildPanel->isVisible());
  EXPECT_TRUE(window->LBEdit1->toolTip().startsWith("To add an image go to the \"Project\" menu"));
  EXPECT_EQ(window->FlipSpin->toolTip(),
            "This sets the number of flips for the selected image(s).");
  EXPECT_EQ(window->DPanel->FPSSpin()->toolTip(), "Flips Per Second for the AVI");
  EXPECT_EQ(window->DPanel->MakeButtons()[0]->toolTip(),
            "Make an AVI by the format of the first image.");
  EXPECT_EQ(window->DPanel->MakeButtons()[6]->toolTip(), "Make True Color AVI");
  EXPECT_EQ(window->SpinDown->toolTip(), "This Cycles Though the Images ( in the list above)");
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);

  // Show Hints off (through the Options menu): a hint request is eaten.
  window->OptionsMenu->ShowHintsMenu->trigger();
  EXPECT_FALSE(window->Hints().Enabled());
  // The same request Qt makes when the pointer rests on a widget, here for the flip box. That it
  // counts as handled while no tip is visible shows it was swallowed on the way.
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), window->FlipSpin->mapToGlobal(QPoint(5, 5)));
  EXPECT_TRUE(QApplication::sendEvent(window->FlipSpin, &help));
  EXPECT_FALSE(QToolTip::isVisible());

  // "Put frame list to the left" off: the list moves to the right, its bevel with it.
  window->OptionsMenu->FrameListLeftMenu->trigger();
  EXPECT_EQ(window->ListPanel->geometry().right(), window->centralWidget()->width() - 1);
  EXPECT_EQ(window->DPanel->x(), 0);
  // The bevel's side edge has to face the preview, so it is the left one now that the list stands
  // at the right.
  EXPECT_EQ(window->ListPanel->BevelSides(), unsigned(controls::sdLeft | controls::sdTop));
}

// Each step starts from what the one before left in the list and on the clipboard, so the
// expectations have to be read in order. The counts all differ at the start, which shows that each
// one travels with its own entry.
TEST_F(MainWindow, ListKeysCutCopyPasteAndDeleteCarryCounts) {
  Add({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  SetCounts({1, 2, 3, 4});
  Click(1);
  Click(2, Qt::ControlModifier);
  // Rows 1 and 2 go to the clipboard with their counts 2 and 3.
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "d.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 4}));

  Key(Qt::Key_B, Qt::ControlModifier);  // paste at beginning
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.bmp", "c.bmp", "a.bmp", "d.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{2, 3, 1, 4}));

  // The paste before did not empty the clipboard, so the same two entries go in a second time.
  Key(Qt::Key_E, Qt::ControlModifier);  // paste at end
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"b.bmp", "c.bmp", "a.bmp", "d.bmp", "b.bmp", "c.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{2, 3, 1, 4, 2, 3}));

  // A plain click drops the earlier selection, so only this row is copied. The paste then goes in
  // front of row 0 and makes seven entries.
  Click(3);  // d.bmp; copy it and paste before the current entry
  Key(Qt::Key_C, Qt::ControlModifier);
  Click(0);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Names().front(), "d.bmp");
  EXPECT_EQ(Counts().front(), 4);
  EXPECT_EQ(window->FrameList().Count(), 7);

  // The list is now d, b, c, a, d, b, c. Rows 0 and 1 are selected and deleted, which leaves c, a,
  // d, b, c with the counts 3, 1, 4, 2, 3.
  Click(0);
  Click(1, Qt::ShiftModifier);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.bmp", "a.bmp", "d.bmp", "b.bmp", "c.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{3, 1, 4, 2, 3}));
}

TEST_F(MainWindow, CtrlSSortsWithoutRegardToCaseAndSortByNumberOrdersDigits) {
  Add({"b.bmp", "A.bmp", "c.bmp"});
  SetCounts({5, 1, 2});
  // Gives the sort a selection to clear, which is checked after it.
  Click(0);
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.bmp", "b.bmp", "c.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 5, 2}));
  EXPECT_EQ(window->LBEdit1->SelCount(), 0);

  // Empties the list, so that only the three numbered files are sorted next.
  window->StartNewProject();
  Add({"img10.bmp", "img2.bmp", "Img1.bmp"});
  SetCounts({10, 2, 1});
  window->SortList1->trigger();  // plain sort: byte order after case folding
  // Compared letter by letter, "." comes before "0", so image 1 stands before image 10, and "1"
  // comes before "2", so image 10 stands before image 2.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Img1.bmp", "img10.bmp", "img2.bmp"}));
  window->SortListByNumber1->trigger();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Img1.bmp", "img2.bmp", "img10.bmp"}));
  // Each count was set to the number in its file's name, so 1, 2, 10 shows that the counts moved
  // along with the entries.
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 2, 10}));
}

TEST_F(MainWindow, ReverseListNeedsTwoEntriesAndKeepsCountsWithEntries) {
  Add({"a.bmp"});
  SetCounts({7});
  window->ReverseList1->trigger();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp"}));
  Add({"b.bmp", "c.bmp"});
  SetCounts({7, 8, 9});
  window->ReverseList1->trigger();
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.bmp", "b.bmp", "a.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{9, 8, 7}));
  // Works on the whole list, not on a selection, and the flip box must show the new count too.
  window->SetAllFrameRatesto11->trigger();
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(window->FlipSpin->value(), 1);
}

// F4 is shown by two items, the viewer in the Image menu and the first item for making an AVI. The
// test makes sure that the key reaches the viewer alone, and only when an entry is selected.
TEST_F(MainWindow, F4OpensTheCurrentEntryOnlyWithASelectionAndNeverMakes) {
  Add({"a.bmp", "b.bmp"});
  // Has to exist before the first key press, as a spy counts only what is emitted after it was set
  // up.
  QSignalSpy makes(window->MakeItems[0], &QAction::triggered);
  // The Image menu last opened with nothing selected: its viewer item was disabled then.
  WhileOpen(window->ImageMenu, [&] { EXPECT_FALSE(window->SpawnMenu->isEnabled()); });
  Key(Qt::Key_F4);
  // Two entries are listed but none is selected, so nothing may be opened.
  EXPECT_TRUE(scripted.Opened().empty());

  Click(1);
  Key(Qt::Key_F4);  // the menu's opening handler runs first and enables the item
  EXPECT_EQ(scripted.Opened(), (std::vector<std::string>{dir.File("b.bmp")}));
  // Covers both presses, the one without a selection and the one with it.
  EXPECT_EQ(makes.count(), 0);
}

// Goes through three states: an empty list, three entries with one selected, and two selected. The
// items are read while their menu is open, because opening it is what brings them up to date.
TEST_F(MainWindow, OpeningAMenuSetsItsEnablingAndCaptions) {
  WhileOpen(window->ProjectMenu, [&] {
    EXPECT_FALSE(window->NewProjectMenu->isEnabled());
    EXPECT_FALSE(window->SaveFileListMenu->isEnabled());
    EXPECT_FALSE(window->SaveAllImagesMenu->isEnabled());
    EXPECT_EQ(window->SaveAllImagesMenu->text(), "Save or Save a Copy of &All (0) Images ...");
  });
  WhileOpen(window->MakeMenu, [&] {
    for (QAction* make : window->MakeItems) EXPECT_FALSE(make->isEnabled());
    for (QMenu* effect : window->ColorEffectMenus) EXPECT_FALSE(effect->menuAction()->isEnabled());
    // Making from a list file needs nothing in the frame list, so it stays enabled where the other
    // ways are not.
    EXPECT_TRUE(window->Makefromfilelist1->menuAction()->isEnabled());
  });
  WhileOpen(window->ImageMenu, [&] {
    EXPECT_FALSE(window->PrintAllMenu->menuAction()->isEnabled());
    // Captions count from 1, so an empty list still reads #1, and the click on row 1 further down
    // gives #2.
    EXPECT_EQ(window->SaveImageMenu->text(), "Save Image #1");
    EXPECT_EQ(window->PrintScreenSizeMenu->text(), "Print screen size ");
  });
  Add({"a.bmp", "b.bmp", "c.bmp"});
  Click(1);
  WhileOpen(window->ProjectMenu, [&] {
    EXPECT_TRUE(window->NewProjectMenu->isEnabled());
    EXPECT_TRUE(window->SaveFileListMenu->isEnabled());
    EXPECT_EQ(window->SaveAllImagesMenu->text(), "Save or Save a Copy of &All (3) Images ...");
  });
  WhileOpen(window->ListMenu, [&] {
    // Reversing a selection or making an AVI from it takes at least two selected entries, while
    // cutting is content with one. The click with Ctrl below adds the second.
    EXPECT_FALSE(window->ReverseSelection1->isEnabled());
    EXPECT_FALSE(window->Makefromlistselection1->menuAction()->isEnabled());
    EXPECT_TRUE(window->CutSelected->isEnabled());
  });
  WhileOpen(window->ImageMenu, [&] {
    EXPECT_EQ(window->SaveImageMenu->text(), "Save Image #2");
    EXPECT_EQ(window->SaveImageUpdateLinkMenu->text(), "Save Image #2 + Update Link.");
    EXPECT_TRUE(window->SpawnMenu->isEnabled());
    // "Print All" needs entries; the single prints a picture, and these files hold none.
    EXPECT_TRUE(window->PrintAllMenu->menuAction()->isEnabled());
    EXPECT_FALSE(window->PrintScreenSizeMenu->isEnabled());
    EXPECT_FALSE(window->PrintToFitMenu->isEnabled());
  });
  Click(2, Qt::ControlModifier);
  WhileOpen(window->ListMenu, [&] {
    EXPECT_TRUE(window->ReverseSelection1->isEnabled());
    EXPECT_TRUE(window->Makefromlistselection1->menuAction()->isEnabled());
  });
  // The list's own popup menu has to follow the same rule for two entries as the List menu.
  WhileOpen(window->PopupMenu1, [&] {
    EXPECT_TRUE(window->ReverseSelection2->isEnabled());
    EXPECT_TRUE(window->MakeAVIfromselection->isEnabled());
  });
  WhileOpen(window->MakeMenu, [&] {
    for (QAction* make : window->MakeItems) EXPECT_TRUE(make->isEnabled());
  });
}

TEST_F(MainWindow, FlipBoxStoresAtTheSelectedEntries) {
  Add({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
  // None selected: nothing is stored.
  TypeFlips("12");
  // 1 is the count an entry gets when it is added, so this shows that none of them took the 12.
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1, 1}));
  Click(1);
  TypeFlips("12");
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 12, 1, 1}));
  Click(0);
  Click(2, Qt::ShiftModifier);
  // The range covers rows 0 to 2, so the 12 stored before is replaced along with its neighbours.
  TypeFlips("30");
  EXPECT_EQ(Counts(), (std::vector<int32_t>{30, 30, 30, 1}));
  // Text that is no number counts as the box's minimum.
  Click(3);
  // Moves the count away from 1 first; otherwise the 1 expected after emptying the box could just
  // as well be the old value.
  TypeFlips("7");
  TypeFlips("");
  EXPECT_EQ(Counts().back(), 1);
  EXPECT_EQ(scripted.Count("beep"), 0);  // setting counts adds nothing to acknowledge
}

TEST_F(MainWindow, DropsAddImagesReadListFilesAndPassOverTheRest) {
  std::filesystem::create_directory(dir.File("folder.bmp"));
  const std::vector<std::string> files = Files({"x.gif", "one.bmp"});
  Drop({dir.File("folder.bmp"), files[0], files[1], dir.File("missing.bmp")});
  EXPECT_EQ(Names(), (std::vector<std::string>{"one.bmp"}));
  EXPECT_EQ(scripted.Count("beep"), 1);

  window->LBEdit1->UnselectAll();
  Drop(Files({"p.JPG", "q.jpeg", "r.tga", "q2.JPE"}));  // every name of JPEG files
  EXPECT_EQ(Names(), (std::vector<std::string>{"one.bmp", "p.JPG", "q.jpeg", "r.tga", "q2.JPE"}));
  EXPECT_EQ(window->LBEdit1->SelectedIndices(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(scripted.Count("beep"), 2);

  const std::vector<std::string> listed = Files({"s.bmp"});
  WriteFile(dir.File("list.lst"), listed[0] + "\r\n" + dir.File("gone.bmp") + "\r\n");
  Drop({dir.File("list.lst")});
  EXPECT_EQ(Names().back(), "s.bmp");
  EXPECT_EQ(window->FrameList().Count(), 6);
  EXPECT_EQ(scripted.Count("beep"), 3);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));

  // Either side of the window takes drops; while busy neither does.
  Drop(Files({"t.bmp"}), window->ListPanel);
  Drop(Files({"u.bmp"}), window->DPanel);
  EXPECT_EQ(window->FrameList().Count(), 8);
  window->SetBusy(true);
  Drop(Files({"v.bmp"}), window->DPanel);
  Drop(Files({"w.bmp"}));
  window->SetBusy(false);
  EXPECT_EQ(Names().back(), "u.bmp");
}

TEST_F(MainWindow, AnUnwritableSettingsFileIsReported) {
  // The window opened for the test goes first, so that a folder can take the place of the settings
  // file before the next one opens.
  window.reset();
  std::filesystem::create_directory(SettingsFile());  // a folder cannot be replaced by a file
  Open();
  // Settings that cannot be written are reported but do not keep the window open.
  ASSERT_TRUE(window->close());
  ASSERT_FALSE(scripted.Messages().empty());
  EXPECT_EQ(scripted.Messages()[0], "Unable to write to " + SettingsFile());
}

TEST_F(MainWindow, BusyStateRefusesCloseAndKeysUntilItEnds) {
  Add({"b.bmp", "a.bmp"});
  window->SetBusy(true);
  EXPECT_TRUE(window->BuildPanel->isVisible());
  // The build panel lies exactly over the preview, which does not paint while it is covered.
  EXPECT_EQ(window->BuildPanel->geometry(), window->DPanel->geometry());
  EXPECT_FALSE(window->ProjectMenu->menuAction()->isEnabled());
  EXPECT_FALSE(window->AboutMenu->menuAction()->isEnabled());
  EXPECT_TRUE(window->DPanel->PaintingSuppressed());
  // Sorting would turn b, a into a, b, so the unchanged order below shows that the key was
  // ignored.
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.bmp", "a.bmp"}));
  // Cancel only raises a flag for the build to notice. The window stays busy afterwards, as the
  // refused close below shows, until SetBusy(false) is called.
  QTest::mouseClick(window->CancelBtn, Qt::LeftButton);
  EXPECT_TRUE(window->BuildSession().BuildCancelled);

  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  // A refused close must not write the settings; the file appears only with the close that
  // succeeds at the end.
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));

  window->SetBusy(false);
  EXPECT_FALSE(window->BuildPanel->isVisible());
  EXPECT_TRUE(window->ProjectMenu->menuAction()->isEnabled());
  EXPECT_TRUE(window->close());
  EXPECT_NE(ReadFile(SettingsFile()).find("[AVIListWnd]"), std::string::npos);
}

TEST_F(MainWindow, ListFilesThroughTheirDialogs) {
  const std::vector<std::string> images = Files({"a.bmp", "b.bmp"});
  // Uses bare line feeds and names a file that does not exist. Reading copes with both, while the
  // list saved below ends its lines with CR LF.
  WriteFile(dir.File("in.lst"), images[0] + "\n" + dir.File("no.bmp") + "\n" + images[1] + "\n");
  // The answer has to be laid ready before the command runs, because the dialog asks for it in the
  // middle of trigger().
  scriptedDialogs.Choose(dir.File("in.lst"));
  window->OpenFileList1->trigger();
  ASSERT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_EQ(scriptedDialogs.calls[0].title, " Open File List ...");
  EXPECT_EQ(scriptedDialogs.calls[0].filter,
            "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  // Opening a list must not put its name in the title.
  EXPECT_EQ(window->windowTitle(), "Reelsmith");

  scriptedDialogs.Choose(dir.File("out.lst"));
  window->SaveFileListMenu->trigger();
  ASSERT_EQ(scriptedDialogs.calls.size(), 2u);
  EXPECT_EQ(scriptedDialogs.calls[1].title, "Save File Names ...");
  EXPECT_FALSE(scriptedDialogs.calls[1].overwritePrompt);
  EXPECT_EQ(ReadFile(dir.File("out.lst")), images[0] + "\r\n" + images[1] + "\r\n");

  // A list that cannot be written says so.
  std::filesystem::create_directory(dir.File("taken"));
  scriptedDialogs.Choose(dir.File("taken"));
  window->SaveFileListMenu->trigger();
  EXPECT_EQ(scripted.Messages(),
            (std::vector<std::string>{"Unable to write to " + dir.File("taken")}));
}

TEST_F(MainWindow, TemporaryImagesAreNotThrownAwayUnasked) {
  Add({"a.bmp"});
  int asked = 0;
  ui::TTempImagesAnswer answer = ui::TTempImagesAnswer::Cancel;
  // Stands in for the question to the user. It refers to the local variables, so changing `answer`
  // is enough to give another reply next time. For the same reason nothing may ask once the test
  // has returned; the Discard at the end sees to it that no temporary image is left to ask about.
  window->AskAboutTempImages = [&](int count) {
    ++asked;
    EXPECT_EQ(count, 1);
    return answer;
  };
  window->NewProjectMenu->trigger();  // no temporary image: no question
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(window->FrameList().Count(), 0);

  // The name has to come from the window's own TempFiles() for the entry to count as temporary;
  // a.bmp above did not, and the project was cleared without a question.
  const std::string temp = window->TempFiles().MakeTempFileName();
  WriteFile(temp, "x");
  window->AppendFrame(temp);
  window->NewProjectMenu->trigger();
  EXPECT_EQ(asked, 1);
  // Cancel leaves both the entry and its file alone.
  EXPECT_EQ(window->FrameList().Count(), 1);
  EXPECT_TRUE(std::filesystem::exists(temp));
  // Closing the main window asks the same question, and Cancel keeps the window open.
  EXPECT_FALSE(window->close());

  // Saving opens the Save Images window and keeps everything.
  int saveAll = 0;
  window->Tools.SaveAll = [&] { ++saveAll; };
  answer = ui::TTempImagesAnswer::Save;
  window->NewProjectMenu->trigger();
  EXPECT_EQ(saveAll, 1);
  // Save only opens the way to saving. The new project is not started, so the entry is still there
  // for it.
  EXPECT_EQ(window->FrameList().Count(), 1);
  EXPECT_TRUE(std::filesystem::exists(temp));

  answer = ui::TTempImagesAnswer::Discard;
  window->NewProjectMenu->trigger();
  EXPECT_EQ(window->FrameList().Count(), 0);
  // Discard removes the file from the disk as well as the entry from the list.
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(MainWindow, ClosingWritesTheSettingsTheWindowHolds) {
  WriteFile(SettingsFile(), "[Application]\nFPS=0x1E\n[Views]\nFramesLeft=0\n");
  // Destroying the window without close() writes nothing, so the text just put into the file is
  // still there for Open() to read.
  window.reset();
  Open();
  // Numbers may be stored in hexadecimal: 0x1E is 16 + 14 = 30.
  EXPECT_EQ(window->DPanel->FPSSpin()->value(), 30);
  EXPECT_GT(window->ListPanel->x(), 0);  // the list at the right
  EXPECT_EQ(window->ListPanel->geometry().right(), window->centralWidget()->width() - 1);
  // From here on the changes live only in the window and its dialogs; close() is what brings them
  // into the file.
  window->DPanel->FPSSpin()->setValue(25);
  window->resize(640, 480);
  window->SharedDialogs().LastSaveName = dir.File("last.avi");
  ASSERT_TRUE(window->close());
  const std::string text = ReadFile(SettingsFile());
  EXPECT_NE(text.find("FPS=25"), std::string::npos) << text;
  EXPECT_NE(text.find("Width=640"), std::string::npos) << text;
  EXPECT_NE(text.find("Height=480"), std::string::npos) << text;
  // Not touched since it was read, but a setting that was only read must survive the writing too.
  EXPECT_NE(text.find("FramesLeft=0"), std::string::npos) << text;
  EXPECT_NE(text.find("LastFileName=" + dir.File("last.avi")), std::string::npos) << text;
}

TEST_F(MainWindow, AboutNamesTheProgramVersionAndCopyright) {
  window->About2->trigger();
  ASSERT_EQ(scripted.Messages().size(), 1u);
  const std::string about = scripted.Messages()[0];
  EXPECT_NE(about.find("Reelsmith"), std::string::npos);
  // Taken from the build's own version macro, so the test does not change with each release.
  EXPECT_NE(about.find(std::string("Version ") + REELSMITH_VERSION), std::string::npos);
  EXPECT_NE(about.find("Copyright \u00a9 2026 the Reelsmith developers"), std::string::npos);
  window->HowdoIcompressanAVI1->trigger();
  // The first 30 characters are the 28 of the heading and the two line breaks that set it off from
  // the text.
  EXPECT_EQ(scripted.Messages()[1].substr(0, 30), "To build a compressed an AVI\n\n");
}

TEST_F(MainWindow, TheListPanelsEdgeResizesItAndThePreviewFollows) {
  controls::TMRPanel* panel = window->ListPanel;
  const int y = panel->height() / 2;
  // With the panel 103 pixels wide this is column 101, inside the strip that takes hold of the
  // edge.
  const QPoint edge(panel->width() - 2, y);  // in the frame at the right
  QTest::mousePress(panel, Qt::LeftButton, {}, edge);
  // The panel's left side stays at 0 during the drag, so points measured from the old edge remain
  // right while the panel grows. 40 pixels to the right make 103 into 143.
  QTest::mouseMove(panel, edge + QPoint(40, 0));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, edge + QPoint(40, 0));
  EXPECT_EQ(panel->width(), 143);
  EXPECT_EQ(panel->x(), 0);
  EXPECT_EQ(window->DPanel->x(), 143);
  EXPECT_EQ(window->DPanel->geometry().right(), window->centralWidget()->width() - 1);
  // The build panel covers what the preview covers, also after the window is resized.
  window->SetBusy(true);
  // The build panel has to follow while it is up, not just take its place when the busy state
  // begins.
  window->resize(700, 500);
  EXPECT_EQ(window->BuildPanel->geometry(), window->DPanel->geometry());
  window->SetBusy(false);
}

TEST_F(MainWindow, SpinButtonStepsThroughTheListAndWrapsAround) {
  Add({"a.bmp"});
  QTest::mouseClick(window->SpinDown, Qt::LeftButton);  // one entry: nothing happens
  EXPECT_EQ(window->LBEdit1->SelCount(), 0);
  Add({"b.bmp", "c.bmp"});
  // With nothing selected, down starts at the top of the list and, as the end of the test shows,
  // up starts at the bottom.
  QTest::mouseClick(window->SpinDown, Qt::LeftButton);  // none selected: the first
  EXPECT_EQ(window->LBEdit1->SelectedIndices(), (std::vector<int>{0}));
  Click(2);
  // From the last row down wraps around to row 0, and up from there goes back to row 2.
  QTest::mouseClick(window->SpinDown, Qt::LeftButton);
  EXPECT_EQ(window->LBEdit1->SelectedIndices(), (std::vector<int>{0}));
  EXPECT_EQ(window->LBEdit1->ItemIndex(), 0);
  QTest::mouseClick(window->SpinUp, Qt::LeftButton);
  EXPECT_EQ(window->LBEdit1->SelectedIndices(), (std::vector<int>{2}));
  // Other selected entries stay selected.
  Click(0, Qt::ControlModifier);
  // Rows 0 and 2 are selected and 0 is the current one. The step takes the selection off row 0 and
  // moves to row 2, which was selected already, so a single row remains.
  QTest::mouseClick(window->SpinUp, Qt::LeftButton);  // from the first (current) to the last
  EXPECT_EQ(window->LBEdit1->SelectedIndices(), (std::vector<int>{2}));
  window->LBEdit1->UnselectAll();
  QTest::mouseClick(window->SpinUp, Qt::LeftButton);  // none selected: the last
  EXPECT_EQ(window->LBEdit1->SelectedIndices(), (std::vector<int>{2}));
}

TEST_F(MainWindow, DurationsInSecondsFollowCountsAndTheFrameRate) {
  QSpinBox* fps = window->DPanel->FPSSpin();
  fps->setValue(8);
  Add({"a.bmp", "b.bmp", "c.bmp"});
  auto length = [this] { return window->LengthLabel->text().toStdString(); };
  EXPECT_TRUE(QTest::qWaitFor([&] { return length() == "3 frames, 00:00.38"; }, 5000)) << length();
  EXPECT_EQ(window->DurationLabel->text().toStdString(), "");  // nothing current
  Click(1);
  TypeFlips("6");
  EXPECT_EQ(window->DurationLabel->text().toStdString(), "= 0.75 s");
  EXPECT_TRUE(QTest::qWaitFor([&] { return length() == "8 frames, 00:01.00"; }, 5000)) << length();
  fps->setValue(3);  // both follow the rate at once
  EXPECT_EQ(window->DurationLabel->text().toStdString(), "= 2.00 s");
  EXPECT_EQ(length(), "8 frames, 00:02.67");
  // Minutes go past an hour's worth.
  Click(0);
  TypeFlips("4000");
  EXPECT_EQ(window->DurationLabel->text().toStdString(), "= 1333.33 s");
  EXPECT_TRUE(QTest::qWaitFor([&] { return length() == "4007 frames, 22:15.67"; }, 5000))
      << length();
  SetCounts({200000, 1, 1});
  fps->setValue(1);
  EXPECT_EQ(length(), "200002 frames, 3333:22.00");
  window->FrameList().Clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return length() == "0 frames, 00:00.00"; }, 5000)) << length();
}

TEST_F(MainWindow, FullPathsInTheListAreAnOptionKeptInTheSettingsFile) {
  EXPECT_FALSE(window->LBEdit1->ShowFullPaths());
  auto* item = window->findChild<QAction*>("ShowFullPathsMenu");
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_TRUE(window->LBEdit1->ShowFullPaths());
  window->close();
  Open();
  EXPECT_TRUE(window->LBEdit1->ShowFullPaths());
}

TEST_F(MainWindow, ListKeysMoveAndPreviewAsAClickAndAltArrowsMoveEntriesWithCounts) {
  Add({"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
  SetCounts({1, 2, 3, 4, 5});
  controls::TLBEdit* box = window->LBEdit1;
  box->setFocus();
  auto previewed = [this] {
    return std::filesystem::path(window->DPanel->PreviewFileName()).filename().string();
  };
  Click(1);
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int current;
    std::vector<int> selected;
  };
  const Step steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 2, {2}},
      {Qt::Key_Up, Qt::NoModifier, 1, {1}},
      {Qt::Key_End, Qt::NoModifier, 4, {4}},
      {Qt::Key_Home, Qt::NoModifier, 0, {0}},
      {Qt::Key_Down, Qt::ShiftModifier, 1, {0, 1}},
      {Qt::Key_PageDown, Qt::NoModifier, 4, {4}},
      {Qt::Key_PageUp, Qt::NoModifier, 0, {0}},
      {Qt::Key_Down, Qt::ControlModifier, 1, {0}},
      {Qt::Key_Space, Qt::ControlModifier, 1, {0, 1}},
      {Qt::Key_Down, Qt::ControlModifier, 2, {0, 1}},
      {Qt::Key_Space, Qt::NoModifier, 2, {0, 1}},  // Space is not the list's
  };
  for (const Step& s : steps) {
    Key(s.key, s.mods);
    EXPECT_EQ(box->ItemIndex(), s.current) << s.key;
    EXPECT_EQ(box->SelectedIndices(), s.selected) << s.key;
    if (s.mods == Qt::NoModifier && s.key != Qt::Key_Space) {
      EXPECT_EQ(previewed(), Names()[size_t(s.current)]) << s.key;
    }
  }
  // Alt+Down moves the selected pair with its counts, twice, and no further than the end.
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.bmp", "d.bmp", "e.bmp", "a.bmp", "b.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{3, 4, 5, 1, 2}));
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{3, 4}));
  EXPECT_EQ(box->ItemIndex(), 3);  // the first moved entry, the current one not being selected
  // A selection with a gap moves up entry by entry.
  Click(1);
  Click(4, Qt::ControlModifier);
  Key(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"d.bmp", "c.bmp", "e.bmp", "b.bmp", "a.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{4, 3, 5, 2, 1}));
  EXPECT_EQ(box->SelectedIndices(), (std::vector<int>{0, 3}));
  EXPECT_EQ(previewed(), "b.bmp");
  // Delete does Ctrl+Del's command; while busy it changes nothing.
  window->SetBusy(true);
  Key(Qt::Key_Delete);
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(Names().size(), 5u);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{4, 3, 5, 2, 1}));
  window->SetBusy(false);
  box->setFocus();
  Key(Qt::Key_Delete);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.bmp", "e.bmp", "a.bmp"}));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{3, 5, 1}));
  // In the flip box the keys are the box's own.
  Click(0);
  QLineEdit* edit = window->FlipSpin->findChild<QLineEdit*>();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Up);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(Names().size(), 3u);
}

// The linked file controls: masks and order, the volumes offered as drives, odd file names,
// unreadable folders, newer listings replacing older ones, the links drive -> folders -> files
// and filter -> files, and the file list's selection driven by real clicks and keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "controls/file_controls.h"
#include "support/test_support.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

using controls::TMRDirectoryListbox;
using controls::TMRDriveCombobox;
using controls::TMRFileListBox;
using controls::TMRFilterCombobox;
using controls::TVolume;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Polls the condition while the event loop turns, so queued signals and background reads can
// arrive. The condition is tested before the first wait, so one that already holds costs no time.
// The limit counts nominal 10 ms steps, not clock time: the default 5000 allows 500 waits before
// the result is false.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; !done(); waited += 10) {
    if (waited >= ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Waits for the listing that is running, if any.
void WaitFilled(TMRFileListBox& list) {
  // A listing that has already finished will not emit Filled again, so waiting for it here would
  // run into the timeout and fail.
  if (!list.Filling()) return;
  QSignalSpy filled(&list, &TMRFileListBox::Filled);
  // A fatal assertion leaves just this helper. The calling test goes on, and its own checks then
  // run against an incomplete list.
  ASSERT_TRUE(filled.wait(5000)) << "listing did not finish";
}

// Keeps the row order, so comparing the result with a vector checks the sorting as well as the
// contents.
std::vector<QString> Names(const TMRFileListBox& list) {
  std::vector<QString> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.FileName(i));
  return names;
}

void MakeFolder(const std::string& path) {
  std::filesystem::create_directories(path);
}

// Decodes the bytes as UTF-8, so it suits paths that are valid UTF-8. Bytes such as \xff would not
// survive the conversion.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// ---- masks and order ----

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

TEST(FileMasks, MatchWithoutRegardToCase) {
  const MaskCase cases[] = {
      {"clip.bmp", "*.BMP", true},
      {"CLIP.BMP", "*.bmp", true},
      {"Clip.Jpg", "*.BMP;*.TGA;*.JPG", true},
      {"clip.tga", " *.BMP ; *.TGA ", true},
      {"clip.bmpx", "*.BMP", false},
      {"clip.jpeg", "*.JPG", false},
      {"bmp", "*.BMP", false},
      {".bmp", "*.BMP", true},
      {".hidden.BMP", "*.BMP", true},
      {"a.b.c.bmp", "*.BMP", true},
      {"noext", "*.*", true},
      {"noext", "*", true},
      {"x.txt", "*.*", true},
      {"frame1.bmp", "frame?.bmp", true},
      {"frame12.bmp", "frame?.bmp", false},
      {"frame12.bmp", "f*2*.BMP", true},
      {"img", "img*", true},  // a trailing "*" matches nothing too
      {"img", "img**", true},
      {"a.bmp", "*.bmp*", true},
      {"a.bmpx", "*.bmp*", true},
      {"a.bm", "*.bmp*", false},
      {"x.bmp", "", false},
      {"x.bmp", ";;", false},
      {"straße.BMP", "STRASSE.BMP", false},  // folding is per letter, no expansion
      {"ÄRGER.bmp", "ärger.*", true},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(controls::MatchesMask(QString::fromUtf8(c.name),
                                    controls::SplitMask(QString::fromUtf8(c.mask))),
              c.matches)
        << c.name << " against " << c.mask;
  }
}

// Digits compare as whole numbers: 2 comes before 10, and 9 before 010 because the latter counts
// as 10. Names that are equal by value and letter still need a fixed order, so x1 goes before x01
// and ABC before abc.
TEST(FileMasks, ListOrderIsByNameWithNumbersByValue) {
  const std::vector<std::pair<const char*, const char*>> lessPairs = {
      {"a.bmp", "B.bmp"},
      {"B.bmp", "c.bmp"},
      {"frame2.bmp", "frame10.bmp"},
      {"frame9.bmp", "frame010.bmp"},
      {"img.bmp", "img1.bmp"},
      {"x1.bmp", "x01.bmp"},
      {"ABC.bmp", "abc.bmp"},
      {"a 1.bmp", "a1.bmp"},
  };
  for (const auto& [a, b] : lessPairs) {
    // Both directions are checked because sorting needs a strict order. If two names were each
    // less than the other, or a name less than itself, std::sort would have undefined behaviour.
    EXPECT_TRUE(controls::NameLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(controls::NameLess(b, a)) << b << " < " << a;
  }
  EXPECT_FALSE(controls::NameLess("same.bmp", "same.bmp"));
}

// ---- the volumes offered as drives ----

TEST(DriveList, OnlyVolumesAUserPicks) {
  struct Case {
    TVolume volume;
    bool offered;
  };
  // Neither the path nor the file system type is enough alone. A tmpfs under /media/anna is
  // refused despite its path, and a vfat at /boot/efi despite its type. An overlay counts at the
  // root but not at /mnt/merged. /mnt itself is offered while /media itself is not, and
  // /mediafiles shows that the folder name must match as a whole.
  const Case cases[] = {
      {{"/", "ext4", "/dev/sda2"}, true},
      {{"/", "overlay", "overlay"}, true},  // a container's root
      {{"/media/anna/STICK", "vfat", "/dev/sdb1"}, true},
      {{"/run/media/anna/DISC", "iso9660", "/dev/sr0"}, true},
      {{"/mnt/backup", "ext4", "/dev/sdc1"}, true},
      {{"/mnt", "ext4", "/dev/sdc1"}, true},
      {{"/media/anna/phone", "fuseblk", "/dev/sdd1"}, true},
      {{"/proc", "proc", "proc"}, false},
      {{"/sys", "sysfs", "sysfs"}, false},
      {{"/dev", "devtmpfs", "udev"}, false},
      {{"/dev/pts", "devpts", "devpts"}, false},
      {{"/run", "tmpfs", "tmpfs"}, false},
      {{"/run/user/1000", "tmpfs", "tmpfs"}, false},
      {{"/sys/fs/cgroup", "cgroup2", "cgroup2"}, false},
      {{"/media/anna/ram", "tmpfs", "tmpfs"}, false},
      {{"/mnt/merged", "overlay", "overlay"}, false},
      {{"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"}, false},
      {{"/boot/efi", "vfat", "/dev/sda1"}, false},
      {{"/snap/core/123", "squashfs", "/dev/loop0"}, false},
      {{"/etc/hosts", "ext4", "/dev/sda2"}, false},  // a container's file mounts
      {{"/media", "ext4", "/dev/sdb1"}, false},
      {{"/mediafiles", "ext4", "/dev/sdb1"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controls::IsUserVolume(c.volume), c.offered)
        << c.volume.mountPoint.toStdString() << " " << c.volume.fsType.toStdString();
  }
}

// The input is deliberately out of order: ZIP stands before ALPHA, and ALPHA is mounted twice. The
// result has the root, then the home folder, then the media sorted by path without the duplicate.
// The /home volume is dropped, since the home folder itself is the entry offered.
TEST(DriveList, RootThenHomeThenMediaByPath) {
  const std::vector<TVolume> volumes = {
      {"/proc", "proc", "proc"},
      {"/media/anna/ZIP", "vfat", "/dev/sdc1"},
      {"/", "ext4", "/dev/sda2"},
      {"/home", "ext4", "/dev/sda3"},
      {"/media/anna/ALPHA", "vfat", "/dev/sdb1"},
      {"/media/anna/ALPHA", "vfat", "/dev/sdb1"},
      {"/dev/shm", "tmpfs", "tmpfs"},
  };
  const std::vector<QString> expected = {"/", "/home/anna", "/media/anna/ALPHA", "/media/anna/ZIP"};
  // The trailing slash of the home path must go, so /home/anna/ is offered as /home/anna.
  EXPECT_EQ(controls::ChooseDrives(volumes, "/home/anna/"), expected);
  // A home that is the root itself is not offered twice.
  EXPECT_EQ(controls::ChooseDrives({{"/", "overlay", "overlay"}}, "/"), std::vector<QString>{"/"});
}

// ---- the file list ----

class FileListTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so files written by one test do not show
  // up in another's listing.
  TempDir dir;
};

TEST_F(FileListTest, ListsFilesOfTheMaskSortedHiddenTooNoFolders) {
  for (const char* name :
       {"b.bmp", "A.BMP", "c.jpg", "d.txt", ".hidden.bmp", "frame10.tga", "frame2.tga", "noext"})
    WriteFile(dir.File(name), "x");
  MakeFolder(dir.File("folder.bmp"));  // a folder with a matching name is no file
  // The link's target is relative and resolves in the link's own folder, so link.bmp leads to a
  // regular file and is listed under its own name.
  ASSERT_EQ(symlink("A.BMP", dir.File("link.bmp").c_str()), 0);
  // Nothing called missing is created, so this link matches the mask but leads nowhere and must
  // stay out of the list.
  ASSERT_EQ(symlink("missing", dir.File("broken.bmp").c_str()), 0);

  TMRFileListBox list;
  list.SetMask("*.BMP;*.TGA;*.JPG");
  list.SetDirectory(Q(dir.Path()));
  // SetDirectory may return while the listing is still running, so the rows are not read before
  // this wait.
  WaitFilled(list);
  // A.BMP stands before b.bmp because case does not count, and frame2 before frame10 because 2 is
  // less than 10. The names d.txt and noext fall outside the mask.
  EXPECT_EQ(Names(list), (std::vector<QString>{".hidden.bmp", "A.BMP", "b.bmp", "c.jpg",
                                               "frame2.tga", "frame10.tga", "link.bmp"}));
  EXPECT_EQ(list.Directory(), Q(dir.Path()));

  // A new mask alone must list the same folder again; the directory is not set a second time.
  list.SetMask("*.*");
  WaitFilled(list);
  // The nine are the eight plain files and link.bmp.
  EXPECT_EQ(list.Count(), 9);  // noext and d.txt too; still no folder, no broken link

  list.SetMask("*.JPG");
  WaitFilled(list);
  EXPECT_EQ(Names(list), std::vector<QString>{"c.jpg"});
  EXPECT_EQ(list.FullName(0), dir.File("c.jpg"));
}

// Each file is given its own name as contents. Reading it back through FullName then proves that
// the path leads to that very file and not just to one that looks alike.
TEST_F(FileListTest, OddNamesAreListedAndGiveTheirOwnBytes) {
  // The bytes \xff\xfe are not valid UTF-8, so this name survives only if the list keeps the file
  // system's bytes across the conversion to QString and back.
  const std::vector<std::string> odd = {"with space.bmp",  "quote\"and'.bmp", "new\nline.bmp",
                                        "bad\xff\xfe.bmp", "  lead.bmp",      "tab\t.bmp",
                                        "grün.bmp"};
  for (const std::string& name : odd) WriteFile(dir.File(name), name);
  const std::string sub = dir.File("sub folder \xc3\xa9");
  MakeFolder(sub);
  WriteFile(sub + "/in.bmp", "in");

  TMRFileListBox list;
  list.SetMask("*.BMP");
  list.SetDirectory(Q(dir.Path()));
  WaitFilled(list);
  ASSERT_EQ(list.Count(), int(odd.size()));
  std::vector<std::string> found;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string full = list.FullName(i);
    // Searching backwards from position 0 can find a match only at the start, so this is a test
    // for the folder prefix.
    ASSERT_EQ(full.rfind(dir.Path() + "/", 0), 0u) << full;
    // The extra one skips the slash between the folder and the name.
    found.push_back(full.substr(dir.Path().size() + 1));
    // The bytes name the very file: its contents are its name.
    EXPECT_EQ(testing_support::ReadFile(full), found.back());
  }
  // The list's own order differs from byte order, so both sides are sorted and just the set of
  // names is compared.
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected = odd;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  // A row shows one line, also for a name with a newline, and FileName keeps the real name.
  bool sawNewline = false;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.FileName(i) == "new\nline.bmp") {
      sawNewline = true;
      EXPECT_FALSE(list.model()->index(i, 0).data().toString().contains('\n'));
    }
  }
  // Without this, the check inside the loop would pass unnoticed if the name with the newline
  // never turned up.
  EXPECT_TRUE(sawNewline);

  // QFile::decodeName is Qt's own conversion for file names, so the blanks and the two bytes of é
  // can be turned back into the same path.
  list.SetDirectory(QFile::decodeName(QByteArray::fromStdString(sub)));
  WaitFilled(list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.FullName(0), sub + "/in.bmp");
}

// Covers two listings started back to back, and then one large enough to arrive in pieces.
TEST_F(FileListTest, ANewerListingReplacesTheOlder) {
  MakeFolder(dir.File("many"));
  MakeFolder(dir.File("few"));
  for (int i = 0; i < 3000; ++i) WriteFile(dir.File("many/m" + std::to_string(i) + ".bmp"), "");
  WriteFile(dir.File("few/f1.bmp"), "");
  WriteFile(dir.File("few/f2.bmp"), "");

  TMRFileListBox list;
  list.SetMask("*.BMP");
  // The spy exists before either listing starts, so a Filled from the replaced one would be
  // counted as well.
  QSignalSpy filled(&list, &TMRFileListBox::Filled);
  list.SetDirectory(Q(dir.File("many")));
  // The event loop does not turn between the two calls, so the first listing is replaced before
  // its results can be delivered through it.
  list.SetDirectory(Q(dir.File("few")));
  WaitFilled(list);
  QTest::qWait(100);  // room for a stale listing to show up, if it could
  EXPECT_EQ(Names(list), (std::vector<QString>{"f1.bmp", "f2.bmp"}));
  // The replaced listing must end silently. A second Filled would tell listeners that a folder no
  // longer shown is complete.
  EXPECT_EQ(filled.count(), 1);

  // A large folder arrives in batches, the event loop turning in between.
  list.SetDirectory(Q(dir.File("many")));
  QSignalSpy rows(list.model(), &QAbstractItemModel::rowsInserted);
  WaitFilled(list);
  EXPECT_EQ(list.Count(), 3000);
  EXPECT_GT(rows.count(), 1);
  // The first and last rows show that number order holds across the batches. In plain text order
  // m999.bmp would come last instead of m2999.bmp.
  EXPECT_EQ(list.FileName(0), "m0.bmp");
  EXPECT_EQ(list.FileName(2999), "m2999.bmp");
}

TEST_F(FileListTest, UnreadableFolderListsNothingAndAsksNothing) {
  // Root may read a folder whatever its mode, so the locked folder would list its file and the
  // test would mean nothing.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not apply";
  const std::string locked = dir.File("locked");
  MakeFolder(locked + "/inner");
  WriteFile(locked + "/a.bmp", "");
  // Mode 0 takes reading and searching from the owner too. The folder holds a file and a
  // subfolder, so an empty result cannot come from an empty folder.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);

  TMRDirectoryListbox folders;
  TMRFileListBox list;
  list.SetMask("*.*");
  folders.SetFileList(&list);
  folders.show();
  folders.SetDirectory(Q(locked));
  // An unreadable folder still exists and can be chosen; just its contents stay hidden.
  EXPECT_EQ(folders.Directory(), Q(locked));
  WaitFilled(list);
  EXPECT_EQ(list.Count(), 0);
  QTest::qWait(300);  // the tree reads the folder in the background
  const QPersistentModelIndex at = folders.currentIndex();
  ASSERT_TRUE(at.isValid());
  EXPECT_EQ(folders.model()->rowCount(at), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A message box need not be modal, so the visible top-level windows are searched in addition to
  // the modal check above.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
  // Gives the owner access again, without which the contents could not be deleted.
  chmod(locked.c_str(), 0700);
}

TEST_F(FileListTest, SelectionCurrentItemAndClicks) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) WriteFile(dir.File(name), "");
  TMRFileListBox list;
  list.SetMask("*.BMP");
  list.SetDirectory(Q(dir.Path()));
  list.resize(200, 200);
  list.show();
  // Row rectangles and real mouse clicks need a window that is shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  WaitFilled(list);
  ASSERT_EQ(list.Count(), 4);
  QSignalSpy clicked(&list, &TMRFileListBox::Clicked);

  // The program's own changes are no clicks.
  list.SetSelected(2, true);
  EXPECT_TRUE(list.Selected(2));
  // Selecting a row from code also makes it the current one.
  EXPECT_EQ(list.ItemIndex(), 2);
  // Moving the current item leaves the selection alone: row 0 becomes current while row 2 stays
  // selected.
  list.SetItemIndex(0);
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_TRUE(list.Selected(2));
  EXPECT_FALSE(list.Selected(0));
  list.SetSelected(2, false);
  EXPECT_EQ(list.SelCount(), 0);
  list.SelectAll();
  EXPECT_EQ(list.SelCount(), 4);
  EXPECT_EQ(clicked.count(), 0);

  // visualRect gives viewport coordinates, so the clicks below go to the viewport and not to the
  // list widget.
  auto rowCenter = [&](int row) { return list.visualRect(list.model()->index(row, 0)).center(); };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCenter(1));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(list.ItemIndex(), 1);
  // The plain click replaces the four rows left selected by SelectAll with row 1 alone.
  EXPECT_EQ(list.SelCount(), 1);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(3));
  EXPECT_EQ(list.SelCount(), 2);
  EXPECT_TRUE(list.Selected(1));
  EXPECT_TRUE(list.Selected(3));
  // Moves from row 3, the last one clicked, to row 2. A key that changes the current item counts
  // as a click, making three with the two mouse clicks.
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(clicked.count(), 3);
  EXPECT_EQ(list.ItemIndex(), 2);
  QTest::keyClick(&list, Qt::Key_Home);
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_EQ(clicked.count(), 4);
  QTest::keyClick(&list, Qt::Key_Home);  // stays: no change, no click
  EXPECT_EQ(clicked.count(), 4);
}

// ---- the links ----

class LinkedControlsTest : public ::testing::Test {
 protected:
  // The drive list offers the home folder, so HOME has to point at the temporary one before a test
  // creates its controls.
  void SetUp() override {
    oldHome_ = qgetenv("HOME");
    home = std::make_unique<TempDir>();
    qputenv("HOME", QByteArray::fromStdString(home->Path()));
  }
  // The environment belongs to the whole process, so the earlier value is put back for the tests
  // that follow.
  void TearDown() override { qputenv("HOME", oldHome_); }

  std::unique_ptr<TempDir> home;
  TempDir other;  // not inside the home folder

 private:
  QByteArray oldHome_;
};

// Follows one chain of controls in both directions: a drive choice passes down to the folders and
// files, and a folder outside the drive passes back up to the drive list.
TEST_F(LinkedControlsTest, DriveMovesFoldersWhichMoveFiles) {
  MakeFolder(home->File("pics/.secret"));
  MakeFolder(home->File("pics/holiday"));
  WriteFile(home->File("pics/one.bmp"), "");
  WriteFile(home->File("pics/holiday/two.bmp"), "");
  WriteFile(other.File("three.bmp"), "");

  TMRDriveCombobox drives;
  TMRDirectoryListbox folders;
  TMRFileListBox list;
  list.SetMask("*.BMP");
  drives.SetDirList(&folders);
  folders.SetFileList(&list);
  folders.show();  // the tree reads folders as they are shown
  // SetDirList must also tell the folder list about its drive box. That back link lets a folder
  // move the drive later in this test.
  EXPECT_EQ(folders.DriveCombo(), &drives);
  ASSERT_EQ(drives.itemText(0), "/");
  const int homeItem = drives.findText(Q(home->Path()));
  // Item 0 is the root, so the home folder comes at 1 or later; findText returns -1 when the text
  // is absent.
  ASSERT_GE(homeItem, 1) << "the home folder is offered as a drive";

  QSignalSpy driveChanged(&drives, &TMRDriveCombobox::DriveChanged);
  drives.setCurrentIndex(homeItem);
  EXPECT_EQ(driveChanged.count(), 1);
  EXPECT_EQ(drives.Drive(), Q(home->Path()));
  EXPECT_EQ(folders.Drive(), Q(home->Path()));
  EXPECT_EQ(folders.Directory(), Q(home->Path()));
  // The tree starts at the home folder, named by its path.
  ASSERT_EQ(folders.model()->rowCount(folders.rootIndex()), 1);
  EXPECT_EQ(folders.model()->index(0, 0, folders.rootIndex()).data().toString(), Q(home->Path()));

  QSignalSpy dirChanged(&folders, &TMRDirectoryListbox::DirectoryChanged);
  folders.SetDirectory(Q(home->File("pics")));
  EXPECT_EQ(dirChanged.count(), 1);
  EXPECT_EQ(folders.Directory(), Q(home->File("pics")));
  EXPECT_EQ(list.Directory(), Q(home->File("pics")));
  WaitFilled(list);
  // The file two.bmp lies one level deeper and must not appear, since the list does not descend
  // into subfolders.
  EXPECT_EQ(Names(list), std::vector<QString>{"one.bmp"});
  // Folders only, hidden ones left out.
  const QPersistentModelIndex pics = folders.currentIndex();
  ASSERT_TRUE(WaitUntil([&] { return folders.model()->rowCount(pics) > 0; }));
  // The wait above ends at the first row. This extra time lets a wrongly shown .secret arrive
  // before the rows are counted.
  QTest::qWait(100);
  ASSERT_EQ(folders.model()->rowCount(pics), 1);
  EXPECT_EQ(folders.model()->index(0, 0, pics).data().toString(), "holiday");

  // A folder that does not exist changes nothing.
  folders.SetDirectory(Q(home->File("gone")));
  EXPECT_EQ(folders.Directory(), Q(home->File("pics")));
  EXPECT_EQ(dirChanged.count(), 1);

  // A folder outside the drive moves the drive list to the drive that holds it.
  folders.SetDirectory(Q(other.Path()));
  // The other folder is not under the home folder, so the root is the drive that holds it.
  EXPECT_EQ(drives.Drive(), "/");
  EXPECT_EQ(folders.Drive(), "/");
  // Moving the drive to the root must not reset the folder to the top of that drive.
  EXPECT_EQ(folders.Directory(), Q(other.Path()));
  WaitFilled(list);
  EXPECT_EQ(Names(list), std::vector<QString>{"three.bmp"});

  // And back: choosing the drive by the path of a folder inside it.
  drives.SetDrive(Q(home->File("pics/holiday")));
  // Both the root and the home folder contain this path, and the closer one is chosen.
  EXPECT_EQ(drives.Drive(), Q(home->Path()));
  // The path just picks the drive. The folders go to the top of it, not to pics/holiday.
  EXPECT_EQ(folders.Directory(), Q(home->Path()));
  EXPECT_EQ(list.Directory(), Q(home->Path()));
}

TEST_F(LinkedControlsTest, AFolderMadeAfterTheTreeReadItsParentStaysChosen) {
  // A tree that shows a folder reads its parent on a thread of its own. A folder made beside it
  // after that read, then shown, is dropped from the tree when the read's result comes in, and
  // the tree moves its current row to a neighbour: the folder chosen, and the file list with it,
  // must stay put.
  MakeFolder(home->File("start"));
  for (int i = 0; i < 3; ++i) {
    TMRDirectoryListbox folders;
    TMRFileListBox list;
    folders.SetFileList(&list);
    folders.show();
    folders.SetDirectory(Q(home->File("start")));
    // The read is done meanwhile; its result waits for the event loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string made = home->File("made" + std::to_string(i));
    MakeFolder(made);
    folders.SetDirectory(Q(made));
    QTest::qWait(300);  // the result comes in
    EXPECT_EQ(folders.Directory(), Q(made));
    EXPECT_EQ(list.Directory(), Q(made));
  }
}

TEST_F(LinkedControlsTest, ALongHomeFolderDoesNotWidenTheDriveBox) {
  // The home folder is an entry like the others: however long its path, the box asks no more
  // room for it, so the windows around it keep their size.
  const std::string deep = home->File(std::string(150, 'h'));
  MakeFolder(deep);
  qputenv("HOME", QByteArray::fromStdString(deep));
  TMRDriveCombobox drives;
  ASSERT_GE(drives.findText(Q(deep)), 1);
  EXPECT_LT(drives.sizeHint().width(), drives.fontMetrics().horizontalAdvance(Q(deep)) / 4);
}

TEST_F(LinkedControlsTest, ClickingAFolderListsItsFiles) {
  MakeFolder(home->File("a"));
  MakeFolder(home->File("b"));
  WriteFile(home->File("b/in_b.bmp"), "");
  TMRDirectoryListbox folders;
  TMRFileListBox list;
  list.SetMask("*.*");
  folders.SetFileList(&list);
  folders.resize(300, 300);
  folders.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&folders));
  folders.SetDirectory(Q(home->Path()));
  // Persistent because the children of this row arrive and are sorted while the test waits.
  const QPersistentModelIndex top = folders.currentIndex();
  // The folders come as they are read, then sorted.
  auto name = [&](int row) { return folders.model()->index(row, 0, top).data().toString(); };
  ASSERT_TRUE(WaitUntil(
      [&] { return folders.model()->rowCount(top) == 2 && name(0) == "a" && name(1) == "b"; }));
  // Taken after the sorting is done, and used before the event loop can change the rows again.
  const QModelIndex b = folders.model()->index(1, 0, top);
  // visualRect is empty for a row outside the viewport, and a click at its centre would miss the
  // folder.
  folders.scrollTo(b);
  QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, folders.visualRect(b).center());
  EXPECT_EQ(folders.Directory(), Q(home->File("b")));
  WaitFilled(list);
  EXPECT_EQ(Names(list), std::vector<QString>{"in_b.bmp"});
}

TEST(FilterCombo, ChoosingAFilterSetsTheListsMask) {
  TMRFilterCombobox filter;
  TMRFileListBox list;
  // Descriptions and masks alternate between the bars, so these six parts make three entries. The
  // semicolon separates patterns within one mask.
  filter.SetFilter("Pictures (*.BMP, *.JPG)|*.BMP;*.JPG|Bitmaps|*.BMP|Everything|*.*");
  ASSERT_EQ(filter.count(), 3);
  EXPECT_EQ(filter.itemText(1), "Bitmaps");
  // Setting the filter selects its first entry without a choice by the user.
  EXPECT_EQ(filter.Mask(), "*.BMP;*.JPG");
  // Linking passes the current mask on at once, so the list need not wait for the next choice.
  filter.SetFileList(&list);
  EXPECT_EQ(list.Mask(), "*.BMP;*.JPG");
  filter.setCurrentIndex(2);
  EXPECT_EQ(filter.Mask(), "*.*");
  EXPECT_EQ(list.Mask(), "*.*");
  // By the user's keys too.
  filter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&filter));
  filter.setFocus();
  QTest::keyClick(&filter, Qt::Key_Up);
  EXPECT_EQ(filter.currentIndex(), 1);
  EXPECT_EQ(list.Mask(), "*.BMP");
  // A list's mask set directly stays until the next choice.
  list.SetMask("*.TGA");
  // The link runs one way: a mask set on the list does not change the filter's entry.
  EXPECT_EQ(filter.Mask(), "*.BMP");
  filter.setCurrentIndex(0);
  EXPECT_EQ(list.Mask(), "*.BMP;*.JPG");
}

}  // namespace

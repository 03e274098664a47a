/*
 * Drives the file dialogs as a user would and checks how mask lists become Qt name filters. Two
 * tests call QtNameFilters directly, one for its text and one against files on disk. The others
 * set up an OnModal step and then call Run, which blocks until the step has closed the dialog, and
 * check the name and acceptance that come back. The step has to exist before Run, since nothing
 * else would answer the dialog.
 */
#include "desktop/file_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <algorithm>

#include "desktop/modal_step.h"
#include "support/test_support.h"

namespace {

using platform::FileDialogRequest;
using platform::FileDialogResult;
using testing_support::OnModal;
using testing_support::TempDir;

// A letter turns into a two-case set, so *.BMP becomes *.[bB][mM][pP], while digits and wildcards
// stay and *.* becomes a plain *. A literal bracket is written as a set of its own, [[] or []],
// and a space inside a mask becomes ? because Qt splits globs at spaces. An empty description
// takes the mask as its text; a description with no mask, or with empty ones, gives no filter.
TEST(QtNameFiltersTest, TranslatesEachPairToACaseInsensitiveQtFilter) {
  const struct {
    std::string filter;
    QStringList expected;
  } cases[] = {
      {"Bitmap (*.BMP)|*.BMP|JPEG (*.JPG)|*.JPG|All Files (*.*)|*.*",
       {"Bitmap (*.BMP) (*.[bB][mM][pP])", "JPEG (*.JPG) (*.[jJ][pP][gG])", "All Files (*.*) (*)"}},
      {"Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*",
       {"Video For Windows (AVI) (*.[aA][vV][iI])", "All Files (*.*) (*)"}},
      {"Images|*.BMP;*.JPG; *.TGA", {"Images (*.[bB][mM][pP] *.[jJ][pP][gG] *.[tT][gG][aA])"}},
      {"Sound|*.MP3|Odd|clip?[1].*|Spaced|my file.txt",
       {"Sound (*.[mM][pP]3)", "Odd ([cC][lL][iI][pP]?[[]1[]].*)",
        "Spaced ([mM][yY]?[fF][iI][lL][eE].[tT][xX][tT])"}},
      {"|*.LST", {"*.LST (*.[lL][sS][tT])"}},
      {"A|*.A|Left without mask", {"A (*.[aA])"}},
      {"Empty masks|;;|B|*.B", {"B (*.[bB])"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::QtNameFilters(c.filter), c.expected) << c.filter;
}

// The names a filter's globs list in folder, read the way QFileDialog reads them.
QStringList Listed(const QString& folder, const QString& qtFilter) {
  // The last parenthesis is the one to take, for a description may have its own: "All Files (*.*)
  // (*)" must give "*". The length leaves out both parentheses: "A (*.[aA])" has 10 characters and
  // opens at 2, so 6 are taken from position 3.
  const qsizetype open = qtFilter.lastIndexOf('(');
  const QStringList globs =
      qtFilter.mid(open + 1, qtFilter.size() - open - 2).split(' ', Qt::SkipEmptyParts);
  QDir dir(folder);
  // Without CaseSensitive QDir would match the globs in either case by itself, and the letter sets
  // would go untested.
  dir.setFilter(QDir::Files | QDir::CaseSensitive);
  // Sorting by name without IgnoreCase puts capitals first, hence CLIP2.AVI, Clip3.Avi, clip.avi
  // in the expected list.
  dir.setSorting(QDir::Name);
  return dir.entryList(globs);
}

TEST(QtNameFiltersTest, MasksListNamesOfEveryCase) {
  TempDir dir;
  // The bare name "avi" has no dot and must stay out of *.AVI; "[1].bmp" is found only when its
  // brackets are taken literally, since as a set [1] would stand for the single character 1.
  for (const char* name :
       {"clip.avi", "CLIP2.AVI", "Clip3.Avi", "x.txt", "README", "[1].bmp", "pic.Jpg", "avi"}) {
    testing_support::WriteFile(dir.File(name), "x");
  }
  const QString folder = QString::fromStdString(dir.Path());
  const QStringList filters = desktop::QtNameFilters(
      "AVI|*.AVI|Pictures|*.BMP;*.JPG|Bracket|[1].BMP|All Files (*.*)|*.*|Starred|*.");
  // The indexes below need all five filters, so a wrong count ends the test here.
  ASSERT_EQ(filters.size(), 5);
  EXPECT_EQ(Listed(folder, filters[0]), (QStringList{"CLIP2.AVI", "Clip3.Avi", "clip.avi"}));
  EXPECT_EQ(Listed(folder, filters[1]), (QStringList{"[1].bmp", "pic.Jpg"}));
  EXPECT_EQ(Listed(folder, filters[2]), (QStringList{"[1].bmp"}));
  EXPECT_EQ(Listed(folder, filters[3]).size(), 8) << "*.* takes names without a dot too";
  // README and avi have no dot, and the mask "*." does not list them.
  EXPECT_EQ(Listed(folder, filters[4]), QStringList{});
}

class FileDialogsTest : public ::testing::Test {
 protected:
  QString Folder() const { return QString::fromStdString(dir_.Path()); }
  // The name is a mask on purpose: a cancelled run hands "*.AVI" back, which no accepted run in
  // these tests returns.
  FileDialogRequest Save(const std::string& filter, const std::string& ext) const {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Save;
    r.title = "Make AVI ...";
    r.filter = filter;
    r.defaultExt = ext;
    r.fileName = "*.AVI";
    r.initialFolder = dir_.Path();
    return r;
  }
  // This is the object name Qt gives the name box in its own dialog; a native dialog has no such
  // child.
  static QLineEdit* NameBox(QFileDialog* d) { return d->findChild<QLineEdit*>("fileNameEdit"); }
  // Types a name into the name box and presses Enter.
  static void Enter(QFileDialog* d, const QString& name) {
    NameBox(d)->setText(name);
    // The key is handled before this call returns, including a message box the name may bring up,
    // so a step for that box must already be waiting.
    QTest::keyClick(NameBox(d), Qt::Key_Return);
  }

  TempDir dir_;
  QWidget owner_;
  // Declared after owner_, whose address it takes.
  desktop::TQtFileDialogs dialogs_{&owner_};
};

const std::string kAviFilter = "Video For Windows (AVI)|*.AVI|All Files (*.*)|*.*";

TEST_F(FileDialogsTest, OpensWithTheRequestsTitleFiltersFolderAndName) {
  TempDir other;
  FileDialogRequest r;
  r.title = " Open File List ...";
  r.filter = "File List (*.LST)|*.LST|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";
  r.initialFolder = dir_.Path();
  // A mask leaves the name box empty, and a full path moves the dialog to the file's folder. When
  // that folder does not exist, the initial folder is used and the name alone is kept.
  const struct {
    std::string fileName;
    QString folder, nameBox;
  } cases[] = {
      {"", Folder(), ""},
      {"*.AVI", Folder(), ""},
      {"frames.lst", Folder(), "frames.lst"},
      {other.File("old.lst"), QString::fromStdString(other.Path()), "old.lst"},
      {"/no/such/folder/x.lst", Folder(), "x.lst"},
  };
  for (const auto& c : cases) {
    r.fileName = c.fileName;
    // A step acts once, so each case needs a new one.
    auto step = OnModal<QFileDialog>([&](QFileDialog* d) {
      EXPECT_EQ(d->windowTitle(), " Open File List ...");
      EXPECT_EQ(d->parentWidget(), &owner_);
      EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
      EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
      EXPECT_EQ(d->directory().absolutePath(), c.folder) << c.fileName;
      EXPECT_EQ(NameBox(d)->text(), c.nameBox) << c.fileName;
      auto* types = d->findChild<QComboBox*>("fileTypeCombo");
      QStringList shown;
      for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
      // The list shows the descriptions without the globs that QtNameFilters adds.
      EXPECT_EQ(shown, (QStringList{"File List (*.LST)", "Text File (*.TXT)", "All Files (*.*)"}));
      EXPECT_EQ(types->currentIndex(), 0);
      QTest::keyClick(d, Qt::Key_Escape);
    });
    const FileDialogResult result = dialogs_.Run(r);
    EXPECT_TRUE(step->Ran());
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.fileName, c.fileName) << "a cancelled dialog keeps the name it had";
  }
}

TEST_F(FileDialogsTest, TheDialogListsFilesOfEveryCaseForAMask) {
  for (const char* name : {"clip.avi", "CLIP2.AVI", "x.txt"}) {
    testing_support::WriteFile(dir_.File(name), "x");
  }
  FileDialogRequest r;
  r.filter = kAviFilter;
  r.initialFolder = dir_.Path();
  QStringList listed;
  auto step = OnModal<QFileDialog>([&](QFileDialog* d) {
    auto* model = d->findChild<QFileSystemModel*>();
    const QModelIndex root = model->index(Folder());
    // The model reads the folder in the background, so the rows are polled for up to 300 times 10
    // ms, about 3 seconds. This wait does not use up the step's own limit, whose timer is stopped
    // while it acts.
    for (int i = 0; i < 300 && model->rowCount(root) < 2; ++i) QTest::qWait(10);
    QTest::qWait(50);  // anything more the watcher would still bring
    for (int row = 0; row < model->rowCount(root); ++row) {
      listed << model->fileName(model->index(row, 0, root));
    }
    Enter(d, "clip.avi");
  });
  const FileDialogResult result = dialogs_.Run(r);
  // The order of the model's rows is not under test.
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"CLIP2.AVI", "clip.avi"}));
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.fileName, dir_.File("clip.avi"));
  // Filter indexes count from 1.
  EXPECT_EQ(dialogs_.LastFilterIndex(), 1);
}

TEST_F(FileDialogsTest, AnOpenDialogTakesOnlyAFileThatExists) {
  FileDialogRequest r;
  r.filter = kAviFilter;
  r.initialFolder = dir_.Path();
  r.fileName = "*.AVI";
  bool stayedOpen = false;
  // The warning opens inside Enter, while the other step is still acting, so both steps must be
  // ready before Run. Each one ignores the other's dialog because of its type.
  auto warning =
      OnModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
  auto step = OnModal<QFileDialog>([&](QFileDialog* d) {
    Enter(d, "missing.avi");
    // Lets a close that is still pending take effect, so that the check sees the final state.
    QApplication::processEvents();
    stayedOpen = d->isVisible();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  const FileDialogResult result = dialogs_.Run(r);
  EXPECT_TRUE(warning->Ran());
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(result.accepted);
  EXPECT_EQ(result.fileName, "*.AVI");
}

TEST_F(FileDialogsTest, ADefaultExtensionGoesOnATypedNameWithoutOne) {
  // The extension is taken with or without its leading dot. A name that already has one keeps it,
  // even if it differs from the default, and an empty default adds nothing.
  const struct {
    std::string ext;
    QString typed;
    std::string chosen;
  } cases[] = {
      {"AVI", "movie", "movie.AVI"},     {".AVI", "movie", "movie.AVI"},
      {"AVI", "movie.avi", "movie.avi"}, {"AVI", "movie.mkv", "movie.mkv"},
      {"", "picture", "picture"},
  };
  for (const auto& c : cases) {
    auto step = OnModal<QFileDialog>([&](QFileDialog* d) {
      EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
      Enter(d, c.typed);
    });
    const FileDialogResult result = dialogs_.Run(Save(kAviFilter, c.ext));
    EXPECT_TRUE(result.accepted) << c.chosen;
    EXPECT_EQ(result.fileName, dir_.File(c.chosen));
  }
}

TEST_F(FileDialogsTest, OverwritingAsksOnlyWhenTheRequestSaysSo) {
  testing_support::WriteFile(dir_.File("old.AVI"), "x");
  const struct {
    bool prompt;
    const char* answer;  // to the question, if one comes
    bool asked, accepted;
  } cases[] = {
      {true, "no", true, false},
      {true, "yes", true, true},
      {false, "yes", false, true},
  };
  for (const auto& c : cases) {
    FileDialogRequest r = Save(kAviFilter, "AVI");
    r.overwritePrompt = c.prompt;
    std::string question;
    // Not required, because the case without a prompt must pass with no question at all; Ran()
    // then tells the cases apart.
    auto ask = OnModal<QMessageBox>(
        [&](QMessageBox* box) {
          question = box->text().toStdString();
          const bool yes = std::string(c.answer) == "yes";
          QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
        },
        /*required=*/false, 3000);
    auto step = OnModal<QFileDialog>([&](QFileDialog* d) {
      Enter(d, "old");  // the default extension makes it old.AVI, which exists
      QApplication::processEvents();
      // After "no" the file dialog is still open and must be cancelled; after "yes" it has already
      // closed.
      if (d->isVisible()) QTest::keyClick(d, Qt::Key_Escape);
    });
    const FileDialogResult result = dialogs_.Run(r);
    EXPECT_EQ(ask->Ran(), c.asked) << c.prompt << c.answer;
    if (c.asked) {
      EXPECT_NE(question.find("old.AVI"), std::string::npos) << question;
    }
    EXPECT_EQ(result.accepted, c.accepted) << c.prompt << c.answer;
    EXPECT_EQ(result.fileName, c.accepted ? dir_.File("old.AVI") : "*.AVI");
  }
}

TEST_F(FileDialogsTest, PickingAFilterSpellsTheTypedExtensionAsTheFilterDoes) {
  // The default extension is empty, so a change of extension can come only from the filter.
  FileDialogRequest r = Save("Bitmap (*.BMP)|*.BMP|JPEG (*.JPG)|*.JPG|All Files (*.*)|*.*", "");
  QString afterJpeg, afterAll;
  auto step = OnModal<QFileDialog>([&](QFileDialog* d) {
    NameBox(d)->setText("pic.bmp");
    auto* types = d->findChild<QComboBox*>("fileTypeCombo");
    QTest::keyClick(types, Qt::Key_Down);
    QApplication::processEvents();
    afterJpeg = NameBox(d)->text();
    QTest::keyClick(types, Qt::Key_Down);
    QApplication::processEvents();
    afterAll = NameBox(d)->text();
    // Back from All Files to JPEG, the second filter, which is why the last index is 2.
    QTest::keyClick(types, Qt::Key_Up);
    QApplication::processEvents();
    QTest::keyClick(NameBox(d), Qt::Key_Return);
  });
  const FileDialogResult result = dialogs_.Run(r);
  EXPECT_EQ(afterJpeg, "pic.JPG");
  EXPECT_EQ(afterAll, "pic.JPG") << "All Files has no extension to give";
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.fileName, dir_.File("pic.JPG"));
  EXPECT_EQ(dialogs_.LastFilterIndex(), 2);
}

}  // namespace

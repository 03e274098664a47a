// The print dialog itself: what it offers, the PDF file's name it proposes, and its cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/media_judge.h"
#include "support/test_support.h"
#include "tools/printing.h"
#include "ui/window_fixture.h"

namespace {

using tools::TPrintLayout;

class PrintDialog : public window_testing::WindowFixture {
 protected:
  std::string Picture(int n) {
    const std::string path = dir.File("p" + std::to_string(n) + ".bmp");
    testing_support::WriteBmp(path, 16, 12, 24, [n](int, int) { return uint32_t(n) * 0x203040u; });
    return path;
  }
  desktop::TMainWindowServices& Host() { return window->ToolServices(); }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
};

// Without any printer installed the dialog still prints to a PDF file; closed, it prints nothing.
TEST(PrintDialogAlone, OffersAPdfFileAndCanBeCancelled) {
  QPrinter printer(QPrinter::HighResolution);
  bool offered = false;
  bool closed = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
      for (int i = 0; i < box->count(); ++i)
        offered |= box->itemText(i).contains("Print to File (PDF)");
    dialog->reject();
    closed = true;
  });
  EXPECT_FALSE(tools::ChoosePrinterInDialog(printer, nullptr));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(offered);
}

// The print dialog offers the PDF under a plain name: the list file's base name (or the
// program's) and the layout, in the home folder at first and then where the last PDF went.
TEST_F(PrintDialog, OffersAPlainPdfNameInTheLastFolder) {
  for (int n = 1; n <= 4; ++n) window->AppendFrame(Picture(n));
  std::string offered;
  std::string saveAs;  // accept the dialog writing here; "" cancels it
  tools::ScopedPrinterChoice dialog{[&](QPrinter& printer, QWidget* parent) {
    QTimer::singleShot(0, [&] {
      auto* shown = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!shown) return;
      auto* file = shown->findChild<QLineEdit*>("filename");
      offered = file ? file->text().toStdString() : "<no file field>";
      if (saveAs.empty()) return shown->reject();
      file->setText(QString::fromStdString(saveAs));
      shown->accept();
    });
    return tools::ChoosePrinterInDialog(printer, parent);
  }};
  const std::string home = QDir::homePath().toStdString();
  const std::string elsewhere = dir.File("pdfs");
  std::filesystem::create_directory(elsewhere);
  const std::string list = dir.File("my holiday #2.lst");
  const std::vector<std::string> names = window->FrameList().Entries();
  std::string lines;
  for (const std::string& name : names) lines += name + "\n";
  testing_support::WriteFile(list, lines);

  struct Case {
    const char* what;
    std::function<void()> print;
    std::string offered;
    std::string saveAs;
  } cases[] = {
      {"no list file, in rows",
       [&] { tools::PrintAllImages(Host(), TPrintLayout::Rows, names, nullptr, nullptr); },
       home + "/Reelsmith-4-rows.pdf", elsewhere + "/first.pdf"},
      {"a list file read, one column per page, after a PDF went elsewhere",
       [&] {
         ASSERT_TRUE(window->ReadListFile(list));
         tools::PrintAllImages(Host(), TPrintLayout::OneColumnPerPage,
                               window->FrameList().Entries(), nullptr, nullptr);
       },
       elsewhere + "/my-holiday-2-8-column-per-page.pdf", ""},
      {"one image fitted, cancelled before: the folder stays",
       [&] {
         window->DPanel->ShowPreviewOfFile(names[0]);
         tools::PrintFitToPage(Host(), *Host().PreviewPicture());
       },
       elsewhere + "/my-holiday-2-fit-to-page.pdf", ""},
      {"each image at screen size, after a new project",
       [&] {
         window->StartNewProject();
         tools::PrintAllImages(Host(), TPrintLayout::EachScreenSize, names, nullptr, nullptr);
       },
       elsewhere + "/Reelsmith-4-screen-size.pdf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    offered.clear();
    saveAs = c.saveAs;
    c.print();
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(Exists(c.saveAs), !c.saveAs.empty());
  }
}

}  // namespace

// The print jobs on a real main window, printed to PDF files on an 8 x 11 inch page at 100 dpi
// (800 x 1100 device pixels) and judged by poppler: pdfinfo for pages and titles, pdftoppm's
// rendering at the same resolution for where each picture landed and in which colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "image/packed_dib.h"
#include "support/bmp_fixtures.h"
#include "support/media_judge.h"
#include "support/scripted_services.h"
#include "tools/dib_qimage.h"
#include "tools/printing.h"
#include "ui/window_fixture.h"

namespace {

using testing_support::Rgb;
using tools::TPrintLayout;

// Both the printer choice and pdftoppm take this value, so one rendered pixel is one device pixel
// and the measured places can be compared with the layout's numbers without scaling.
constexpr int kDpi = 100;

// A distinct colour for picture n, far from the white page.
Rgb Colour(int n) {
  // Neighbouring numbers differ by 13 in red and 11 in green, 24 in sum, far more than the 6 that
  // FindPictures tolerates. Keep n at 17 or below: 30 + 13 x 18 = 264 would wrap in a byte.
  return {static_cast<uint8_t>(30 + 13 * n), static_cast<uint8_t>(200 - 11 * n),
          static_cast<uint8_t>((60 + 47 * n) % 200)};
}

// Position and size in rendered pixels, measured from the top left corner of the page.
struct Box {
  int page = 0;  // 1-based
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The pages of a PDF as pdftoppm renders them at the printer's resolution.
std::vector<QImage> Render(const std::string& pdf, const std::string& folder) {
  const std::string prefix = folder + "/page";
  std::vector<QImage> pages;
  // A failed rendering gives no pages, so the callers' checks on what was found fail instead of
  // reading old images.
  if (testing_support::RunProgram({"pdftoppm", "-r", std::to_string(kDpi), "-png", pdf, prefix}) !=
      0)
    return pages;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("page")) files.push_back(entry.path());
  // A directory is listed in no particular order. pdftoppm pads its page numbers to equal width,
  // so sorting by name gives page order, on which the page numbers in FindPictures rest.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    pages.emplace_back(QString::fromStdString(file));
    // The image is already in memory. Left behind, the file would be taken for a page of the next
    // document, since tests render several PDFs into the same folder.
    std::filesystem::remove(file);
  }
  return pages;
}

// Where each of the colours shows on the pages (anti-aliased edges are left out).
std::map<int, std::vector<Box>> FindPictures(const std::vector<QImage>& pages, int colours) {
  std::map<int, std::vector<Box>> found;
  for (size_t p = 0; p < pages.size(); ++p) {
    // With 32 bits a pixel, a scan line can be read as an array of QRgb whatever format the PNG
    // had.
    const QImage page = pages[p].convertToFormat(QImage::Format_RGB32);
    // Started afresh for each page, so a picture printed on two pages yields two boxes, not one
    // box stretched over both.
    std::map<int, QRect> boxes;
    for (int y = 0; y < page.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
      for (int x = 0; x < page.width(); ++x) {
        for (int n = 1; n <= colours; ++n) {
          const Rgb c = Colour(n);
          if (std::abs(qRed(line[x]) - c.r) + std::abs(qGreen(line[x]) - c.g) +
                  std::abs(qBlue(line[x]) - c.b) <=
              6) {
            // Uniting with a null QRect gives the other rectangle, so the first matching pixel
            // starts the box and later ones grow it. Two copies on one page would merge into a
            // single larger box, which the callers' size checks would show.
            boxes[n] |= QRect(x, y, 1, 1);
            break;
          }
        }
      }
    }
    // A colour that was not seen gets no entry, so callers test count() or size() before they use
    // at().
    for (const auto& [n, r] : boxes)
      found[n].push_back({static_cast<int>(p + 1), r.x(), r.y(), r.width(), r.height()});
  }
  return found;
}

// Turns pdfinfo's "name: value" lines into a map. If the program fails the map is empty, and at()
// on it throws, which gtest counts as a failure of the test.
std::map<std::string, std::string> PdfInfo(const std::string& pdf) {
  std::string out;
  std::map<std::string, std::string> info;
  if (testing_support::RunProgram({"pdfinfo", pdf}, &out) != 0) return info;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Only the first colon divides the line, so a value may hold colons itself. "Pages:   2"
    // becomes "Pages" and "2", the padding being skipped.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return info;
}

// Runs print jobs on the fixture's window with the print dialog replaced by a choice that leads to
// a PDF file in the test's folder. Tests steer it through cancelDialog and target, and read from
// asked how often a printer was requested.
class Printing : public window_testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Screen size on paper scales by the page's long side over the screen's: 1100 / 800 = 1.375,
    // so 160 x 120 becomes 220 x 165. Another screen would shift the expected places, and a fatal
    // failure here keeps the test body from running.
    ASSERT_EQ(std::max(screen.width(), screen.height()), 800)
        << "the expected places assume the offscreen screen's 800 pixels";
    std::filesystem::create_directories(dir.File("render"));
  }

  // A picture of one colour (n), or of palette index 1 at 8 bits.
  std::string Picture(int n, int w = 160, int h = 120, int bits = 24) {
    // The name depends on n alone, so a second call with the same n overwrites the earlier file,
    // even at another size.
    const std::string path = dir.File("p" + std::to_string(n) + ".bmp");
    const Rgb c = Colour(n);
    if (bits == 8) {
      // Index 0 is white and unused by the pixels. A mix-up of palette entries would make the
      // picture vanish into the page, and FindPictures would not find it.
      testing_support::WriteBmp(path, w, h, 8, [](int, int) { return 1u; },
                                {Rgb{255, 255, 255}, c});
    } else {
      testing_support::WriteBmp(path, w, h, bits,
                                [c](int, int) { return testing_support::Pack(c); });
    }
    return path;
  }
  void AddPictures(int count) {
    // Even pictures have another size: a tiled job prints them at the first one's.
    for (int n = 1; n <= count; ++n) window->AppendFrame(n % 2 ? Picture(n) : Picture(n, 90, 200));
  }
  // The first document has the chosen name itself; later ones carry their number before the
  // extension, as in out-3.pdf.
  std::string Pdf(int n = 1) const {
    return n == 1 ? dir.File("out.pdf") : dir.File("out-" + std::to_string(n) + ".pdf");
  }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
  desktop::TMainWindowServices& Host() { return window->ToolServices(); }

  int asked = 0;
  bool cancelDialog = false;
  // Read when a printer is asked for, not when the fixture is built, so a test may set another
  // path before it starts a job.
  std::string target = dir.File("out.pdf");
  // Returning false is what a closed dialog reports. The count goes up before that, so cancelled
  // requests are included in asked.
  tools::ScopedPrinterChoice choice{[this](QPrinter& printer, QWidget* parent) {
    ++asked;
    if (cancelDialog) return false;
    return tools::PdfFileChoice(target, 8, 11, kDpi)(printer, parent);
  }};
};

std::string LayoutName(TPrintLayout layout) {
  // Indexed by the enum's value, so the order here must follow the order of TPrintLayout.
  const char* names[] = {"Rows",          "Columns",       "OneRowPerPage", "OneColumnPerPage",
                         "EachFitToPage", "EachScreenSize"};
  return names[static_cast<int>(layout)];
}

struct Place {
  int image;  // 1-based
  int page;
  int x, y;
};

// The label is the one left standing after the job, so it names the last page begun. The places
// are samples; the test checks the sizes of the 16 pictures separately.
struct TiledCase {
  TPrintLayout layout;
  int pages;
  const char* title;
  const char* lastPageLabel;
  std::vector<Place> places;
};

class TiledJobs : public Printing, public ::testing::WithParamInterface<TiledCase> {};

// 16 pictures; every one at 220 x 165 (160 x 120 at 1100 / 800 of the screen), cells of 232 x
// 177 with margins 52 and 107: three across, five down.
TEST_P(TiledJobs, PagesTitlesAndPlaces) {
  REQUIRE_JUDGE("pdfinfo", "pdftoppm");
  const TiledCase& c = GetParam();
  AddPictures(16);
  // Both start at the opposite of what is expected, so the test also fails if the job never lets
  // messages through. Each pass overwrites them, and the last one is judged.
  bool busyMeanwhile = false;
  bool gaugeMeanwhile = true;
  scripted.onProcessMessages = [&] {
    busyMeanwhile = window->Busy();
    gaugeMeanwhile = window->BuildGauge->Visible();
  };
  // Joins the menu's hook to the real job, so the test covers the way from the menu item to the
  // printed page.
  window->Tools.PrintAll = [this](int layout) {
    tools::PrintAll(Host(), static_cast<TPrintLayout>(layout));
  };
  // Opening the menu refreshes which items are enabled, and a disabled action ignores trigger().
  window->ImageMenuOpening();
  // Uses the layout's number as a position in the menu. That needs the tiled layouts to stand
  // first, in enum order, with no separator between them.
  window->PrintAllMenu->actions().at(static_cast<int>(c.layout))->trigger();

  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(busyMeanwhile);
  EXPECT_FALSE(gaugeMeanwhile) << "the tiled jobs hide the gauge";
  EXPECT_FALSE(window->Busy());
  EXPECT_TRUE(window->BuildGauge->Visible());
  EXPECT_TRUE(scripted.Messages().empty());
  EXPECT_EQ(window->FileNameLabel->Caption(), c.lastPageLabel);
  EXPECT_EQ(window->FileSizeLabel->Caption(), "Drawing 16");
  const auto info = PdfInfo(Pdf());
  EXPECT_EQ(info.at("Pages"), std::to_string(c.pages));
  EXPECT_EQ(info.at("Title"), c.title);
  // PDF points are 1/72 inch: 8 x 72 = 576 and 11 x 72 = 792.
  EXPECT_EQ(info.at("Page size"), "576 x 792 pts");

  const auto found = FindPictures(Render(Pdf(), dir.File("render")), 16);
  ASSERT_EQ(found.size(), 16u);
  for (const auto& [n, boxes] : found) {
    // One box per colour means that no picture was printed on two pages. Even pictures are 90 x
    // 200 on file, yet must measure 220 x 165 like the first.
    ASSERT_EQ(boxes.size(), 1u) << "picture " << n;
    EXPECT_NEAR(boxes[0].w, 220, 1) << "picture " << n;
    EXPECT_NEAR(boxes[0].h, 165, 1) << "picture " << n;
  }
  for (const Place& p : c.places) {
    const Box& b = found.at(p.image)[0];
    EXPECT_EQ(b.page, p.page) << "picture " << p.image;
    EXPECT_NEAR(b.x, p.x, 1) << "picture " << p.image;
    EXPECT_NEAR(b.y, p.y, 1) << "picture " << p.image;
  }
}

// Columns start at 52, 284 and 516, rows at 107 and every 177 below, the fifth at 107 + 4 x 177 =
// 815. A page holds 15, so the 16th picture proves the page change. One row a page needs 16 / 3
// rounded up, 6 pages; one column a page needs 16 / 5 rounded up, 4.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiledJobs,
    ::testing::Values(
        TiledCase{TPrintLayout::Rows,
                  2,
                  "#1-16 (Rows)",
                  "Creating page #2",
                  {{1, 1, 52, 107},
                   {2, 1, 284, 107},
                   {3, 1, 516, 107},
                   {4, 1, 52, 284},
                   {15, 1, 516, 815},
                   {16, 2, 52, 107}}},
        TiledCase{TPrintLayout::Columns,
                  2,
                  "#1-16 (Columns)",
                  "Creating page 2",
                  {{1, 1, 52, 107},
                   {2, 1, 52, 284},
                   {5, 1, 52, 815},
                   {6, 1, 284, 107},
                   {15, 1, 516, 815},
                   {16, 2, 52, 107}}},
        // Rows at 1100 / 2 - 165 / 2.
        TiledCase{TPrintLayout::OneRowPerPage,
                  6,
                  "#1-16 (Row/Page)",
                  "Creating page 6",
                  {{1, 1, 52, 468}, {3, 1, 516, 468}, {4, 2, 52, 468}, {16, 6, 52, 468}}},
        // Columns at (800 - 220) / 2.
        TiledCase{TPrintLayout::OneColumnPerPage,
                  4,
                  "#1-16 ( Column/Page )",
                  "Creating page 4",
                  {{1, 1, 290, 107}, {5, 1, 290, 815}, {6, 2, 290, 107}, {16, 4, 290, 107}}}),
    [](const auto& info) { return LayoutName(info.param.layout); });

// The label lists are whole histories in order, so a missing, extra or repeated update fails the
// test.
struct EachCase {
  TPrintLayout layout;
  const char* suffix;
  Box box;  // of a 160 x 120 picture
  std::vector<std::string> pageLabels;
  std::vector<std::string> imageLabels;
};

class EachJobs : public Printing, public ::testing::WithParamInterface<EachCase> {};

// A document per picture, the second of which does not load: numbered files beside the chosen
// one, each a page with its title.
TEST_P(EachJobs, DocumentPerPicture) {
  REQUIRE_JUDGE("pdfinfo", "pdftoppm");
  const EachCase& c = GetParam();
  const std::string broken = dir.File("broken.bmp");
  testing_support::WriteFile(broken, "not a bitmap");
  const std::vector<std::string> names = {Picture(1), broken, Picture(3)};
  // Separate labels that record their texts, passed in place of the window's own, which would show
  // just the latest caption.
  platform::ScriptedStatusText pageLabel;
  platform::ScriptedStatusText imageLabel;
  tools::PrintAllImages(Host(), c.layout, names, &pageLabel, &imageLabel);

  EXPECT_EQ(asked, 1) << "one dialog for the whole job";
  EXPECT_EQ(pageLabel.history, c.pageLabels);
  EXPECT_EQ(imageLabel.history, c.imageLabels);
  // The picture that failed keeps its number: the third goes to out-3.pdf and leaves a gap at 2.
  EXPECT_FALSE(Exists(Pdf(2)));
  for (int n : {1, 3}) {
    const auto info = PdfInfo(Pdf(n));
    ASSERT_FALSE(info.empty()) << Pdf(n);
    EXPECT_EQ(info.at("Pages"), "1");
    EXPECT_EQ(info.at("Title"),
              "#" + std::to_string(n) + " p" + std::to_string(n) + ".bmp" + c.suffix);
    const auto found = FindPictures(Render(Pdf(n), dir.File("render")), 3);
    ASSERT_EQ(found.count(n), 1u);
    const Box& b = found.at(n)[0];
    EXPECT_NEAR(b.x, c.box.x, 1);
    EXPECT_NEAR(b.y, c.box.y, 1);
    EXPECT_NEAR(b.w, c.box.w, 1);
    EXPECT_NEAR(b.h, c.box.h, 1);
  }
}

// Downwards, (1100 - 600) / 2 = 250 when fitted and (1100 - 165) / 2 = 467 after truncation at
// screen size. The two layouts also word their labels differently, and only the second reports the
// picture that did not load.
INSTANTIATE_TEST_SUITE_P(Layouts, EachJobs,
                         ::testing::Values(
                             // Fitted: 800 x 600, centred down the page.
                             EachCase{TPrintLayout::EachFitToPage,
                                      " (Page size)",
                                      {1, 0, 250, 800, 600},
                                      {"Drawing 1", "Drawing 2", "Drawing 3"},
                                      {"Drawing Image #1", "Drawing Image #2", "Drawing Image #3"}},
                             // At screen size: 220 x 165 in the middle of the page.
                             EachCase{TPrintLayout::EachScreenSize,
                                      " (Scr. size)",
                                      {1, 290, 467, 220, 165},
                                      {"Create Page #1", "Create Page #2", "Unable to load #2",
                                       "Create Page #3"},
                                      {"Drawing 1", "Drawing 2", "Drawing 3"}}),
                         [](const auto& info) { return LayoutName(info.param.layout); });

TEST_F(Printing, CancelDuringATiledJobLeavesNoDocument) {
  AddPictures(6);
  int passes = 0;
  scripted.onProcessMessages = [&] {
    // Six pictures fill less than one page, so the click comes while the single document is still
    // open.
    if (++passes == 3) window->CancelBtn->click();
  };
  tools::PrintAll(Host(), TPrintLayout::Rows);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->PrintAbort);
  EXPECT_FALSE(Exists(Pdf())) << "the unfinished document is removed";
  EXPECT_FALSE(window->Busy());
  EXPECT_TRUE(window->BuildGauge->Visible());
  EXPECT_TRUE(scripted.Messages().empty());
  // The next job clears the flag and prints.
  scripted.onProcessMessages = nullptr;
  tools::PrintAll(Host(), TPrintLayout::Rows);
  EXPECT_TRUE(Exists(Pdf()));
  EXPECT_FALSE(window->PrintAbort);
}

TEST_F(Printing, CancelInTheLastPassStillDiscards) {
  AddPictures(2);
  int passes = 0;
  scripted.onProcessMessages = [&] {
    // With two pictures the click arrives when none is left to draw. The job has to look at the
    // flag once more before it finishes the document.
    if (++passes == 2) window->CancelBtn->click();
  };
  tools::PrintAll(Host(), TPrintLayout::Columns);
  EXPECT_FALSE(Exists(Pdf()));
}

// Here each picture is a document of its own, so cancelling on the second pass cannot take back
// the first, which is complete and must stay readable.
TEST_F(Printing, CancelBetweenDocumentsKeepsThoseSent) {
  REQUIRE_JUDGE("pdfinfo");
  AddPictures(3);
  int passes = 0;
  scripted.onProcessMessages = [&] {
    if (++passes == 2) window->CancelBtn->click();
  };
  tools::PrintAll(Host(), TPrintLayout::EachFitToPage);
  EXPECT_EQ(PdfInfo(Pdf(1)).at("Pages"), "1");
  EXPECT_FALSE(Exists(Pdf(2)));
  EXPECT_FALSE(window->Busy());
}

TEST_F(Printing, CancelledDialogPrintsNothing) {
  AddPictures(2);
  cancelDialog = true;
  for (int layout = 0; layout < tools::kPrintLayoutCount; ++layout)
    tools::PrintAll(Host(), static_cast<TPrintLayout>(layout));
  // One request per layout: a refusal must end that job at once, without a second dialog for the
  // next picture.
  EXPECT_EQ(asked, tools::kPrintLayoutCount);
  EXPECT_FALSE(Exists(Pdf()));
  EXPECT_TRUE(scripted.Messages().empty());
  EXPECT_FALSE(window->Busy());
  const image::TPackedDIB dib;
  EXPECT_FALSE(tools::PrintFitToPage(Host(), dib)) << "no picture: nothing asked either";
  EXPECT_EQ(asked, tools::kPrintLayoutCount);
}

// The first picture sets the cell size for a tiled job, so it is loaded before a printer is
// chosen. When that fails there is nothing to lay out, and the job ends without a question or a
// message.
TEST_F(Printing, UnloadableFirstPictureEndsATiledJobBeforeTheDialog) {
  const std::string broken = dir.File("broken.bmp");
  testing_support::WriteFile(broken, "not a bitmap");
  window->AppendFrame(broken);
  window->AppendFrame(Picture(2));
  tools::PrintAll(Host(), TPrintLayout::OneRowPerPage);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(Exists(Pdf()));
  EXPECT_TRUE(scripted.Messages().empty());
  EXPECT_FALSE(window->Busy());
}

// A picture that fails later is not looked at: its place stays empty (the failed load left no
// picture), the others are where they would be.
TEST_F(Printing, UnloadablePictureInATiledJobLeavesItsPlaceEmpty) {
  REQUIRE_JUDGE("pdftoppm");
  const std::string broken = dir.File("broken.bmp");
  testing_support::WriteFile(broken, "not a bitmap");
  for (const std::string& name : {Picture(1), broken, Picture(3)}) window->AppendFrame(name);
  tools::PrintAll(Host(), TPrintLayout::Rows);
  const auto found = FindPictures(Render(Pdf(), dir.File("render")), 3);
  ASSERT_EQ(found.count(1), 1u);
  ASSERT_EQ(found.count(3), 1u);
  // 52 and 516 are the first and third columns. Had the broken picture been skipped, the third
  // would have moved up to 284.
  EXPECT_NEAR(found.at(1)[0].x, 52, 1);
  EXPECT_NEAR(found.at(1)[0].w, 220, 1);
  EXPECT_NEAR(found.at(3)[0].x, 516, 1);
}

// A file that is gone is treated differently from one with bad contents: it raises one message.
// Leaving by that route must still clear the busy state and bring the gauge back.
TEST_F(Printing, MissingFileEndsTheJobWithItsError) {
  window->AppendFrame(Picture(1));
  window->AppendFrame(dir.File("gone.bmp"));
  window->AppendFrame(Picture(3));
  tools::PrintAll(Host(), TPrintLayout::Rows);
  EXPECT_EQ(scripted.Messages().size(), 1u);
  EXPECT_FALSE(window->Busy());
  EXPECT_TRUE(window->BuildGauge->Visible());
}

TEST_F(Printing, PrinterThatWillNotStartIsReported) {
  AddPictures(2);
  // The folder does not exist, so the printer cannot open its output although the choice itself
  // succeeded.
  target = dir.File("no/such/folder/out.pdf");
  tools::PrintAll(Host(), TPrintLayout::Columns);
  EXPECT_EQ(scripted.Messages(), std::vector<std::string>{tools::kPrinterFailedText});
  EXPECT_FALSE(window->Busy());
  // Nothing was shown in the preview during this test, so there is no picture to offer.
  const image::TPackedDIB* none = Host().PreviewPicture();
  EXPECT_EQ(none, nullptr);
}

TEST_F(Printing, SingleImageFromThePreview) {
  REQUIRE_JUDGE("pdfinfo", "pdftoppm");
  window->DPanel->ShowPreviewOfFile(Picture(4, 400, 300, 8));
  const image::TPackedDIB* picture = Host().PreviewPicture();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(tools::PrintScreenSize(Host(), *picture));
  // 400 x 300 at 1100 / 800: 550 x 412, centred.
  auto found = FindPictures(Render(Pdf(), dir.File("render")), 4);
  ASSERT_EQ(found.count(4), 1u);
  const Box& s = found.at(4)[0];
  // The width is 400 x 1.375 = 550 and the height 412.5 cut to 412, which leaves (800 - 550) / 2 =
  // 125 and (1100 - 412) / 2 = 344.
  EXPECT_NEAR(s.x, 125, 1);
  EXPECT_NEAR(s.y, 344, 1);
  EXPECT_NEAR(s.w, 550, 1);
  EXPECT_NEAR(s.h, 412, 1);
  EXPECT_EQ(PdfInfo(Pdf()).at("Pages"), "1");

  // Writes to the same out.pdf as the job before, so the first result had to be judged by now.
  ASSERT_TRUE(tools::PrintFitToPage(Host(), *picture));
  const std::vector<QImage> pages = Render(Pdf(), dir.File("render"));
  ASSERT_EQ(pages.size(), 1u);
  found = FindPictures(pages, 4);
  ASSERT_EQ(found.count(4), 1u);
  const Box& b = found.at(4)[0];
  EXPECT_NEAR(b.x, 0, 1);
  EXPECT_NEAR(b.y, 250, 1);
  EXPECT_NEAR(b.w, 800, 1);
  EXPECT_NEAR(b.h, 600, 1);
  // The palette colour itself, not a neighbour of it.
  const QRgb middle = pages[0].pixel(400, 550);
  const Rgb c = Colour(4);
  // Compared exactly, unlike the search with its tolerance of 6. The point is the middle of the
  // page, well inside the picture and away from its blended edges.
  EXPECT_EQ(Rgb(qRed(middle), qGreen(middle), qBlue(middle)), c);
  EXPECT_EQ(asked, 2);
}

// PNG pictures, with a palette and with alpha (ImageMagick makes them from the bitmap), print
// from the preview as bitmaps do: in their place, in their colour.
TEST_F(Printing, PngPicturesPrintFromThePreview) {
  REQUIRE_JUDGE("pdfinfo", "pdftoppm", "convert");
  const std::string bmp = Picture(5, 400, 300, 8);
  for (const char* format : {"PNG8:", "PNG32:"}) {
    SCOPED_TRACE(format);
    const std::string png = dir.File(std::string(format[3] == '8' ? "palette" : "alpha") + ".png");
    ASSERT_EQ(testing_support::RunProgram({"convert", bmp, format + png}), 0);
    window->DPanel->ShowPreviewOfFile(png);
    const image::TPackedDIB* picture = Host().PreviewPicture();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(tools::PrintScreenSize(Host(), *picture));
    const std::vector<QImage> pages = Render(Pdf(), dir.File("render"));
    ASSERT_EQ(pages.size(), 1u);
    const auto found = FindPictures(pages, 5);
    ASSERT_EQ(found.count(5), 1u);
    const Box& b = found.at(5)[0];
    EXPECT_NEAR(b.x, 125, 1);
    EXPECT_NEAR(b.y, 344, 1);
    EXPECT_NEAR(b.w, 550, 1);
    EXPECT_NEAR(b.h, 412, 1);
    // The palette's colour exactly; the 32-bit picture goes into the document as a JPEG, as a
    // 32-bit bitmap does.
    const int off = format[3] == '8' ? 0 : 2;
    const QRgb middle = pages[0].pixel(400, 550);
    const Rgb c = Colour(5);
    EXPECT_NEAR(qRed(middle), c.r, off);
    EXPECT_NEAR(qGreen(middle), c.g, off);
    EXPECT_NEAR(qBlue(middle), c.b, off);
  }
}

TEST_F(Printing, SingleImageWaitsForARunningJob) {
  AddPictures(3);
  window->DPanel->ShowPreviewOfFile(Picture(5));
  const image::TPackedDIB* picture = Host().PreviewPicture();
  ASSERT_NE(picture, nullptr);
  std::optional<bool> printed;
  scripted.onProcessMessages = [&] {
    // Tries to start a second job from inside the first, on its first pass only; further tries
    // would each add a message and break the count below.
    if (!printed) printed = tools::PrintFitToPage(Host(), *picture);
  };
  tools::PrintAll(Host(), TPrintLayout::Rows);
  ASSERT_TRUE(printed.has_value());
  EXPECT_FALSE(*printed);
  EXPECT_EQ(scripted.Messages(), std::vector<std::string>{tools::kPrinterBusyText});
  EXPECT_EQ(asked, 1) << "no dialog for the refused job";
  // The refusal must not disturb the running job, which gives the printer free when it ends.
  EXPECT_FALSE(tools::PrinterBusy());
}

TEST_F(Printing, MenuItemsFollowTheListAndThePreview) {
  window->ImageMenuOpening();
  EXPECT_FALSE(window->PrintAllMenu->menuAction()->isEnabled());
  EXPECT_FALSE(window->PrintScreenSizeMenu->isEnabled());
  EXPECT_FALSE(window->PrintToFitMenu->isEnabled());
  window->AppendFrame(Picture(1));
  window->ImageMenuOpening();
  EXPECT_TRUE(window->PrintAllMenu->menuAction()->isEnabled());
  EXPECT_FALSE(window->PrintScreenSizeMenu->isEnabled()) << "nothing in the preview yet";
  window->DPanel->ShowPreviewOfFile(Picture(2, 2, 2));
  window->ImageMenuOpening();
  EXPECT_TRUE(window->PrintScreenSizeMenu->isEnabled());
  EXPECT_TRUE(window->PrintToFitMenu->isEnabled());
  std::vector<int> layouts;
  int single = 0;
  window->Tools.PrintAll = [&](int layout) { layouts.push_back(layout); };
  // Adding 1 here and 10 for the other item makes 11 the sum for one call of each; a hook called
  // twice or left out gives another total.
  window->Tools.PrintScreenSize = [&] { single += 1; };
  window->Tools.PrintToFit = [&] { single += 10; };
  for (QAction* item : window->PrintAllMenu->actions())
    if (!item->isSeparator()) item->trigger();
  window->PrintScreenSizeMenu->trigger();
  window->PrintToFitMenu->trigger();
  EXPECT_EQ(layouts, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(single, 11);

  // One pixel across is too small to print singly, while the 2 x 2 picture above was accepted.
  window->DPanel->ShowPreviewOfFile(Picture(3, 1, 9));
  window->ImageMenuOpening();
  EXPECT_FALSE(window->PrintScreenSizeMenu->isEnabled()) << "one pixel wide";
  EXPECT_FALSE(window->PrintToFitMenu->isEnabled());
  window->StartNewProject();
  window->ImageMenuOpening();
  EXPECT_FALSE(window->PrintAllMenu->menuAction()->isEnabled());
}

// Every bit count the program keeps pictures in reaches the printer with its own colours.
TEST(DibToQImage, KeepsEveryColour) {
  const std::vector<uint32_t> table = {0x102030, 0xff0000, 0x00ff00, 0x0000ff,
                                       0x808080, 0x123456, 0xfedcba, 0x00ffff};
  // Two rows of 4 pixels: the top row 1 2 3 4, the bottom 5 6 7 0 (as colour indices).
  const int top[4] = {1, 2, 3, 4};
  const int bottom[4] = {5, 6, 7, 0};
  auto expected = [&](int x, int y) { return table[y == 0 ? top[x] : bottom[x]]; };
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    fixtures::BmpSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.bitCount = static_cast<uint16_t>(bits);
    const int stride = image::RowStride(4, bits);
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * 2, 0);
    const int colours = bits == 1 ? 2 : 8;
    if (bits <= 8) {
      spec.table.assign(table.begin(), table.begin() + colours);
      spec.colorsUsed = static_cast<uint32_t>(colours);
    }
    auto index = [&](int x, int y) { return (y == 0 ? top[x] : bottom[x]) % colours; };
    for (int y = 0; y < 2; ++y) {
      uint8_t* row = pixels.data() + (1 - y) * stride;  // bottom row first
      for (int x = 0; x < 4; ++x) {
        const uint32_t c = table[index(x, y)];
        const uint8_t r = c >> 16, g = (c >> 8) & 0xff, b = c & 0xff;
        if (bits == 1) row[0] |= static_cast<uint8_t>(index(x, y) << (7 - x));
        if (bits == 4) row[x / 2] |= static_cast<uint8_t>(index(x, y) << (x % 2 ? 0 : 4));
        if (bits == 8) row[x] = static_cast<uint8_t>(index(x, y));
        if (bits == 16) {
          const uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        if (bits >= 24) {
          const int n = bits / 8;
          row[n * x] = b;
          row[n * x + 1] = g;
          row[n * x + 2] = r;
        }
      }
    }
    spec.pixels = pixels;
    image::TPackedDIB dib;
    ASSERT_TRUE(dib.LoadFromStream(fixtures::MakeBmp(spec))) << bits;
    // As painted, as the PDF writer takes it, and that in a block of a pool.
    const auto blocks = std::make_shared<tools::TPictureBlocks>();
    for (const QImage& out : {tools::DibToQImage(dib), tools::DibToQImageRows(dib),
                              tools::DibToQImageRows(dib, blocks.get())}) {
      ASSERT_FALSE(out.isNull()) << bits;
      ASSERT_EQ(out.size(), QSize(4, 2));
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
          uint32_t want = bits == 1 ? table[index(x, y)] : expected(x, y);
          if (bits == 16) want &= 0xf8f8f8;
          const QRgb got = out.pixel(x, y);
          uint32_t have = static_cast<uint32_t>(got) & 0xffffff;
          if (bits == 16) have &= 0xf8f8f8;
          EXPECT_EQ(have, want) << bits << " bits at " << x << "," << y << " as " << out.format();
        }
      }
    }
  }
}

}  // namespace

// The program's own PDF output, judged by poppler (pdfinfo, pdfimages, pdftoppm), qpdf's
// structure check and ImageMagick's reading of the packed JPEGs: a valid file, each picture
// packed as its kind wants, placed where Qt's PDF output places it, and no file at all unless the
// document was finished.
#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/test_support.h"
#include "tools/dib_qimage.h"
#include "tools/pdf_image.h"
#include "tools/pdf_writer.h"
#include "tools/print_document.h"
#include "tools/printing.h"
#include "ui/window_fixture.h"

namespace {

using testing_support::RunProgram;

// Page n of pdf as pdftoppm draws it at dpi.
QImage RenderPage(const std::string& pdf, int n, int dpi, const std::string& folder) {
  const std::string out = folder + "/render" + std::to_string(n);
  const std::string page = std::to_string(n);
  // With -singlefile the output is named exactly out + ".png"; otherwise a page number would be
  // added and the file below would not be found.
  if (RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-f", page, "-l", page, "-singlefile",
                  "-png", pdf, out}) != 0)
    return {};
  QImage image(QString::fromStdString(out + ".png"));
  std::filesystem::remove(out + ".png");
  return image.convertToFormat(QImage::Format_RGB32);
}

// Where colour c shows on the page (to within tol on each channel).
QRect Find(const QImage& page, QRgb c, int tol = 2) {
  QRect box;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (std::abs(qRed(p) - qRed(c)) <= tol && std::abs(qGreen(p) - qGreen(c)) <= tol &&
          std::abs(qBlue(p) - qBlue(c)) <= tol)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

// poppler may take one pixel more or less at each edge of a stretched picture.
void ExpectNear(const QRect& found, const QRect& expected, const std::string& what) {
  // right() and bottom() are the last pixel inside a QRect, not one past it; since both rectangles
  // use the same rule, the edges compare directly.
  EXPECT_NEAR(found.left(), expected.left(), 1) << what;
  EXPECT_NEAR(found.top(), expected.top(), 1) << what;
  EXPECT_NEAR(found.right(), expected.right(), 1) << what;
  EXPECT_NEAR(found.bottom(), expected.bottom(), 1) << what;
}

QImage Solid(QRgb c, int w, int h, QImage::Format format = QImage::Format_RGB32) {
  // Filled as RGB32 and converted afterwards, because fill with a number stores it as a raw pixel
  // value, which would mean another colour in a format such as RGB555.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c);
  return image.convertToFormat(format);
}

// An 8-bit picture whose pixels change at every step: any loss or shift shows.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_Indexed8);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 200, 0), qRgb(10, 20, 250),
                       qRgb(250, 250, 0), qRgb(128, 0, 128), qRgb(0, 128, 128)});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, static_cast<uint>((x * 3 + y * 5 + x * y) % 7));
  return image;
}

// 8 x 11 inches at 100 dpi: 800 x 1100 units of 0.72 points.
constexpr tools::TPdfPageSize kPage{576, 792, 0.72, 0, 0};
// Pages are rendered at the same resolution as their units, so one unit is one pixel and the
// coordinates given to Draw can be looked up in the rendered page as they are.
constexpr int kDpi = 100;

class PdfWriter : public ::testing::Test {
 protected:
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(e.path().filename().string());
    // A directory is read in no fixed order, so the names are sorted before tests compare them
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Declared before `pdf`, whose initial value needs the folder to exist; members are set up in
  // this order.
  testing_support::TempDir dir;
  std::string pdf = dir.File("out.pdf");
};

TEST_F(PdfWriter, FileIsValidWithEachPicturePackedByItsKind) {
  REQUIRE_JUDGE("pdfinfo", "pdfimages", "qpdf");
  tools::TPdfWriter writer;
  // The title has parentheses, which enclose strings in PDF, and characters outside ASCII, so
  // wrong escaping or encoding shows in what pdfinfo prints.
  ASSERT_TRUE(writer.Open(pdf, "#1-4 (Rows) Äpfel – ½", kPage));
  // Drawn at twice its size, yet the list below must report 160 x 120: the picture is stored in
  // its own pixels and stretched by the page.
  writer.Draw(Solid(qRgb(200, 30, 30), 160, 120), 10, 10, 320, 240);
  writer.Draw(Solid(qRgb(30, 200, 30), 90, 70, QImage::Format_RGB555), 400, 10, 90, 70);
  ASSERT_TRUE(writer.NewPage());
  writer.Draw(Pattern(33, 17), 10, 10, 66, 34);
  writer.Draw(Solid(qRgb(9, 9, 9), 0, 0), 10, 10, 20, 20);   // nothing to draw
  writer.Draw(Solid(qRgb(1, 2, 3), 16, 16), 10, 10, 0, 20);  // no room
  ASSERT_TRUE(writer.NewPage());
  writer.Draw(Solid(qRgb(30, 30, 200), 64, 48, QImage::Format_ARGB32), 0, 0, 800, 1100);
  ASSERT_TRUE(writer.Finish());
  EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"}) << "no staging file is left";

  std::string out, err;
  ASSERT_EQ(RunProgram({"pdfinfo", pdf}, &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("Title:           #1-4 (Rows) Äpfel – ½\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Pages:           3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Page size:       576 x 792 pts"), std::string::npos) << out;
  // The same strings serve several programs, so they are emptied between runs to keep one
  // program's text out of the next check.
  out.clear();
  err.clear();
  EXPECT_EQ(RunProgram({"qpdf", "--check", pdf}, &out, &err), 0) << out << err;
  // Warnings are looked for in the text as well, so that a file which passes with remarks does not
  // count as good.
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  EXPECT_EQ(err, "");

  out.clear();
  ASSERT_EQ(RunProgram({"pdfimages", "-list", pdf}, &out), 0);
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);  // the heading and its rule
  struct Row {
    int page, width, height;
    std::string colour, encoding;
  };
  std::vector<Row> rows;
  // Reads the first nine columns of each row as words; the rest of the line is dropped by the
  // getline in the body, so the next read starts at a new row.
  for (std::string page, num, type, width, height, colour, comp, bpc, enc;
       lines >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc;) {
    rows.push_back({std::stoi(page), std::stoi(width), std::stoi(height), colour, enc});
    std::getline(lines, line);
  }
  // Six pictures were drawn, and the empty one and the one with no width must leave no trace.
  // Checking the number first also keeps the loop below inside `expected`.
  ASSERT_EQ(rows.size(), 4u) << out;
  // Only the picture with a colour table stays indexed and is not a JPEG; the 15-bit and the ARGB
  // ones are packed like ordinary RGB.
  const std::vector<std::tuple<int, int, int, std::string, std::string>> expected = {
      {1, 160, 120, "rgb", "jpeg"},
      {1, 90, 70, "rgb", "jpeg"},
      {2, 33, 17, "index", "image"},
      {3, 64, 48, "rgb", "jpeg"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& [page, width, height, colour, enc] = expected[i];
    EXPECT_EQ(rows[i].page, page) << i;
    EXPECT_EQ(rows[i].width, width) << i;
    EXPECT_EQ(rows[i].height, height) << i;
    EXPECT_EQ(rows[i].colour, colour) << i;
    EXPECT_EQ(rows[i].encoding, enc) << i;
  }
}

TEST_F(PdfWriter, ColourTablePicturesAreLossless) {
  REQUIRE_JUDGE("pdfimages", "pdftoppm");
  const QImage picture = Pattern(97, 61);
  tools::TPdfWriter writer;
  ASSERT_TRUE(writer.Open(pdf, "pattern", kPage));
  writer.Draw(picture, 13, 29, 4 * 97, 4 * 61);
  ASSERT_TRUE(writer.Finish());
  // The picture as the file holds it, and as a page shows it: poppler smooths pictures
  // stretched less than four times, so every pixel is four wide and high.
  ASSERT_EQ(RunProgram({"pdfimages", "-png", pdf, dir.File("img")}), 0);
  // Both sides are brought to RGB32 so that pixels compare as plain colours, whatever format the
  // PNG was read in.
  const QImage held =
      QImage(QString::fromStdString(dir.File("img-000.png"))).convertToFormat(QImage::Format_RGB32);
  const QImage page = RenderPage(pdf, 1, kDpi, dir.Path());
  ASSERT_EQ(held.size(), picture.size());
  ASSERT_EQ(page.size(), QSize(800, 1100));
  const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
  int wrongHeld = 0, wrongShown = 0;
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) {
      wrongHeld += held.pixel(x, y) != expected.pixel(x, y);
      // Inside each 4 x 4 block, clear of poppler's choice of edges.
      wrongShown += page.pixel(13 + 4 * x + 2, 29 + 4 * y + 2) != expected.pixel(x, y);
    }
  EXPECT_EQ(wrongHeld, 0);
  EXPECT_EQ(wrongShown, 0);
}

TEST_F(PdfWriter, PhotographsAreJpegsOfTheQualityQtWrites) {
  REQUIRE_JUDGE("pdfimages", "identify");
  QImage picture(120, 80, QImage::Format_RGB32);
  // A smooth slope in each channel that stays in range: at most 238 for red and 237 for green, and
  // at least 52 for blue. Such a picture suits JPEG, so a large error below would come from the
  // packing and not from the subject.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) picture.setPixel(x, y, qRgb(2 * x, 3 * y, 250 - x - y));
  tools::TPdfWriter writer;
  ASSERT_TRUE(writer.Open(pdf, "photo", kPage));
  writer.Draw(picture, 0, 0, 120, 80);
  ASSERT_TRUE(writer.Finish());
  ASSERT_EQ(RunProgram({"pdfimages", "-j", pdf, dir.File("img")}), 0);
  std::string out;
  ASSERT_EQ(RunProgram({"identify", "-format", "%m %wx%h %Q %[jpeg:sampling-factor]",
                        dir.File("img-000.jpg")},
                       &out),
            0);
  // The factors 2x2,1x1,1x1 mean that the two colour channels are stored at half the width and
  // height of the brightness.
  EXPECT_EQ(out, "JPEG 120x80 " + std::to_string(tools::kPdfJpegQuality) + " 2x2,1x1,1x1");
  const QImage back(QString::fromStdString(dir.File("img-000.jpg")));
  ASSERT_EQ(back.size(), picture.size());
  long error = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      const QRgb a = picture.pixel(x, y), b = back.pixel(x, y);
      error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
    }
  // The sum covers 120 * 80 * 3 = 28800 values and the division drops the remainder, so the test
  // passes while the sum is below 115200.
  EXPECT_LT(error / (120 * 80 * 3), 4) << "the mean error per channel";
}

// Many pictures pack at once; the file still holds each at its own place on its own page.
TEST_F(PdfWriter, PicturesAheadKeepTheirPagesAndPlaces) {
  REQUIRE_JUDGE("pdftoppm");
  // The last argument of Open changes from round to round, but the pages must come out the same.
  // Each round writes over the PDF of the one before.
  for (const unsigned ahead : {1u, 3u, 0u}) {
    SCOPED_TRACE(ahead);
    tools::TPdfWriter writer;
    ASSERT_TRUE(writer.Open(pdf, "many", kPage, ahead));
    // Neighbouring numbers differ by 20 in red and in green, far more than the tolerance of Find,
    // so no picture can be taken for another.
    auto colour = [](int n) { return qRgb(20 * n, 240 - 20 * n, (70 * n) % 256); };
    for (int n = 0; n < 12; ++n) {
      // Starts a page before pictures 3, 6 and 9, which makes four pages of three. Picture 7 is
      // then the middle one of page 3, at x = 300 and y = 310.
      if (n && n % 3 == 0) {
        ASSERT_TRUE(writer.NewPage());
      }
      writer.Draw(Solid(colour(n), 8, 8), 100 + 200 * (n % 3), 100 + 30 * n, 100, 20);
    }
    ASSERT_TRUE(writer.Finish());
    for (int n = 0; n < 12; ++n) {
      const QImage page = RenderPage(pdf, n / 3 + 1, kDpi, dir.Path());
      ExpectNear(Find(page, colour(n)), QRect(100 + 200 * (n % 3), 100 + 30 * n, 100, 20),
                 "picture " + std::to_string(n));
    }
  }
}

TEST_F(PdfWriter, OnlyAFinishedDocumentReachesItsName) {
  // The old content makes it visible if a writer touches the final name too early.
  testing_support::WriteFile(pdf, "before");
  {
    tools::TPdfWriter writer;
    ASSERT_TRUE(writer.Open(pdf, "dropped", kPage));
    writer.Draw(Solid(qRgb(1, 2, 3), 40, 40), 0, 0, 40, 40);
    // The two blocks cover both ways of giving up: an explicit Discard here, and in the next one
    // the destructor of a writer that is still open.
    writer.Discard();
    EXPECT_FALSE(writer.IsOpen());
  }
  EXPECT_EQ(testing_support::ReadFile(pdf), "before") << "a discarded document harms nothing";
  {
    tools::TPdfWriter writer;
    ASSERT_TRUE(writer.Open(pdf, "left", kPage));
    writer.Draw(Solid(qRgb(1, 2, 3), 40, 40), 0, 0, 40, 40);
  }
  EXPECT_EQ(testing_support::ReadFile(pdf), "before") << "nor does one never finished";
  EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"});
  tools::TPdfWriter writer;
  EXPECT_FALSE(writer.Open(dir.File("no/folder/out.pdf"), "nowhere", kPage));
  // With no document open Finish reports failure, and the same writer can still be opened again
  // and finished afterwards.
  EXPECT_FALSE(writer.Finish());
  ASSERT_TRUE(writer.Open(pdf, "done", kPage));
  ASSERT_TRUE(writer.Finish());
  // This document had nothing drawn on it, and it still replaces the old content.
  EXPECT_EQ(testing_support::ReadFile(pdf).substr(0, 8), "%PDF-1.4");
  EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"});
}

TEST(PictureBlocks, AreReusedOnceTheirPictureIsGone) {
  const auto blocks = std::make_shared<tools::TPictureBlocks>();
  QImage first = blocks->Make(1280, 720, QImage::Format_BGR888);
  ASSERT_FALSE(first.isNull());
  // 1280 pixels of three bytes are 3840, already a multiple of four, so the rows have no padding.
  EXPECT_EQ(first.bytesPerLine(), 3840);
  // constBits is used throughout because bits() would detach a shared image and give the address
  // of a fresh copy instead of the block.
  const uchar* bytes = first.constBits();
  QImage second = blocks->Make(1280, 720, QImage::Format_BGR888);
  EXPECT_NE(second.constBits(), bytes) << "a block in use is not handed out";
  const QImage copy = first;  // the block stays while any copy holds it
  // Dropping `first` does not free the block, because `copy` shares it; the next request must
  // therefore get different memory.
  first = QImage();
  EXPECT_NE(blocks->Make(1280, 720, QImage::Format_BGR888).constBits(), bytes);
  // Dropped on another thread, as the writer's workers drop them.
  std::thread([moved = std::move(const_cast<QImage&>(copy))]() mutable {
    moved = QImage();
  }).join();
  // The thread has been joined, so the block is certainly back before this request; the equal
  // address shows that it is the same memory.
  QImage again = blocks->Make(1280, 720, QImage::Format_BGR888);
  EXPECT_EQ(again.constBits(), bytes);
  // Writing to a shared image would move it to a copy of its own, so the unchanged address after
  // the fill shows that nothing else holds the block.
  again.fill(Qt::red);
  EXPECT_EQ(again.constBits(), bytes) << "a picture of its own is written in place";
  EXPECT_EQ(again.pixel(1279, 719), qRgb(255, 0, 0));
  // A pool that goes before its pictures is kept until the last one goes.
  QImage last = std::make_shared<tools::TPictureBlocks>()->Make(16, 16, QImage::Format_RGB32);
  ASSERT_FALSE(last.isNull());
  last = QImage();
}

// A file that cannot be put in place (a folder holds its name) is told, and nothing is left.
class PdfJobs : public window_testing::WindowFixture {};

TEST_F(PdfJobs, AFileThatCannotBePutInPlaceIsReported) {
  // A folder under the target name cannot be replaced by a file. The inner folder lets the test
  // see afterwards that its content is still there.
  std::filesystem::create_directories(dir.File("out.pdf/inside"));
  // The pixels are left unset, since only the failure matters and not what would have been
  // printed.
  QImage(32, 24, QImage::Format_RGB888).save(QString::fromStdString(dir.File("picture.bmp")));
  window->AppendFrame(dir.File("picture.bmp"));
  window->AppendFrame(dir.File("picture.bmp"));
  tools::ScopedPrinterChoice choice(tools::PdfFileChoice(dir.File("out.pdf"), 8, 11, kDpi));
  tools::PrintAll(window->ToolServices(), tools::TPrintLayout::Rows);
  // One message for the whole job, although it has two pictures.
  EXPECT_EQ(scripted.Messages(), std::vector<std::string>{tools::kPrinterFailedText});
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("out.pdf/inside")));
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename().string().find(".out.pdf"), std::string::npos)
        << "a staging file is left: " << e.path();
  EXPECT_FALSE(window->Busy());
}

// One page setup that both PDF outputs get alike; the name becomes part of the test's name.
struct PlacementCase {
  const char* name;
  QPageLayout::Orientation orientation;
  QMarginsF marginsMm;
  int dpi;
};

class PdfPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The same device rectangle through the print document and through Qt's own PDF output lands on
// the same pixels of a page of the same size, margins and orientation included.
TEST_P(PdfPlacement, MatchesQtsPdfOutput) {
  REQUIRE_JUDGE("pdftoppm", "pdfinfo");
  const PlacementCase& c = GetParam();
  testing_support::TempDir dir;
  const QRgb colour = qRgb(40, 160, 90);
  const QImage picture = Solid(colour, 50, 30);
  const QRect at(37, 61, 203, 117);
  // Shared by both printers so that page, margins, orientation and resolution cannot differ
  // between them; only the file name does.
  auto setUp = [&](QPrinter& printer, const std::string& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setResolution(c.dpi);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A5), c.orientation, c.marginsMm, QPageLayout::Millimeter));
  };
  const std::string ours = dir.File("ours.pdf"), qts = dir.File("qt.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, ours);
    tools::TPrintDocument document(printer);
    ASSERT_TRUE(document.Begin());
    document.Draw(picture, at.x(), at.y(), at.width(), at.height());
    ASSERT_TRUE(document.End());
  }
  {
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, qts);
    QPainter painter(&printer);
    painter.drawImage(QRectF(at), picture, QRectF(picture.rect()));
  }
  std::string ourInfo, qtInfo;
  RunProgram({"pdfinfo", ours}, &ourInfo);
  RunProgram({"pdfinfo", qts}, &qtInfo);
  auto pageSize = [](const std::string& info) {
    const size_t at = info.find("Page size:");
    // Cuts from the label to the end of its line. A report without it gives an empty string, and
    // two of those would compare as equal, hence the check for emptiness first.
    return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
  };
  EXPECT_FALSE(pageSize(ourInfo).empty());
  EXPECT_EQ(pageSize(ourInfo), pageSize(qtInfo));
  // Pages are rendered at the printer's own resolution, so device units are pixels again. The
  // tolerance of 6 leaves room for small colour changes from JPEG packing.
  const QRect ourBox = Find(RenderPage(ours, 1, c.dpi, dir.Path()), colour, 6);
  const QRect qtBox = Find(RenderPage(qts, 1, c.dpi, dir.Path()), colour, 6);
  // Without this, two pages on which nothing was found would agree with each other.
  EXPECT_FALSE(qtBox.isEmpty());
  ExpectNear(ourBox, qtBox, "against Qt's");
}

// The margins differ on all four sides in the second and third case, so mixing up two of them, or
// failing to turn them with the page, moves the picture.
INSTANTIATE_TEST_SUITE_P(
    Pages, PdfPlacement,
    ::testing::Values(PlacementCase{"NoMargins", QPageLayout::Portrait, {0, 0, 0, 0}, 100},
                      PlacementCase{"Margins", QPageLayout::Portrait, {10, 20, 30, 40}, 100},
                      PlacementCase{"Landscape", QPageLayout::Landscape, {12, 7, 5, 9}, 72}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The preview: where pictures land on the panel (read back from grabs), the labels, failures,
// the display options, the bar with its make buttons, and the Image menu's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "platform/base/text.h"
#include "support/bmp_fixtures.h"
#include "support/image_objects.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"
#include "support/test_support.h"
#include "ui/image_commands.h"
#include "ui/preview.h"

namespace {

using testing_support::TempDir;

// All three are 0xRRGGBB without alpha, while qRgb values carry 0xFF in the top byte. Comparisons
// between the two mask that byte away.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// A picture of one colour (0xRRGGBB) at bits per pixel; colour-mapped ones use table entry 1.
std::vector<uint8_t> SolidBmp(int width, int height, uint16_t bits, uint32_t color) {
  fixtures::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = bits;
  // BMP rows are padded to a multiple of four bytes. At 24 bits, 101 pixels need 303 bytes, and
  // (2424 + 31) / 32 = 76 words gives 304. At 1 bit, 30 pixels need one word, so 4 bytes.
  const size_t stride = static_cast<size_t>((width * bits + 31) / 32) * 4;
  std::vector<uint8_t> row(stride, 0);
  const uint8_t r = color >> 16, g = (color >> 8) & 0xFF, b = color & 0xFF;
  for (int x = 0; x < width; ++x) {
    switch (bits) {
      // The leftmost pixel is the highest bit. For x = 10 this sets 0x80 >> 2 = 0x20 in byte 1.
      case 1: row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); break;
      // Two pixels share a byte, the left one in the high half: x = 0 adds 0x10 and x = 1 adds
      // 0x01, both meaning table entry 1.
      case 4: row[x / 2] |= static_cast<uint8_t>(x % 2 ? 0x01 : 0x10); break;
      case 8: row[x] = 1; break;
      case 16: {
        // Five bits per channel with red on top. Pure red is 31 << 10 = 0x7C00, stored low byte
        // first as 00 7C.
        const uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        row[2 * x] = v & 0xFF;
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      // Serves 24 and 32 bits, which both store blue, green, red. The fourth byte of a 32-bit
      // pixel stays 0.
      default: {
        const size_t bytes = bits / 8;
        row[bytes * x] = b;
        row[bytes * x + 1] = g;
        row[bytes * x + 2] = r;
      }
    }
  }
  // Pictures of up to 8 bits need a full colour table: 2, 16 or 256 entries. Entry 0 stays black,
  // so a pixel left unset would show up as background.
  if (bits <= 8) {
    spec.table.assign(size_t{1} << bits, 0);
    spec.table[1] = color;
  }
  // All rows are the same, so the bottom-up order of a BMP makes no difference here.
  for (int y = 0; y < height; ++y) spec.pixels.insert(spec.pixels.end(), row.begin(), row.end());
  return fixtures::MakeBmp(spec);
}

// A 24-bit picture whose colour (0xRRGGBB) at x, y (top row 0) comes from color.
std::vector<uint8_t> PatternBmp(int width, int height,
                                const std::function<uint32_t(int x, int y)>& color) {
  // The bit count is left at BmpSpec's default, while the stride and the three-byte pixels below
  // are written for 24 bits. The two have to agree.
  fixtures::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  const size_t stride = static_cast<size_t>((width * 24 + 31) / 32) * 4;
  spec.pixels.assign(stride * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    // BMP stores the bottom row first, so picture row 0 goes to the last stored row. In a picture
    // of height 50, y = 0 lands in stored row 49.
    uint8_t* row = spec.pixels.data() + stride * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const uint32_t c = color(x, y);
      row[3 * x] = c & 0xFF;
      row[3 * x + 1] = (c >> 8) & 0xFF;
      row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return fixtures::MakeBmp(spec);
}

// Vertical stripes one pixel wide, a then b.
std::vector<uint8_t> StripedBmp(int width, int height, uint32_t a, uint32_t b) {
  // Even columns get a and odd ones b, so neighbouring pixels always differ and any smoothing
  // becomes visible.
  return PatternBmp(width, height, [a, b](int x, int) { return x % 2 ? b : a; });
}

// Slightly off-black still counts as black: a channel of 15 passes, 16 does not. Pictures measured
// with PictureBox therefore need colours well above that.
bool IsBlack(QRgb p) {
  return qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16;
}

// The bounding box of every pixel that is not black.
QRect PictureBox(const QImage& image) {
  // Starts null, and uniting a null rectangle with a pixel gives that pixel. An all-black image
  // therefore returns an empty rectangle, which tests use to mean "nothing shown".
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!IsBlack(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// Alpha is masked out. QRect's right and bottom are the last pixels inside, hence the <= in both
// loops. The rectangle has to lie within the image.
bool AllOfColor(const QImage& image, const QRect& rect, QRgb color) {
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (color & 0xFFFFFF)) return false;
  return true;
}

// The window's side of the preview: a list of entries with counts, a selection size.
class FakeHost : public ui::TPreviewHost, public ui::TImageCommandHost {
 public:
  // Plain answers from the public fields, so that a test sets up a situation by assigning to them.
  // Access by index goes through at, so a wrong index throws instead of reading stray memory.
  int EntryCount() const override { return static_cast<int>(entries.size()); }
  int CurrentEntry() const override { return current; }
  std::string EntryName(int index) const override { return entries.at(index); }
  int32_t FlipCount(int index) const override { return counts.at(index); }
  // Calls are collected rather than just the last value kept. That lets a test tell "not called"
  // from "called with the same count".
  void ShowFlipCount(int32_t count) override { shownCounts.push_back(count); }
  void SetFrameLabel(const std::string& text) override { frameLabel = text; }
  int SelectedCount() const override { return selected; }
  void SetEntryName(int index, const std::string& file) override { entries.at(index) = file; }

  // Keeps both lists the same length. Neither the current entry nor the selection moves, so tests
  // set those themselves.
  void Add(const std::string& file, int32_t count = 1) {
    entries.push_back(file);
    counts.push_back(count);
  }

  std::vector<std::string> entries;
  std::vector<int32_t> counts;
  // -1 stands for no current entry, even when the list has some.
  int current = -1;
  int selected = 0;
  std::string frameLabel;
  std::vector<int32_t> shownCounts;
};

// Common ground for the preview and command tests: a preview on a display object, fed by FakeHost,
// with services and file dialogs scripted.
class PreviewTest : public ::testing::Test {
 protected:
  // The scopes are set up before the body runs, so the preview is built with the scripted services
  // and dialogs already in place.
  PreviewTest() : scopeServices_(services), scopeDialogs_(dialogs) {
    display = std::make_unique<image::TDIBObject>(objects.Context());
    preview = std::make_unique<ui::TPreview>(*display, host);
    // Expected positions throughout the tests are computed from this size and a 36-pixel bar.
    // Changing it means recalculating them.
    preview->resize(413, 332);
    preview->show();
    // Lets the layout settle, since tests read widget sizes straight away.
    QApplication::processEvents();
  }
  // The preview refers to the display object, so it goes first. Resetting both here also means
  // they end while the scripted services and dialogs are still installed; the scopes, declared
  // last, would otherwise be gone before them.
  ~PreviewTest() override {
    preview.reset();
    display.reset();
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File(name);
    testing_support::WriteFile(path, fixtures::AsString(bytes));
    return path;
  }
  // One entry, current and selected, shown.
  void ShowEntry(const std::string& path, int32_t count = 1) {
    // Appends an entry and does not replace earlier ones, so the count in "Frame #n of m" rises
    // with each call in a test.
    host.Add(path, count);
    host.current = host.EntryCount() - 1;
    host.selected = 1;
    preview->ShowPreview();
  }
  // Takes the picture area alone, without labels and bar, so that white label text cannot widen a
  // measured box.
  QImage Grab() const { return preview->PaintBox()->grab().toImage(); }
  std::string Number() const { return preview->NumberLabel()->Caption(); }
  std::string Colors() const { return preview->ColorLabel()->Caption(); }

  platform::ScriptedServices services;
  platform::ScriptedFileDialogs dialogs;
  TempDir dir;
  testing_support::ImageObjects objects;
  FakeHost host;
  std::unique_ptr<image::TDIBObject> display;
  std::unique_ptr<ui::TPreview> preview;

 private:
  platform::ScopedServices scopeServices_;
  platform::ScopedFileDialogs scopeDialogs_;
};

TEST(PreviewPlacementTest, CentresAboveTheBarAndNeverGoesNegative) {
  // Horizontally it is (413 - 100) / 2 = 156.5, cut to 156. Vertically the bar comes off first:
  // (332 - 36 - 50) / 2 = 123, or 141 with no bar. A picture too large for a direction would start
  // below 0 and is held at 0, as with height 400.
  struct Case {
    QSize panel;
    int bar;
    QSize picture;
    QPoint expected;
  } cases[] = {
      {{413, 332}, 36, {640, 480}, {0, 0}},
      {{413, 332}, 36, {100, 50}, {156, 123}},
      {{413, 332}, 36, {101, 51}, {156, 122}},  // 206.5 - 50.5, 148 - 25.5 truncated
      {{413, 332}, 36, {50, 400}, {181, 0}},
      {{413, 332}, 0, {100, 50}, {156, 141}},
      {{1, 1}, 36, {1, 1}, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::PreviewPlacement(c.panel, c.bar, c.picture), c.expected)
        << c.picture.width() << "x" << c.picture.height();
}

TEST(PreviewPlacementTest, ColorTextByBitCount) {
  const std::pair<int, const char*> cases[] = {
      {1, "2 Colors"},           {4, "16 Colors"},          {8, "256 Colors"},
      {16, "High Color 16 Bit"}, {24, "True Color 24 bit"}, {32, "True Color 32 bit"},
      {2, "Custom 2 bit"},       {0, "Custom 0 bit"},
  };
  // Depths without a text of their own, here 2 and 0, fall back to "Custom" with the number.
  for (const auto& [bits, text] : cases) EXPECT_EQ(ui::ColorText(bits), text) << bits;
}

TEST(PreviewPlacementTest, MakeButtonWidthSharesWhatIsLeft) {
  // Bar less 44 (rate box), 45 (its label), 2 x 2 border, 2 x 1 bevel and 4, by seven.
  const std::pair<int, int> cases[] = {{413, 44}, {600, 71}, {120, 3}, {99, 0}, {40, 0}};
  // For 413 that is 413 - 44 - 45 - 4 - 2 - 4 = 314, and 314 / 7 is cut to 44. At 99 nothing is
  // left, and at 40 the remainder is negative, so the width stops at 0.
  for (const auto& [bar, width] : cases)
    EXPECT_EQ(ui::MakeButtonWidth(bar, 44, 45, 2, 1), width) << bar;
}

TEST_F(PreviewTest, PicturesLandWhereThePlacementSaysReadBackFromTheScreen) {
  // With the picture area at the panel's origin, grabbed coordinates equal the panel coordinates
  // that the placement works in.
  ASSERT_EQ(preview->PaintBox()->pos(), QPoint(0, 0));
  ASSERT_EQ(preview->MRPanel1()->height(), 36);
  const QSize box = preview->PaintBox()->size();
  struct Case {
    QSize picture;
    QRect seen;
  } cases[] = {
      {{100, 50}, {156, 123, 100, 50}},
      {{640, 480}, {QPoint(0, 0), box}},  // cut off at the right and at the bottom
      {{101, 51}, {156, 122, 101, 51}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.width());
    // The width serves as file name, so each case writes its own file.
    const std::string file = Write(std::to_string(c.picture.width()) + ".BMP",
                                   SolidBmp(c.picture.width(), c.picture.height(), 24, kRed));
    ShowEntry(file);
    const QImage shot = Grab();
    // The box proves the position and the outer size. The colour check after it proves that no
    // hole is left inside.
    EXPECT_EQ(PictureBox(shot), c.seen);
    EXPECT_TRUE(AllOfColor(shot, c.seen, qRgb(255, 0, 0)));
  }
  // Nothing of the picture spills onto the labels or the bar.
  const QImage whole = preview->grab().toImage();
  // Column 200 runs through the last picture, which covers x 156 to 256. The walk starts at the
  // first row under the picture area and goes to the panel's bottom.
  for (int y = box.height(); y < whole.height(); ++y)
    ASSERT_NE(whole.pixel(200, y) & 0xFFFFFF, 0xFF0000u) << y;
}

TEST_F(PreviewTest, ASmallerPictureAfterALargerOneClearsTheOldArea) {
  // Covers the whole picture area in green, so any leftover pixel would enlarge the box measured
  // next.
  ShowEntry(Write("big.BMP", SolidBmp(640, 480, 24, kGreen)));
  ShowEntry(Write("small.BMP", SolidBmp(100, 50, 24, kRed)));
  QImage shot = Grab();
  EXPECT_EQ(PictureBox(shot), QRect(156, 123, 100, 50));
  // The same size again paints over the same place.
  ShowEntry(Write("same.BMP", SolidBmp(100, 50, 24, kBlue)));
  shot = Grab();
  EXPECT_EQ(PictureBox(shot), QRect(156, 123, 100, 50));
  // The box is the same for both small pictures, so only the colour can tell that the new one
  // replaced the red.
  EXPECT_TRUE(AllOfColor(shot, QRect(156, 123, 100, 50), qRgb(0, 0, 255)));
}

TEST_F(PreviewTest, LabelsAndColourTextsByBitCount) {
  const std::pair<uint16_t, const char*> cases[] = {
      {1, "2 Colors"},           {4, "16 Colors"},          {8, "256 Colors"},
      {16, "High Color 16 Bit"}, {24, "True Color 24 bit"}, {32, "True Color 32 bit"},
  };
  // The entry under test sits between two others with different counts, so an index that is off by
  // one would show a wrong number or the count 5 or 9. The outer two name files that were not
  // written, as only the current one is loaded.
  host.Add(dir.File("first.BMP"), 5);
  host.Add("", 7);
  host.Add(dir.File("third.BMP"), 9);
  host.current = 1;
  host.selected = 1;
  for (const auto& [bits, text] : cases) {
    SCOPED_TRACE(bits);
    host.entries[1] = Write("pic" + std::to_string(bits) + ".BMP", SolidBmp(30, 20, bits, kRed));
    // Cleared so that the check below also proves the count was passed on exactly once for this
    // picture.
    host.shownCounts.clear();
    preview->ShowPreview();
    EXPECT_EQ(Colors(), text);
    EXPECT_EQ(Number(), "Frame #2 of 3");
    EXPECT_EQ(host.frameLabel, "#2 Flips: ");
    EXPECT_EQ(host.shownCounts, std::vector<int32_t>{7});
    EXPECT_EQ(preview->PreviewFileName(), host.entries[1]);
    EXPECT_TRUE(preview->HoldsImage());
    // For 30 x 20 the placement gives x = 383 / 2 = 191 and y = (296 - 20) / 2 = 138. Finding it
    // there shows that the picture was decoded and drawn at each depth.
    EXPECT_EQ(PictureBox(Grab()),
              QRect(QPoint(ui::PreviewPlacement({413, 332}, 36, {30, 20})), QSize(30, 20)));
  }
}

TEST_F(PreviewTest, TheLabelsAreWhiteBoldSerifCentredOnBlack) {
  ShowEntry(Write("a.BMP", SolidBmp(100, 50, 24, kRed)));
  // This label starts hidden and would not appear in the grab.
  preview->SetShowColorDisplay(true);
  QApplication::processEvents();
  const QImage whole = preview->grab().toImage();
  for (desktop::TStatusLabel* label : {preview->NumberLabel(), preview->ColorLabel()}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->font().pixelSize(), 13);
    EXPECT_TRUE(label->font().bold());
    const QRect area = label->geometry();
    QRect text;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb p = whole.pixel(x, y);
        // Greys have equal red and blue, so smoothed edges of the white letters pass, while the
        // red picture showing through would not.
        ASSERT_EQ(qRed(p), qBlue(p)) << "white text on black only";
        // Only nearly white pixels count towards the text box. The faint edge pixels of the
        // letters would make its sides uncertain.
        if (qRed(p) > 240 && qGreen(p) > 240) text |= QRect(x, y, 1, 1);
      }
    ASSERT_FALSE(text.isEmpty());
    // Compares the left margin with the right one. Three pixels are allowed because letter shapes
    // rarely fill their own width evenly.
    EXPECT_LE(std::abs((text.left() - area.left()) - (area.right() - text.right())), 3);
  }
}

TEST_F(PreviewTest, JPEGPicturesFollowTheDecodingOptions) {
  const std::string bmp = Write("src.BMP", SolidBmp(64, 48, 24, kRed));
  const std::string jpeg = dir.File("photo.JPG");
  // The source is encoded by the program itself, so no sample file is needed.
  ASSERT_TRUE(image::EncodeJPEGFile(bmp, jpeg, objects.jpeg.JPEGEncodeSettings));
  ShowEntry(jpeg);
  EXPECT_EQ(Colors(), "256 Colors");  // colours reduced, as decoding does by default
  EXPECT_EQ(Number(), "Frame #1 of 1");
  // Takes effect when the entry is shown again, since that decodes the file anew with the current
  // settings.
  objects.jpeg.JPEGDecodeSettings.Quantize = false;
  preview->ShowPreview();
  EXPECT_EQ(Colors(), "True Color 24 bit");
  // Checks the size alone, as JPEG does not keep exact colours.
  EXPECT_EQ(PictureBox(Grab()).size(), QSize(64, 48));
}

TEST_F(PreviewTest, AFileFromTheAddImagesWindowLeavesTheFlipBoxAlone) {
  host.Add(dir.File("a.BMP"), 4);
  host.current = 0;
  const std::string file = Write("look.BMP", SolidBmp(10, 10, 8, kBlue));
  // The file is not an entry of the list, so it has no number or flip count. The current entry's
  // count of 4 must not be sent to the flip box.
  preview->ShowPreviewOfFile(file);
  EXPECT_EQ(host.frameLabel, "N/A");
  EXPECT_EQ(Number(), "FILE: " + file);
  EXPECT_EQ(Colors(), "256 Colors");
  EXPECT_TRUE(host.shownCounts.empty());
  EXPECT_EQ(preview->PreviewFileName(), file);
}

TEST_F(PreviewTest, FilesThatAreNotPicturesOrMissingEmptyThePreview) {
  const std::string missing = dir.File("gone.BMP");
  const std::string folder = dir.File("folder.BMP");
  std::filesystem::create_directory(folder);
  // The 2.7 GB are 30000 x 30000 x 3 bytes. The loader has to refuse on the header's claim or the
  // missing data.
  fixtures::BmpSpec huge;  // claims 2.7 GB of pixels in a few bytes
  huge.width = 30000;
  huge.height = 30000;
  // Two outcomes are expected: a path with no file behind it, including a folder, "does not
  // exist", while a file that cannot be decoded gives "Unable to load".
  const struct Case {
    std::string file;
    std::string number;
  } cases[] = {
      {missing, missing + " does not exist."},
      {folder, folder + " does not exist."},
      {Write("junk.BMP", {'n', 'o', 'p', 'e', 0, 1, 2}), "Unable to load " + dir.File("junk.BMP")},
      {Write("text.txt", {'h', 'i'}), "Unable to load " + dir.File("text.txt")},
      {Write("bad.JPG", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}),
       "Unable to load " + dir.File("bad.JPG")},
      {Write("huge.BMP", fixtures::MakeBmp(huge)), "Unable to load " + dir.File("huge.BMP")},
      {Write("empty.BMP", {}), "Unable to load " + dir.File("empty.BMP")},
  };
  const std::string good = Write("good.BMP", SolidBmp(100, 50, 24, kRed));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A good picture comes first in each round, so an empty preview afterwards is the work of the
    // failure and not left from before.
    ShowEntry(good);
    ASSERT_TRUE(preview->HoldsImage());
    // A marker: still finding it later proves that a failed load did not touch the host's label.
    host.frameLabel = "kept";
    host.shownCounts.clear();
    // Redirects the entry just added, which is also the current one, to the bad file.
    host.entries.back() = c.file;
    preview->ShowPreview();
    EXPECT_EQ(Number(), c.number);
    EXPECT_EQ(Colors(), "");
    EXPECT_FALSE(preview->HoldsImage());
    // The failed file's name is remembered even though no picture is held.
    EXPECT_EQ(preview->PreviewFileName(), c.file);
    EXPECT_EQ(host.frameLabel, "kept");
    EXPECT_TRUE(host.shownCounts.empty());
    EXPECT_TRUE(PictureBox(Grab()).isEmpty());
  }
  EXPECT_TRUE(services.Messages().empty());  // reported in the label only
}

TEST_F(PreviewTest, TheDisplayObjectOutlivesThePreviewSafely) {
  // The display object holds a plain pointer to a label that the preview owns.
  EXPECT_EQ(display->StatusControl, preview->NumberLabel()) << "JPEG decoding reports there";
  preview.reset();
  // Without this reset, decoding a JPEG afterwards would write its progress to a destroyed label.
  // The load at the end takes that very path.
  EXPECT_EQ(display->StatusControl, nullptr);
  const std::string bmp = Write("src.BMP", SolidBmp(8, 8, 24, kRed));
  const std::string jpeg = dir.File("after.JPG");
  ASSERT_TRUE(image::EncodeJPEGFile(bmp, jpeg, objects.jpeg.JPEGEncodeSettings));
  EXPECT_TRUE(display->Load(jpeg));
}

TEST_F(PreviewTest, NothingHappensWithoutAnEntryToShow) {
  preview->ShowPreview();  // empty list
  EXPECT_EQ(preview->PreviewFileName(), "");
  host.Add(Write("a.BMP", SolidBmp(10, 10, 24, kRed)));
  // A filled list with no current entry is a separate case from an empty one, and both must return
  // before touching any file.
  host.current = -1;  // entries, none current
  preview->ShowPreview();
  EXPECT_EQ(preview->PreviewFileName(), "");
  EXPECT_FALSE(preview->HoldsImage());
}

TEST_F(PreviewTest, ClearPreviewEmptiesPictureAndLabels) {
  const std::string file = Write("a.BMP", SolidBmp(100, 50, 24, kRed));
  ShowEntry(file);
  preview->SetShowColorDisplay(true);
  ASSERT_EQ(Colors(), "True Color 24 bit");
  preview->ClearPreview();
  EXPECT_FALSE(preview->HoldsImage());
  EXPECT_EQ(Number(), "");
  EXPECT_EQ(Colors(), "");
  EXPECT_TRUE(PictureBox(Grab()).isEmpty());
  // Clearing removes the picture and the texts but keeps the name of the file last shown.
  EXPECT_EQ(preview->PreviewFileName(), file);
}

TEST_F(PreviewTest, FittingLargePicturesScalesThemDownCentredAndSmooth) {
  const QSize box = preview->PaintBox()->size();
  const std::string large = Write("large.BMP", StripedBmp(1600, 900, kRed, kBlue));
  ShowEntry(large);
  EXPECT_EQ(PictureBox(Grab()), QRect(QPoint(0, 0), box)) << "off: the picture is cut off";

  // The same picture is redrawn in its new size without another ShowPreview.
  preview->SetFitLargeImages(true);
  QImage shot = Grab();
  const QRect seen = PictureBox(shot);
  EXPECT_TRUE(QRect(QPoint(0, 0), box).contains(seen));
  EXPECT_EQ(seen.width(), box.width()) << "the limiting side fills the preview";
  // The picture is 16 to 9, so a width of 413 gives a height of about 232. One pixel is allowed
  // for rounding.
  EXPECT_NEAR(seen.height(), box.width() * 900.0 / 1600.0, 1.0) << "aspect ratio kept";
  // Compares the gap above with the gap below. An odd remainder makes them differ by one.
  EXPECT_LE(std::abs(seen.top() - (box.height() - seen.bottom() - 1)), 1) << "centred";
  // Smooth: one-pixel stripes of red and blue average to purple, never a pure stripe colour.
  const QRgb mid = shot.pixel(seen.center());
  // With 1600 columns squeezed into a few hundred, each screen pixel covers several stripes.
  // Picking single source columns would give pure red or blue, with the other channel at 0.
  EXPECT_GT(qRed(mid), 80);
  EXPECT_GT(qBlue(mid), 80);
  EXPECT_LT(qGreen(mid), 16);

  // A picture that fits keeps its place and size.
  ShowEntry(Write("small.BMP", SolidBmp(100, 50, 24, kRed)));
  EXPECT_EQ(PictureBox(Grab()), QRect(156, 123, 100, 50));
  // A tall one is limited by the height.
  ShowEntry(Write("tall.BMP", SolidBmp(200, 1000, 24, kGreen)));
  shot = Grab();
  EXPECT_EQ(PictureBox(shot).height(), box.height());
  // The source is 200 x 1000, so the width is a fifth of the height.
  EXPECT_NEAR(PictureBox(shot).width(), box.height() / 5.0, 1.0);
  EXPECT_LE(std::abs(PictureBox(shot).left() - (box.width() - PictureBox(shot).right() - 1)), 1);

  preview->SetFitLargeImages(false);
  // Back at full size the picture starts at (413 - 200) / 2 = 106 and at the top, and its lower
  // part is cut off.
  EXPECT_EQ(PictureBox(Grab()), QRect(QPoint(106, 0), QSize(200, box.height())));
}

TEST_F(PreviewTest, AVeryLargePictureIsFittedWholeRowByRow) {
  // Red above blue, large enough to be reduced in blocks, in bands of rows at once.
  const int width = 3000, height = 2000;
  const std::vector<uint8_t> both =
      PatternBmp(width, height, [](int, int y) { return y < 1000 ? kRed : kBlue; });
  preview->SetFitLargeImages(true);
  ShowEntry(Write("huge.BMP", both));
  // Fitting changes only how the picture is drawn. The loaded image keeps its full size.
  ASSERT_EQ(display->Image.Width, width);
  ASSERT_EQ(display->Image.Height, height);
  const QImage shot = Grab();
  const QRect seen = PictureBox(shot);
  const QSize box = preview->PaintBox()->size();
  EXPECT_TRUE(seen.width() == box.width() || seen.height() == box.height());
  // 3000 x 2000 is 3 to 2, so twice the width should equal three times the height. Being off by
  // one in the height shifts this by 3, which sets the tolerance.
  EXPECT_NEAR(seen.width() * 2.0, seen.height() * 3.0, 3.0);
  // Every row is there: red down to the middle, blue below, one blended row at most.
  int blended = 0;
  for (int y = seen.top(); y <= seen.bottom(); ++y) {
    // One column is enough, as each source row has a single colour.
    const QRgb p = shot.pixel(seen.center().x(), y);
    const bool upper = y < seen.top() + seen.height() / 2;
    // Pure red in the upper half and pure blue in the lower are as expected. Whatever is left
    // counts as blended and must lie within a row of the middle, so a skipped or misplaced band
    // further away would fail.
    if (p == qRgb(255, 0, 0) && upper) continue;
    if (p == qRgb(0, 0, 255) && !upper) continue;
    ++blended;
    EXPECT_LE(std::abs(y - (seen.top() + seen.height() / 2)), 1) << y;
  }
  EXPECT_LE(blended, 2);
}

TEST_F(PreviewTest, DisplayOptionsShowAndHideTheLabelsAndTheBar) {
  const std::string file = Write("a.BMP", SolidBmp(100, 50, 24, kRed));
  ShowEntry(file);
  EXPECT_TRUE(preview->ColorLabel()->isHidden()) << "starts hidden";
  preview->SetShowColorDisplay(true);
  EXPECT_FALSE(preview->ColorLabel()->isHidden());
  preview->SetShowColorDisplay(false);
  EXPECT_TRUE(preview->ColorLabel()->isHidden());

  preview->SetShowColorDisplay(true);
  // Hides the frame number together with the bar. The colour label has its own switch and stays.
  preview->SetShowAVIOptions(false);
  QApplication::processEvents();
  EXPECT_TRUE(preview->NumberLabel()->isHidden());
  EXPECT_TRUE(preview->MRPanel1()->isHidden());
  EXPECT_FALSE(preview->ColorLabel()->isHidden());
  // The top edge is still 123, which allows for the 36-pixel bar even though it is hidden. Placing
  // without the bar would give 141.
  EXPECT_EQ(PictureBox(Grab()), QRect(156, 123, 100, 50)) << "the picture keeps its place";

  preview->SetShowAVIOptions(true);
  // Moves the layout on, as the positions compared next are stale until then.
  QApplication::processEvents();
  EXPECT_FALSE(preview->NumberLabel()->isHidden());
  EXPECT_FALSE(preview->MRPanel1()->isHidden());
  const QRect number = preview->NumberLabel()->geometry();
  const QRect colors = preview->ColorLabel()->geometry();
  const QRect bar = preview->MRPanel1()->geometry();
  EXPECT_LE(number.bottom(), colors.top());
  EXPECT_LE(colors.bottom(), bar.top());
  // QRect's bottom is the last row inside, so a bar touching the panel's edge ends at height - 1.
  EXPECT_EQ(bar.bottom(), preview->height() - 1);
  EXPECT_EQ(PictureBox(Grab()), QRect(156, 123, 100, 50));
}

TEST_F(PreviewTest, WhilePaintingIsSuppressedThePreviewKeepsWhatItShowed) {
  ShowEntry(Write("red.BMP", SolidBmp(100, 50, 24, kRed)));
  // From here the screen has to stay as it is, whatever is asked of the preview.
  preview->SetPaintingSuppressed(true);
  const std::string before = Number();
  host.Add(Write("blue.BMP", SolidBmp(200, 20, 24, kBlue)));
  host.current = 1;
  preview->ShowPreview();
  EXPECT_EQ(Number(), before);
  // The request was dropped and not put off: the name is still that of the first entry.
  EXPECT_EQ(preview->PreviewFileName(), host.entries[0]);
  // Clearing is treated differently from showing. It takes effect underneath, but the red picture
  // remains on screen for now.
  preview->ClearPreview();
  QImage shot = Grab();
  EXPECT_EQ(PictureBox(shot), QRect(156, 123, 100, 50));
  EXPECT_TRUE(AllOfColor(shot, QRect(156, 123, 100, 50), qRgb(255, 0, 0)));

  preview->SetPaintingSuppressed(false);
  // With painting allowed again the clearing becomes visible. The blue entry does not appear by
  // itself and needs another ShowPreview.
  EXPECT_TRUE(PictureBox(Grab()).isEmpty());
  preview->ShowPreview();
  // 200 x 20 is placed at (413 - 200) / 2 = 106 and (296 - 20) / 2 = 138.
  EXPECT_EQ(PictureBox(Grab()), QRect(106, 138, 200, 20));
}

TEST_F(PreviewTest, TheBarHoldsTheRateBoxAndSevenMakeButtonsSizedByItsWidth) {
  QSpinBox* fps = preview->FPSSpin();
  EXPECT_EQ(fps->minimum(), 1);
  EXPECT_EQ(fps->maximum(), 10000);
  EXPECT_EQ(fps->value(), 8);
  EXPECT_EQ(preview->FPSLabel()->text(), "AVI FPS");
  const char* names[] = {"BtnUnknown", "BtnMono", "btn16", "btn256", "BtnHC", "btntc", "btntc32"};
  // The same panel and button widths as in the test of MakeButtonWidth, now measured on the real
  // widgets.
  const std::pair<int, int> widths[] = {{413, 44}, {600, 71}, {120, 3}};
  for (const auto& [panel, width] : widths) {
    SCOPED_TRACE(panel);
    preview->resize(panel, 332);
    QApplication::processEvents();
    ASSERT_EQ(preview->MRPanel1()->width(), panel);
    EXPECT_EQ(preview->FPSLabel()->width(), 45);
    EXPECT_EQ(fps->width(), 44);
    EXPECT_EQ(fps->x(), preview->FPSLabel()->geometry().right() + 1);
    // Runs along the bar from the rate box's right edge. Each button has to start exactly where
    // the one before it ended, so gaps and overlaps both fail.
    int x = fps->geometry().right() + 1;
    for (size_t i = 0; i < 7; ++i) {
      QPushButton* button = preview->MakeButtons()[i];
      EXPECT_EQ(button->objectName(), names[i]);
      EXPECT_EQ(button->width(), width);
      EXPECT_EQ(button->x(), x);
      x += width;
    }
  }
}

// The Image menu's commands.
class ImageCommandsTest : public PreviewTest {
 protected:
  image::TSharedDialogs shared;
  // Initialised after the base constructor has made the preview, so the dereference is valid. It
  // is also destroyed before the base destructor resets the preview.
  ui::TImageCommands commands{*preview, shared, host};
};

// Loads a saved file back with the program's own loader: its size and its centre colour.
std::pair<QSize, uint32_t> Reload(const std::string& file) {
  // A separate set of objects, so turning colour reduction off here does not alter the settings of
  // the test that calls it.
  testing_support::ImageObjects copy;
  copy.jpeg.JPEGDecodeSettings.Quantize = false;
  image::TDIBObject loader(copy.Context());
  // A file that cannot be loaded gives an invalid size and colour 0, which equals none of the
  // expected results.
  if (!loader.LoadAndDraw(file)) return {};
  const platform::Bitmap& b = loader.WorkBitmap;
  // Steps three bytes per pixel, so this relies on a 24-bit work bitmap. The bytes are stored blue
  // first and are turned round into 0xRRGGBB below.
  const uint8_t* p = b.Row(b.Height() / 2) + 3 * (b.Width() / 2);
  return {QSize(b.Width(), b.Height()), static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0])};
}

TEST_F(ImageCommandsTest, SaveImageWritesThePreviewedPictureByExtension) {
  EXPECT_EQ(commands.SaveImageMenuClick(), "") << "nothing to save yet";
  // With no picture held the command has to give up before asking for a name.
  EXPECT_TRUE(dialogs.calls.empty());

  ShowEntry(Write("a.BMP", SolidBmp(100, 50, 8, kRed)));
  const std::string bmp = dir.File("copy.BMP"), jpeg = dir.File("copy.JPG");
  dialogs.Choose(bmp);
  EXPECT_EQ(commands.SaveImageMenuClick(), bmp);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, "Save Image ...");
  EXPECT_EQ(dialogs.calls[0].kind, platform::FileDialogRequest::Kind::Save);
  // A BMP copy keeps the colour exactly, so it can be compared for equality, although the source
  // here has 8 bits per pixel.
  EXPECT_EQ(Reload(bmp), std::make_pair(QSize(100, 50), kRed));

  dialogs.Choose(jpeg);
  EXPECT_EQ(commands.SaveImageMenuClick(), jpeg);
  const auto [size, color] = Reload(jpeg);
  EXPECT_EQ(size, QSize(100, 50));
  // JPEG may shift the colour a little, so only a strong red is demanded.
  EXPECT_GT(color >> 16, 0xF0u);
  EXPECT_EQ(host.entries[0], dir.File("a.BMP")) << "a copy leaves the entry alone";

  dialogs.Cancel();
  EXPECT_EQ(commands.SaveImageMenuClick(), "");
  // Where the identify tool is installed, a program other than this one's own loader confirms the
  // formats and sizes.
  if (testing_support::HaveJudges({"identify"})) {
    std::string out;
    ASSERT_EQ(testing_support::RunProgram({"identify", "-format", "%m %w %h\n", bmp, jpeg}, &out),
              0);
    EXPECT_EQ(out, "BMP3 100 50\nJPEG 100 50\n");  // BMP3: the 40-byte header
  }
}

TEST_F(ImageCommandsTest, AFailedSaveIsReportedAndNamesNothing) {
  ShowEntry(Write("a.BMP", SolidBmp(100, 50, 24, kRed)));
  host.selected = 1;
  // One name for each file format, in a folder that does not exist, so both ways of writing have
  // to report their failure.
  for (const char* name : {"no/such/folder/x.BMP", "no/such/folder/x.JPG"}) {
    SCOPED_TRACE(name);
    // Leaves only this round's message to compare with, as the first round's would otherwise still
    // be there.
    services.calls.clear();
    const std::string target = dir.File(name);
    dialogs.Choose(target);
    EXPECT_EQ(commands.SaveImageUpdateLinkMenuClick(), "");
    EXPECT_EQ(services.Messages(), std::vector<std::string>{"Unable to write to " + target});
    // The entry may be redirected only after the file is written, or it would point at nothing.
    EXPECT_EQ(host.entries[0], dir.File("a.BMP"));
  }
}

TEST_F(ImageCommandsTest, SaveAndUpdateLinkPointsTheCurrentEntryAtTheCopy) {
  host.Add(Write("first.BMP", SolidBmp(20, 20, 24, kGreen)), 3);
  const std::string second = Write("second.BMP", SolidBmp(100, 50, 24, kRed));
  ShowEntry(second, 6);
  // ShowEntry selected the entry, so this takes the selection back while leaving a current entry
  // and a picture.
  host.selected = 0;
  EXPECT_EQ(commands.SaveImageUpdateLinkMenuClick(), "") << "needs a selected entry";
  EXPECT_TRUE(dialogs.calls.empty());

  host.selected = 1;
  dialogs.Cancel();
  EXPECT_EQ(commands.SaveImageUpdateLinkMenuClick(), "");
  EXPECT_EQ(host.entries[1], second);

  const std::string target = dir.File("linked.JPG");
  dialogs.Choose(target);
  // Empties the record of ShowEntry's own call, so that the 6 found later comes from the preview
  // being shown again.
  host.shownCounts.clear();
  EXPECT_EQ(commands.SaveImageUpdateLinkMenuClick(), target);
  EXPECT_EQ(dialogs.calls.back().title, "Save Image and Update Link ...");
  EXPECT_EQ(host.entries, (std::vector<std::string>{dir.File("first.BMP"), target}));
  // Only the file name of the current entry changes. Its flip count and its neighbour stay as they
  // were.
  EXPECT_EQ(host.counts, (std::vector<int32_t>{3, 6}));
  EXPECT_EQ(host.current, 1);
  // Shown again from the new file.
  EXPECT_EQ(preview->PreviewFileName(), target);
  EXPECT_EQ(Number(), "Frame #2 of 2");
  EXPECT_EQ(host.shownCounts, std::vector<int32_t>{6});
  EXPECT_EQ(Reload(target).first, QSize(100, 50));
}

TEST_F(ImageCommandsTest, SaveAndUpdateLinkSavesTheEntrysOwnPicture) {
  const std::string entry = Write("entry.BMP", SolidBmp(40, 40, 24, kRed));
  ShowEntry(entry);
  // The Add Images window showed another file since.
  preview->ShowPreviewOfFile(Write("other.BMP", SolidBmp(60, 30, 24, kBlue)));
  const std::string target = dir.File("saved.BMP");
  dialogs.Choose(target);
  EXPECT_EQ(commands.SaveImageUpdateLinkMenuClick(), target);
  // 40 x 40 red is the entry's picture, while the preview last showed 60 x 30 blue. Saving what is
  // on screen would link the entry to the wrong picture.
  EXPECT_EQ(Reload(target), std::make_pair(QSize(40, 40), kRed));
  EXPECT_EQ(host.entries[0], target);
}

TEST_F(ImageCommandsTest, TheDefaultViewerOpensTheCurrentEntrysFile) {
  EXPECT_FALSE(commands.SpawnMenuClick()) << "empty list";
  const std::string file = Write("a.BMP", SolidBmp(10, 10, 24, kRed));
  host.Add(file);
  // A current entry alone is not enough, because the command also wants a selection.
  host.current = 0;
  host.selected = 0;
  EXPECT_FALSE(commands.SpawnMenuClick()) << "nothing selected";
  EXPECT_TRUE(services.Opened().empty());
  host.selected = 1;
  EXPECT_TRUE(commands.SpawnMenuClick());
  EXPECT_EQ(services.Opened(), std::vector<std::string>{file});
  // Makes the scripted service report failure, which the command has to pass on to its caller.
  services.openResult = false;
  EXPECT_FALSE(commands.SpawnMenuClick());
}

}  // namespace

// The panel's frame, caption and drops, read back from grabs of the widget and from real drag
// and drop events.
#include "controls/mr_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <ostream>
#include <string>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

using controls::kAllSides;
using controls::sdBottom;
using controls::sdLeft;
using controls::sdRight;
using controls::sdTop;
using controls::TMRPanel;
using controls::TMyBorderStyle;
using controls::TPanelBevel;
using controls::TSides;
using controls::TVerticalAlignment;

namespace {

// Distinct colours for every role, so a pixel tells which rule painted it.
const QColor kFace(192, 192, 192);       // U: the button face
const QColor kHighlight(255, 255, 255);  // L
const QColor kShadow(128, 128, 128);     // D
const QColor kPanel(0, 128, 128);        // F: the panel's own colour
const QColor kBorder(200, 0, 0);         // C: a border colour that was set

// Midlight and Shadow get colours that Letter does not know, so a line painted with one of those
// roles reads as '?' and fails the comparison instead of passing for Light or Dark.
QPalette ClassicPalette() {
  QPalette palette;
  palette.setColor(QPalette::Button, kFace);
  palette.setColor(QPalette::Light, kHighlight);
  palette.setColor(QPalette::Dark, kShadow);
  palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
  palette.setColor(QPalette::Shadow, QColor(64, 64, 64));
  palette.setColor(QPalette::WindowText, Qt::black);
  return palette;
}

// The match is exact: a pixel one step off a listed colour, such as a blended text edge, gives
// '?'. The letters are those used in the strings of kFrames, so a new colour needs a letter here
// as well.
char Letter(QRgb pixel) {
  const QColor c(pixel);
  if (c == Qt::black) return 'K';
  if (c == kHighlight) return 'L';
  if (c == kShadow) return 'D';
  if (c == kPanel) return 'F';
  if (c == kFace) return 'U';
  if (c == kBorder) return 'C';
  return '?';
}

std::unique_ptr<TMRPanel> MakePanel(int width, int height) {
  auto panel = std::make_unique<TMRPanel>();
  panel->setPalette(ClassicPalette());
  panel->SetColor(kPanel);
  panel->resize(width, height);
  return panel;
}

// Pixels along a row or a column, as letters.
std::string Row(const QImage& image, int y, int from, int count) {
  // The letters run from left to right. The caller keeps from + count within the image width, and
  // a count of 0 gives an empty string.
  std::string s;
  for (int i = 0; i < count; ++i) s += Letter(image.pixel(from + i, y));
  return s;
}
// Reads downwards, so for a strip at the bottom end the last letter is the edge pixel.
std::string Column(const QImage& image, int x, int from, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += Letter(image.pixel(x, from + i));
  return s;
}

// One panel set-up with the pixels and the client area expected from it. The length of each string
// also sets how many pixels are read, so a case can look as deep into the frame as it needs.
struct FrameCase {
  const char* name;
  TPanelBevel outer;
  TPanelBevel inner;
  int bevelWidth;
  int borderWidth;
  // When false the test leaves SetBorderColor uncalled, and the border is expected in the button
  // face, 'U'.
  bool borderColourSet;
  TSides bevelSides;
  TSides borderSides;
  // The middle row from the left and towards the right end, the middle column from the top and
  // towards the bottom end, and the corners: top left, top right, bottom left, bottom right.
  const char* rowStart;
  // Written from left to right like rowStart, so the last letter is the pixel at x = 39: "FD"
  // means panel colour at 38 and shadow at 39.
  const char* rowEnd;
  const char* columnStart;
  const char* columnEnd;
  // Corners show which of two meeting lines is painted over the other: a raised bevel expects
  // "LDDD", with the light colour left at the top left corner only.
  const char* corners;
  // Bevels and the border take their width on all four sides, even where bevelSides leaves them
  // undrawn; lines from borderSides take one pixel on their own sides only. With a bevel of 1 and
  // lines left and bottom, the area starts at x = 1 + 1 = 2 and y = 1, and measures 40 - 2 - 1 =
  // 37 by 30 - 1 - 2 = 27.
  QRect client;  // of a 40 by 30 panel
};

// GoogleTest finds this by the type's namespace, so it has to stay beside FrameCase; without it a
// failing case would be printed as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr TPanelBevel kNone = TPanelBevel::bvNone;
constexpr TPanelBevel kRaised = TPanelBevel::bvRaised;
constexpr TPanelBevel kLowered = TPanelBevel::bvLowered;

// Letters go from the outer edge inwards: lines, outer bevel, border, inner bevel, panel. In
// "DCCLF" these are 1 lowered, 2 border and 1 raised pixel, so the client area starts at 1 + 2 + 1
// = 4 and is 40 - 8 = 32 by 30 - 8 = 22.
const FrameCase kFrames[] = {
    {"default raised bevel", kRaised, kNone, 1, 0, false, kAllSides, 0,  //
     "LF", "FD", "LF", "FD", "LDDD", QRect(1, 1, 38, 28)},
    {"black line on top only", kNone, kNone, 1, 0, false, kAllSides, sdTop,  //
     "FF", "FF", "KF", "FF", "KKFF", QRect(0, 1, 40, 29)},
    {"raised width 2 on left, top, right", kRaised, kNone, 2, 0, false, sdLeft | sdTop | sdRight, 0,
     "LLF", "FDD", "LLF", "FFF", "LDLD", QRect(2, 2, 36, 26)},
    {"lowered, border 2 in colour, raised inner", kLowered, kRaised, 1, 2, true, kAllSides, 0,
     "DCCLF", "FDCCL", "DCCLF", "FDCCL", "DLLL", QRect(4, 4, 32, 22)},
    {"black lines all round, lowered inner only", kNone, kLowered, 1, 0, false, kAllSides,
     kAllSides, "KDF", "FLK", "KDF", "FLK", "KKKK", QRect(2, 2, 36, 26)},
    {"lines left and bottom, bevel right and bottom", kRaised, kNone, 1, 0, false,
     sdRight | sdBottom, sdLeft | sdBottom, "KF", "FD", "FF", "DK", "KDKK", QRect(2, 1, 37, 27)},
    {"wide bevels and a border on top only", kRaised, kLowered, 3, 1, true, sdTop, 0, "FF", "FF",
     "LLLCDDDF", "FF", "LLFF", QRect(7, 7, 26, 16)},
    {"border keeps the button face by default", kNone, kNone, 1, 1, false, kAllSides, 0,  //
     "UF", "FU", "UF", "FU", "UUUU", QRect(1, 1, 38, 28)},
    {"bevel on no side still takes its room", kRaised, kNone, 1, 0, false, 0, 0,  //
     "FF", "FF", "FF", "FF", "FFFF", QRect(1, 1, 38, 28)},
};

class PanelFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PanelFrame, LinesAndClientArea) {
  const FrameCase& c = GetParam();
  auto panel = MakePanel(40, 30);
  panel->SetBevelOuter(c.outer);
  panel->SetBevelInner(c.inner);
  panel->SetBevelWidth(c.bevelWidth);
  panel->SetBorderWidth(c.borderWidth);
  if (c.borderColourSet) panel->SetBorderColor(kBorder);
  panel->SetBevelSides(c.bevelSides);
  panel->SetBorderSides(c.borderSides);
  const QImage image = panel->grab().toImage();
  // The coordinates below are fixed for 40 by 30 pixels; a grab scaled for a high density screen
  // would put them in the wrong places, so the test stops here.
  ASSERT_EQ(image.size(), QSize(40, 30));

  const int n = static_cast<int>(std::string(c.rowStart).size());
  const int m = static_cast<int>(std::string(c.rowEnd).size());
  EXPECT_EQ(Row(image, 15, 0, n), c.rowStart);
  // Starts m pixels before the right edge: two letters are read from x = 38 and 39.
  EXPECT_EQ(Row(image, 15, 40 - m, m), c.rowEnd);
  const int p = static_cast<int>(std::string(c.columnStart).size());
  const int q = static_cast<int>(std::string(c.columnEnd).size());
  EXPECT_EQ(Column(image, 20, 0, p), c.columnStart);
  EXPECT_EQ(Column(image, 20, 30 - q, q), c.columnEnd);
  const std::string corners{Letter(image.pixel(0, 0)), Letter(image.pixel(39, 0)),
                            Letter(image.pixel(0, 29)), Letter(image.pixel(39, 29))};
  EXPECT_EQ(corners, c.corners);
  // Inside the frame everything is the panel's colour.
  EXPECT_EQ(Letter(image.pixel(20, 15)), 'F');
  EXPECT_EQ(panel->ClientRect(), c.client);
  // Qt layouts place children by contentsRect, so it has to agree with ClientRect or children
  // would cover the frame.
  EXPECT_EQ(panel->contentsRect(), c.client);
}

INSTANTIATE_TEST_SUITE_P(Configurations, PanelFrame, ::testing::ValuesIn(kFrames),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants them unique, so two cases must still differ once
                           // their spaces and commas have become underscores.
                           std::string name;
                           for (const char* s = info.param.name; *s; ++s)
                             name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                           return name;
                         });

TEST(PanelLayout, ChildrenStartInsideTheBorderLines) {
  auto panel = MakePanel(40, 30);
  panel->SetBevelOuter(TPanelBevel::bvNone);
  panel->SetBorderSides(sdTop);
  auto* layout = new QVBoxLayout(panel.get());
  // A layout brings margins from the style; with them at zero the child's geometry is exactly the
  // panel's contents area.
  layout->setContentsMargins(0, 0, 0, 0);
  auto* child = new QWidget;
  layout->addWidget(child);
  panel->show();
  // Layout requests are posted events, so the child has its new geometry only after they are
  // processed.
  QApplication::processEvents();
  EXPECT_EQ(child->geometry(), QRect(0, 1, 40, 29));

  // The frame widens; the child moves in with it.
  panel->SetBevelOuter(TPanelBevel::bvRaised);
  panel->SetBorderWidth(2);
  QApplication::processEvents();
  // Left is bevel 1 + border 2 = 3, and the top line adds one more for 4. That leaves 40 - 6 = 34
  // by 30 - 4 - 3 = 23.
  EXPECT_EQ(child->geometry(), QRect(3, 4, 34, 23));
}

TEST(PanelPaint, SettersRepaintWithTheNewValue) {
  auto panel = MakePanel(40, 30);
  panel->SetBorderWidth(1);
  // At x = 1 lies the border, just inside the one pixel default bevel at x = 0.
  EXPECT_EQ(Letter(panel->grab().toImage().pixel(1, 15)), 'U');
  panel->SetBorderColor(kBorder);
  EXPECT_EQ(Letter(panel->grab().toImage().pixel(1, 15)), 'C');
  panel->SetColor(Qt::black);
  EXPECT_EQ(QColor(panel->grab().toImage().pixel(20, 15)), QColor(Qt::black));
}

// The smallest rectangle of pixels inside `area` that are not the panel's colour.
QRect Ink(const QImage& image, const QRect& area) {
  // Uniting a null rectangle with a pixel gives that pixel, so the first hit starts the box. With
  // no hit it stays null, which isEmpty reports and whose width is 0.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (QColor(image.pixel(x, y)) != kPanel) box |= QRect(x, y, 1, 1);
  return box;
}

struct CaptionCase {
  Qt::Alignment horizontal;
  TVerticalAlignment vertical;
};

void PrintTo(const CaptionCase& c, std::ostream* os) {
  *os << "horizontal " << int(c.horizontal) << ", vertical " << int(c.vertical);
}

class PanelCaption : public ::testing::TestWithParam<CaptionCase> {};

// Each placement is the top-left one moved by what the rules give: to the right end or the
// middle of the inner area, to its bottom less one pixel or its middle.
TEST_P(PanelCaption, PlacedInsideTheFrame) {
  const QString text = "Frame";
  const QRect inner(1, 1, 118, 58);  // a 120 by 60 panel with the default bevel
  auto reference = MakePanel(120, 60);
  reference->SetCaption(text);
  reference->SetAlignment(Qt::AlignLeft);
  reference->SetVerticalAlignment(TVerticalAlignment::vaTop);
  // Glyph shapes depend on the installed font, so positions are measured against this top-left
  // placement and not written as numbers.
  const QRect base = Ink(reference->grab().toImage(), inner);
  ASSERT_FALSE(base.isEmpty());
  const QFontMetrics metrics(reference->font());
  EXPECT_GE(base.left(), inner.left());
  // The first letter may stand a little right of its cell's start, hence the two pixels of room.
  EXPECT_LE(base.left(), inner.left() + 2);
  EXPECT_GE(base.top(), inner.top());
  EXPECT_LT(base.bottom(), inner.top() + metrics.height());

  const CaptionCase& c = GetParam();
  auto panel = MakePanel(120, 60);
  panel->SetCaption(text);
  panel->SetAlignment(c.horizontal);
  panel->SetVerticalAlignment(c.vertical);
  const QRect ink = Ink(panel->grab().toImage(), inner);
  EXPECT_NEAR(ink.width(), base.width(), 1);  // a centred start may fall between pixels
  EXPECT_EQ(ink.height(), base.height());

  const int w = metrics.horizontalAdvance(text);
  const int h = metrics.height();
  int dx = 0;
  if (c.horizontal == Qt::AlignRight) dx = inner.width() - w;
  if (c.horizontal == Qt::AlignHCenter) dx = (inner.width() - w) / 2;
  int dy = 0;
  // Here bottom is one past the last inner row, 1 + 58 = 59, unlike QRect::bottom(). For a line
  // height of 15, vaBottom gives dy = 59 - 15 - 1 - 1 = 42 and vaCenter gives (59 + 1 - 15) / 2 -
  // 1 = 21.
  const int top = inner.top(), bottom = inner.top() + inner.height();
  if (c.vertical == TVerticalAlignment::vaBottom) dy = bottom - h - 1 - top;
  if (c.vertical == TVerticalAlignment::vaCenter) dy = (bottom + top - h) / 2 - top;
  EXPECT_NEAR(ink.left(), base.left() + dx, 1);
  EXPECT_EQ(ink.top(), base.top() + dy);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, PanelCaption,
    ::testing::Values(CaptionCase{Qt::AlignLeft, TVerticalAlignment::vaTop},
                      CaptionCase{Qt::AlignHCenter, TVerticalAlignment::vaTop},
                      CaptionCase{Qt::AlignRight, TVerticalAlignment::vaTop},
                      CaptionCase{Qt::AlignLeft, TVerticalAlignment::vaCenter},
                      CaptionCase{Qt::AlignHCenter, TVerticalAlignment::vaCenter},
                      CaptionCase{Qt::AlignRight, TVerticalAlignment::vaCenter},
                      CaptionCase{Qt::AlignLeft, TVerticalAlignment::vaBottom},
                      CaptionCase{Qt::AlignHCenter, TVerticalAlignment::vaBottom},
                      CaptionCase{Qt::AlignRight, TVerticalAlignment::vaBottom}),
    [](const auto& info) {
      // Any alignment other than left or right is named "centre", so a further horizontal value
      // would need its own word to keep the test names unique.
      const CaptionCase& c = info.param;
      const char* across = c.horizontal == Qt::AlignLeft    ? "left"
                           : c.horizontal == Qt::AlignRight ? "right"
                                                            : "centre";
      const char* down = c.vertical == TVerticalAlignment::vaTop      ? "top"
                         : c.vertical == TVerticalAlignment::vaBottom ? "bottom"
                                                                      : "middle";
      return std::string(across) + "_" + down;
    });

TEST(PanelCaptionLines, WrappedCaptionEndsOnePixelAboveTheInnerFrame) {
  auto panel = MakePanel(70, 80);
  panel->SetBevelOuter(TPanelBevel::bvNone);
  panel->SetBorderWidth(2);
  panel->SetCaption("one two three four");
  panel->SetVerticalAlignment(TVerticalAlignment::vaBottom);
  // Without a bevel the border alone counts: 70 - 4 = 66 by 80 - 4 = 76, so the inside rows are 2
  // to 77.
  const QRect inner(2, 2, 66, 76);
  const QRect ink = Ink(panel->grab().toImage(), inner);
  const QFontMetrics metrics(panel->font());
  // A single line cannot be taller than one line height, so ink over one and a half of them proves
  // a second line.
  EXPECT_GT(ink.height(), metrics.height() * 3 / 2);  // wrapped
  // The last line's box ends at row 76 (one above the last inside row 77); letters without
  // descenders end on the baseline, a descent higher.
  EXPECT_LE(ink.bottom(), 76);
  EXPECT_GE(ink.bottom(), 76 - metrics.descent() - 2);
}

TEST(PanelCaptionLines, CaptionTallerThanThePanelStaysCentred) {
  auto panel = MakePanel(40, 20);
  // Sixteen spaced letters wrap into more lines than 18 pixels can hold; empty ink would mean the
  // text had been placed out of sight.
  panel->SetCaption("a b c d e f g h i j k l m n o p");
  const QRect ink = Ink(panel->grab().toImage(), QRect(1, 1, 38, 18));
  EXPECT_FALSE(ink.isEmpty());
}

TEST(PanelCaptionLines, AmpersandMarksAMnemonicAndIsNotDrawn) {
  const QRect inner(1, 1, 118, 28);
  // Each caption gets a new panel of the same size and font, so a difference in width comes from
  // the text alone.
  auto inkWidth = [&](const QString& caption) {
    auto panel = MakePanel(120, 30);
    panel->SetCaption(caption);
    return Ink(panel->grab().toImage(), inner).width();
  };
  const int plain = inkWidth("Save");
  EXPECT_NEAR(inkWidth("&Save"), plain, 1);  // at most the underline's end
  EXPECT_GT(inkWidth("&&Save"), plain + 4);  // a doubled one is a drawn ampersand
}

// Real drag and drop events carrying URLs.
class PanelDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = MakePanel(100, 80);
    panel->show();
    // Senders grow with every call while received is overwritten, so the length of senders tells
    // how often the handler ran.
    panel->OnDroped = [this](TMRPanel* sender, const QStringList& files) {
      senders.push_back(sender);
      received = files;
    };
  }
  // Sends the event directly and returns its accept flag as the panel left it. The event keeps
  // just a pointer to mime, which is fine on the stack because sendEvent returns after the
  // handling is done. Tests call this before Drop, as in a real drag.
  bool Enter(const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &enter);
    return enter.isAccepted();
  }
  bool Drop(const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(50, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.get(), &drop);
    return drop.isAccepted();
  }
  std::unique_ptr<TMRPanel> panel;
  std::vector<TMRPanel*> senders;
  QStringList received;
};

TEST_F(PanelDrops, LocalFilesArriveInOrderAndOtherUrlsAreLeftOut) {
  const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/b frame.jpg"), QUrl("http://example.com/c.jpg"),
                         QUrl::fromLocalFile("/tmp/a.bmp")};
  EXPECT_TRUE(Enter(urls));
  EXPECT_TRUE(Drop(urls));
  // One call brings the whole drop, not one call per file.
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], panel.get());
  // The order is that of the drop, not sorted, and the space arrives as a plain character and not
  // percent-encoded.
  EXPECT_EQ(received, (QStringList{"/tmp/b frame.jpg", "/tmp/a.bmp"}));
}

TEST_F(PanelDrops, FoldersComeAsTheyAreFilesOfOtherHostsNot) {
  // The folder is passed on as a path and not expanded into its files. A file URL naming localhost
  // counts as local and loses its host, while one naming another host is left out.
  const QList<QUrl> urls{QUrl::fromLocalFile("/tmp"), QUrl("file://otherhost/share/a.bmp"),
                         QUrl("file://localhost/tmp/x.tga")};
  EXPECT_TRUE(Enter(urls));
  EXPECT_TRUE(Drop(urls));
  EXPECT_EQ(received, (QStringList{"/tmp", "/tmp/x.tga"}));
}

TEST_F(PanelDrops, NothingLocalIsRefused) {
  // One local file is enough for a mixed drop to be accepted; here there is none, so both events
  // are refused and the handler stays uncalled.
  const QList<QUrl> urls{QUrl("http://example.com/c.jpg"), QUrl("ftp://example.com/d.bmp")};
  EXPECT_FALSE(Enter(urls));
  EXPECT_FALSE(Drop(urls));
  EXPECT_TRUE(senders.empty());
}

TEST_F(PanelDrops, WithoutAHandlerTheDropIsRefused) {
  // Clears the handler that SetUp installed. The file is of a kind accepted in the other tests, so
  // the refusal comes from the missing handler.
  panel->OnDroped = nullptr;
  const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a.bmp")};
  EXPECT_FALSE(Enter(urls));
  EXPECT_FALSE(Drop(urls));
}

TEST(PanelBorderStyle, AddedBorderSitsOutsideTheFrame) {
  auto panel = MakePanel(40, 30);
  panel->Hooks().SetCBorderStyle(TMyBorderStyle::cbsSingle);
  const QImage image = panel->grab().toImage();
  // The border line, then the default bevel one pixel in.
  EXPECT_EQ(Row(image, 15, 0, 3), "KLF");
  EXPECT_EQ(Row(image, 15, 37, 3), "FDK");
  EXPECT_EQ(Column(image, 20, 0, 3), "KLF");
  // One pixel of added border and one of bevel on each side: 40 - 4 = 36 by 30 - 4 = 26.
  EXPECT_EQ(panel->ClientRect(), QRect(2, 2, 36, 26));

  // The new style replaces the single line and is not added to it: three pixels of dialog border
  // and one of bevel make 4, so the bevel is read at x = 3.
  panel->Hooks().SetCBorderStyle(TMyBorderStyle::cbsDialog);
  EXPECT_EQ(panel->ClientRect(), QRect(4, 4, 32, 22));
  EXPECT_EQ(Row(panel->grab().toImage(), 15, 3, 2), "LF");
}

}  // namespace

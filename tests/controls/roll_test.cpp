// The rolling list: its index and band arithmetic as tables, what a grab of it shows (the current
// item full size in the middle, the neighbours squeezed above and below, wrapping around), the
// raised text, and the rolls a real click starts.
#include "controls/roll.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QTest>
#include <memory>
#include <optional>

namespace {

using controls::TRoll;
namespace roll = controls::roll;

// ---- arithmetic ----

struct IndexCase {
  int count;
  int value;
  int index, prev, next;
};

TEST(RollIndex, SetterWrapsAndKeepsTheNeighbours) {
  const IndexCase cases[] = {
      {6, 0, 0, 5, 1}, {6, 3, 3, 2, 4}, {6, 5, 5, 4, 0},  {6, 9, 0, 5, 1}, {6, -1, 5, 4, 0},
      {6, 6, 0, 5, 1}, {2, 0, 0, 1, 1}, {2, 1, 1, 0, 0},  // both neighbours are the other item
      {1, 0, 0, 0, 0}, {1, 4, 0, 0, 0}, {1, -3, 0, 0, 0},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items, value " << c.value);
    TRoll r;
    QStringList items;
    for (int i = 0; i < c.count; ++i) items << QString::number(i);
    r.SetItems(items);
    r.SetItemIndex(c.value);
    EXPECT_EQ(r.ItemIndex(), c.index);
    EXPECT_EQ(r.PrevIndex(), c.prev);
    EXPECT_EQ(r.NextIndex(), c.next);
  }
}

TEST(RollIndex, EmptyListKeepsZero) {
  TRoll r;
  r.SetItemIndex(3);
  EXPECT_EQ(r.ItemIndex(), 0);
}

TEST(RollIndex, NeighbourRulesOfTheRolls) {
  struct Case {
    int i, count, after, before;
  } cases[] = {{0, 6, 1, 5}, {4, 6, 5, 3}, {5, 6, 0, 4}, {0, 2, 1, 1}, {1, 2, 0, 0}, {0, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "i " << c.i << " of " << c.count);
    EXPECT_EQ(roll::After(c.i, c.count), c.after);
    EXPECT_EQ(roll::Before(c.i, c.count), c.before);
  }
}

TEST(RollBands, BandsAndFramesByHeight) {
  struct Case {
    int height;
    int band, frames;
    QRect prev, next;
    int currentTop;
  } cases[] = {
      // The capture window's list: 35-pixel bands, 2 x 17 frames.
      {71, 35, 34, QRect(0, 0, 200, 17), QRect(0, 51, 200, 20), 17},
      {80, 40, 40, QRect(0, 0, 200, 20), QRect(0, 60, 200, 20), 20},
      {7, 3, 2, QRect(0, 0, 200, 1), QRect(0, 3, 200, 4), 1},
      // Too low to roll: no frames.
      {3, 1, 0, QRect(0, 0, 200, 0), QRect(0, 0, 200, 3), 0},
      {1, 0, 0, QRect(0, 0, 200, 0), QRect(0, 0, 200, 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height);
    EXPECT_EQ(roll::BandHeight(c.height), c.band);
    EXPECT_EQ(roll::FrameCount(c.height), c.frames);
    EXPECT_EQ(roll::PrevBandRect(200, c.height), c.prev);
    EXPECT_EQ(roll::NextBandRect(200, c.height), c.next);
    EXPECT_EQ(roll::CurrentBandOrigin(c.height), QPoint(0, c.currentTop));
  }
  // Texts are centred on the band's middle, truncating.
  EXPECT_EQ(roll::TextOrigin(200, 17, 51, 15), QPoint(75, 10));
  EXPECT_EQ(roll::TextOrigin(201, 20, 50, 16), QPoint(75, 12));
}

// ---- what it shows ----

constexpr int kW = 300;
constexpr int kH = 80;  // bands of 40: previous 0..19, current 20..59, next 60..79
const QColor kText(255, 255, 255);
const QColor kShade(192, 192, 192);

QFont PlainFont() {
  QFont f("DejaVu Sans");
  f.setPixelSize(14);
  f.setBold(true);
  f.setStyleStrategy(QFont::NoAntialias);  // every text pixel is exactly the text colour
  return f;
}

// Items whose texts differ in width, so a band's ink tells which item it shows.
QStringList Items() {
  return {"I", "MMMMMMMMMMMM", "MM", "MMMMMMMM", "MMMM", "MMMMMMMMMMMMMMMMMM"};
}

std::unique_ptr<TRoll> MakeRoll(int index, bool text3d = false) {
  auto r = std::make_unique<TRoll>();
  r->resize(kW, kH);
  r->SetItems(Items());
  r->SetFont(PlainFont());
  r->SetFontColor(kText);
  r->SetText3dColor(kShade);
  r->SetText3d(text3d);
  r->SetItemIndex(index);
  r->FrameIntervalMs = 0;
  return r;
}

// The box of the pixels of one colour inside rows [top, bottom).
std::optional<QRect> Ink(const QImage& image, int top, int bottom, const QColor& color) {
  int left = image.width(), right = -1, low = bottom, high = -1;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != color) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      low = std::min(low, y);
      high = std::max(high, y);
    }
  if (right < 0) return std::nullopt;
  return QRect(QPoint(left, low), QPoint(right, high));
}

QImage Grab(TRoll& r) {
  return r.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The columns item i's text covers when it is the current one.
std::optional<QRect> FullSizeInk(int item) {
  auto r = MakeRoll(item);
  return Ink(Grab(*r), 20, 60, kText);
}

TEST(RollPaint, CurrentInTheMiddleNeighboursSqueezedAroundWithWrapAround) {
  for (int index : {0, 2, 5}) {
    SCOPED_TRACE(testing::Message() << "index " << index);
    auto r = MakeRoll(index);
    const QImage image = Grab(*r);
    const int prev = index == 0 ? 5 : index - 1;
    const int next = index == 5 ? 0 : index + 1;
    const auto current = Ink(image, 20, 60, kText);
    const auto above = Ink(image, 0, 20, kText);
    const auto below = Ink(image, 60, 80, kText);
    ASSERT_TRUE(current && above && below);
    // Every band is black where there is no text.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 40), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 78), QColor(Qt::black));
    // Each band shows its item: the same columns as that item's text at full size.
    const auto wantPrev = FullSizeInk(prev);
    const auto wantNext = FullSizeInk(next);
    ASSERT_TRUE(wantPrev && wantNext);
    EXPECT_NEAR(above->left(), wantPrev->left(), 2);
    EXPECT_NEAR(above->right(), wantPrev->right(), 2);
    EXPECT_NEAR(below->left(), wantNext->left(), 2);
    EXPECT_NEAR(below->right(), wantNext->right(), 2);
    // Centred across the control.
    EXPECT_NEAR(current->center().x(), kW / 2, 2);
    // The current text full height around the middle, the neighbours at half height around
    // the middles of their quarters.
    EXPECT_NEAR(current->center().y(), 40, 3);
    EXPECT_GE(current->height(), 9);
    EXPECT_NEAR(above->height(), current->height() / 2, 2);
    EXPECT_NEAR(below->height(), current->height() / 2, 2);
    EXPECT_NEAR(above->center().y(), 10, 2);
    EXPECT_NEAR(below->center().y(), 70, 2);
  }
}

TEST(RollPaint, RaisedTextHasItsShadowOnePixelRightAndDown) {
  auto raised = MakeRoll(3, true);
  const QImage image = Grab(*raised);
  const auto text = Ink(image, 20, 60, kText);
  const auto shade = Ink(image, 20, 60, kShade);
  ASSERT_TRUE(text && shade);
  EXPECT_EQ(shade->bottomRight(), text->bottomRight() + QPoint(1, 1));

  auto flat = MakeRoll(3, false);
  EXPECT_FALSE(Ink(Grab(*flat), 0, kH, kShade)) << "no shadow with Text3d off";
}

// ---- rolls ----

// Counts the control's paints while a click is handled.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(RollClick, UpperHalfBringsTheNextLowerHalfThePrevious) {
  struct Case {
    int from;
    int y;
    Qt::MouseButton button;
    int to;
  } cases[] = {
      {2, 10, Qt::LeftButton, 3},  {2, 39, Qt::LeftButton, 3},   {2, 40, Qt::LeftButton, 1},
      {2, 79, Qt::LeftButton, 1},  {5, 10, Qt::LeftButton, 0},   {0, 70, Qt::LeftButton, 5},
      {2, 10, Qt::RightButton, 2}, {2, 70, Qt::MiddleButton, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " at y " << c.y);
    auto r = MakeRoll(c.from);
    r->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r.get()));
    int clicks = 0;
    QObject::connect(r.get(), &TRoll::Clicked, [&clicks] { ++clicks; });
    PaintCounter counter;
    r->installEventFilter(&counter);
    QTest::mouseClick(r.get(), c.button, {}, QPoint(kW / 2, c.y));
    EXPECT_EQ(r->ItemIndex(), c.to);
    EXPECT_EQ(clicks, 1);
    // A roll paints its 2 x 20 frames while the press is handled; other buttons none.
    EXPECT_EQ(counter.paints, c.button == Qt::LeftButton ? 40 : 0);
  }
}

TEST(RollClick, TheRollShowsTheNewItemInTheMiddleAtTheEnd) {
  auto r = MakeRoll(1);
  r->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(r.get()));
  QTest::mouseClick(r.get(), Qt::LeftButton, {}, QPoint(kW / 2, 5));
  ASSERT_EQ(r->ItemIndex(), 2);
  const auto current = Ink(Grab(*r), 20, 60, kText);
  const auto want = FullSizeInk(2);
  ASSERT_TRUE(current && want);
  EXPECT_NEAR(current->width(), want->width(), 1);
}

TEST(RollClick, SingleItemAndTinyControl) {
  // One item: the roll animates it and keeps index 0.
  auto one = std::make_unique<TRoll>();
  one->resize(kW, kH);
  one->SetItems({"only"});
  one->FrameIntervalMs = 0;
  one->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(one.get()));
  QTest::mouseClick(one.get(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(one->ItemIndex(), 0);
  QTest::mouseClick(one.get(), Qt::LeftButton, {}, QPoint(10, 70));
  EXPECT_EQ(one->ItemIndex(), 0);

  // Under 4 pixels high a roll has no frames; only the index moves.
  auto tiny = MakeRoll(4);
  tiny->resize(kW, 3);
  tiny->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tiny.get()));
  PaintCounter counter;
  tiny->installEventFilter(&counter);
  QTest::mouseClick(tiny.get(), Qt::LeftButton, {}, QPoint(10, 0));
  EXPECT_EQ(tiny->ItemIndex(), 5);
  EXPECT_EQ(counter.paints, 0);
}

}  // namespace

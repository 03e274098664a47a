// Dragging, sizing edges, cursors and the hooks of the moveable family, driven by mouse events
// that go through the window as a user's would (so the press's implicit grab, enter and leave
// take part).
#define QTEST_QPA_MOUSE_HANDLING
#include "controls/control_hooks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <ostream>
#include <vector>

#include "controls/mr_panel.h"

using namespace controls;

namespace {

// Edges of `size` pixels on the sides asked for, with corners where two meet.
auto Edges(int size, TSides sides) {
  // The captures are by value because the hook runs long after this call has returned. With size 4
  // on a panel 100 wide, x from 0 to 3 is the left edge and x from 96 to 99 the right one.
  return [size, sides](QWidget* sender, QPoint p, int result) -> int {
    const bool left = (sides & sdLeft) && p.x() < size;
    const bool right = (sides & sdRight) && p.x() >= sender->width() - size;
    const bool top = (sides & sdTop) && p.y() < size;
    const bool bottom = (sides & sdBottom) && p.y() >= sender->height() - size;
    // Top and bottom are asked first so that a point on two sides answers with the corner. A point
    // on no side hands back the result it was given, which leaves the control's own answer
    // standing.
    if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return result;
  };
}

// The main window's list panel: its leftmost 8 and rightmost 8 pixels size it.
int ListPanelEdges(QWidget* sender, QPoint p, int result) {
  if (p.x() <= 7) return HTLEFT;
  // At a width of 103 this is true from x = 96 on. The width is read at each call, so the edge
  // follows the panel as a drag resizes it.
  if (p.x() > sender->width() - 8) return HTRIGHT;
  return result;
}

// A 400 by 300 window with a 300 by 200 container at (20, 20) that holds the controls under test.
// Mouse events are sent to the window, not to the control, so Qt finds the receiver by position.
// Controls must be created before Show(), since Qt does not show a child that is added to a
// visible parent.
class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    container = new QWidget(&window);
    container->setGeometry(20, 20, 300, 200);
  }
  void Show() {
    window.show();
    // ASSERT_TRUE leaves this helper on failure but not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The geometry is in container coordinates, so a panel at (50, 50) lies at (70, 70) in the
  // window. The container owns the panel and deletes it.
  TMRPanel* Panel(QRect geometry) {
    auto* panel = new TMRPanel(container);
    panel->setGeometry(geometry);
    return panel;
  }
  QPoint InWindow(QWidget* w, QPoint p) const { return w->mapTo(&window, p); }
  void Hover(QWidget* w, QPoint p) { QTest::mouseMove(&window, InWindow(w, p)); }
  // Press at `from` on w, move in two steps by `delta`, release there.
  void Drag(QWidget* w, QPoint from, QPoint delta) {
    // Mapped once, before the press: the control may move or resize during the drag, and mapping
    // again would add its own movement to the mouse's.
    const QPoint start = InWindow(w, from);
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    QTest::mouseMove(&window, start + delta / 2);
    // The full delta is sent again after the half step, so rounding in delta / 2 has no effect on
    // where the drag ends.
    QTest::mouseMove(&window, start + delta);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + delta);
    QApplication::processEvents();  // layouts place what the drag changed
  }
  void Click(QWidget* w, QPoint at) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, InWindow(w, at));
  }

  QWidget window;
  // Owned by the window as its Qt child, so it needs no delete.
  QWidget* container;
};

struct HoverCase {
  QPoint at;
  Qt::CursorShape shape;
};

TEST_F(Hooks, HoverShowsTheCursorOfTheEdge) {
  TMRPanel* panel = Panel(QRect(50, 50, 100, 80));
  panel->Hooks().OnNCHitTest = Edges(4, kAllSides);
  Show();
  const HoverCase cases[] = {
      {{2, 40}, Qt::SizeHorCursor},   {{97, 40}, Qt::SizeHorCursor},
      {{50, 2}, Qt::SizeVerCursor},   {{50, 77}, Qt::SizeVerCursor},
      {{2, 2}, Qt::SizeFDiagCursor},  {{97, 77}, Qt::SizeFDiagCursor},
      {{97, 2}, Qt::SizeBDiagCursor}, {{2, 77}, Qt::SizeBDiagCursor},
  };
  for (const HoverCase& c : cases) {
    // Going back to the middle between cases makes each edge set its cursor afresh. WA_SetCursor
    // is Qt's flag for a widget with a cursor of its own, so it must be clear here.
    Hover(panel, {50, 40});
    EXPECT_FALSE(panel->testAttribute(Qt::WA_SetCursor));
    Hover(panel, c.at);
    EXPECT_EQ(panel->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(Hooks, LeavingTheEdgeGivesBackTheControlsOwnCursor) {
  TMRPanel* panel = Panel(QRect(50, 50, 100, 80));
  panel->setCursor(Qt::PointingHandCursor);
  panel->Hooks().OnNCHitTest = ListPanelEdges;
  auto* child = new QWidget(panel);
  child->setGeometry(10, 10, 80, 60);
  Show();
  // 95 is beyond 100 - 8 = 92, so this is the right edge, and it lies clear of the child, which
  // ends at x = 89.
  Hover(panel, {95, 40});
  EXPECT_EQ(panel->cursor().shape(), Qt::SizeHorCursor);
  Hover(panel, {50, 5});
  EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);

  // From the edge straight onto a child, which would otherwise show the sizing cursor too.
  panel->unsetCursor();
  Hover(panel, {3, 40});
  EXPECT_EQ(child->cursor().shape(), Qt::SizeHorCursor);  // inherited while on the edge
  // The child covers x from 10 to 89, so the mouse goes from the panel's edge at 3 directly to
  // another widget. The child has no cursor of its own and shows the arrow once the panel has
  // dropped the sizing cursor.
  Hover(panel, {20, 40});
  EXPECT_EQ(child->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(panel->testAttribute(Qt::WA_SetCursor));

  // And out of the control altogether.
  Hover(panel, {3, 40});
  Hover(container, {10, 10});
  EXPECT_FALSE(panel->testAttribute(Qt::WA_SetCursor));
}

struct SizeCase {
  const char* name;
  QPoint from;  // on the panel at (50, 50), 100 by 80, in a parent of 300 by 200
  QPoint delta;
  // 0 sets no lower limit.
  int minimumWidth;
  QRect expected;
};

// A side drag ignores the part of the delta along the edge, and the opposite edge stays put. For
// "left edge in" the right side stays at 150, so x becomes 70 and the width 80. At the minimum, 80
// pixels inward would leave 20, so the width stops at 60 and x at 150 - 60 = 90. At the parent,
// the right side stops at 300, which gives 300 - 50 = 250.
const SizeCase kSizes[] = {
    {"right edge", {97, 40}, {30, 5}, 0, {50, 50, 130, 80}},
    {"left edge in", {2, 40}, {20, -5}, 0, {70, 50, 80, 80}},
    {"left edge out", {2, 40}, {-30, 0}, 0, {20, 50, 130, 80}},
    {"bottom edge up", {50, 78}, {0, -15}, 0, {50, 50, 100, 65}},
    {"top edge up", {50, 1}, {7, -20}, 0, {50, 30, 100, 100}},
    {"bottom right corner", {98, 78}, {10, 12}, 0, {50, 50, 110, 92}},
    {"top left corner", {1, 1}, {-10, -12}, 0, {40, 38, 110, 92}},
    {"right edge stops at the parent", {97, 40}, {200, 0}, 0, {50, 50, 250, 80}},
    {"bottom edge stops at the parent", {50, 78}, {0, 120}, 0, {50, 50, 100, 150}},
    {"left edge stops at the minimum", {2, 40}, {80, 0}, 60, {90, 50, 60, 80}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SizeCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name;
}

class EdgeDrag : public Hooks, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(EdgeDrag, MovesTheEdgeByTheMouse) {
  const SizeCase& c = GetParam();
  TMRPanel* panel = Panel(QRect(50, 50, 100, 80));
  panel->setMinimumWidth(c.minimumWidth);
  panel->Hooks().OnNCHitTest = Edges(4, kAllSides);
  std::vector<QSize> resizes;
  panel->Hooks().OnResize = [&](QWidget* sender) { resizes.push_back(sender->size()); };
  Show();
  Drag(panel, c.from, c.delta);
  EXPECT_EQ(panel->geometry(), c.expected);
  // The drag moves in two steps, so the number of calls is left open and the last one is compared.
  ASSERT_FALSE(resizes.empty());
  EXPECT_EQ(resizes.back(), c.expected.size());  // the hook runs with the new size
}

INSTANTIATE_TEST_SUITE_P(Edges, EdgeDrag, ::testing::ValuesIn(kSizes), [](const auto& info) {
  // GoogleTest accepts only letters, digits and underscores in these names, and they must be
  // unique: "left edge in" becomes left_edge_in.
  std::string name;
  for (const char* s = info.param.name; *s; ++s) name += std::isalnum(*s) ? *s : '_';
  return name;
});

// The main window's arrangement: the list panel beside the preview in a box layout.
class ListPanelInLayout : public Hooks {
 protected:
  void Arrange(bool panelFirst) {
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Created without a parent; adding it to the row gives it to the container.
    panel = new TMRPanel;
    // This pins both the minimum and the maximum width to 103, so a drag has to change those
    // limits for the layout to keep a new width.
    panel->setFixedWidth(103);
    panel->Hooks().OnNCHitTest = ListPanelEdges;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    list->setMinimumWidth(30);
    column->addWidget(list);
    preview = new QWidget;
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The order of adding decides the side: the panel goes to the left of the preview or to its
    // right.
    if (panelFirst) row->addWidget(panel);
    row->addWidget(preview);
    if (!panelFirst) row->addWidget(panel);
    Show();
    QApplication::processEvents();
  }
  TMRPanel* panel = nullptr;
  QWidget* preview = nullptr;
};

TEST_F(ListPanelInLayout, RightEdgeSetsTheWidthTheLayoutKeeps) {
  Arrange(true);
  ASSERT_EQ(panel->geometry(), QRect(0, 0, 103, 200));
  // 100 is beyond 103 - 8 = 95, so the press takes the right edge, and 103 + 40 = 143. Each later
  // drag starts near the edge that the one before it left.
  Drag(panel, {100, 60}, {40, 3});
  EXPECT_EQ(panel->width(), 143);
  EXPECT_EQ(preview->x(), 143);
  // Narrower than where the program started it.
  Drag(panel, {140, 60}, {-80, 0});
  EXPECT_EQ(panel->width(), 63);
  EXPECT_EQ(preview->geometry(), QRect(63, 0, 237, 200));
  // No narrower than what its children need: the list's 30 and the bevel on both sides.
  Drag(panel, {60, 60}, {-55, 0});
  // The drag asks for 63 - 55 = 8 and is stopped at 30 + 1 + 1 = 32.
  EXPECT_EQ(panel->width(), 32);
  // The width stays when the window is laid out again.
  container->resize(280, 200);
  QApplication::processEvents();
  EXPECT_EQ(panel->width(), 32);
}

TEST_F(ListPanelInLayout, LeftEdgeOfAPanelOnTheRight) {
  Arrange(false);
  ASSERT_EQ(panel->geometry(), QRect(197, 0, 103, 200));
  Drag(panel, {3, 60}, {-30, 0});
  // The right side stays at 300 while the left goes from 197 to 167, so the panel grows to 133 and
  // the preview gives up the same 30 pixels.
  EXPECT_EQ(panel->geometry(), QRect(167, 0, 133, 200));
  EXPECT_EQ(preview->width(), 167);
}

TEST_F(Hooks, MoveableBodyFollowsTheMouseInsideItsParent) {
  TMRPanel* panel = Panel(QRect(20, 20, 60, 40));
  panel->Hooks().Moveable = true;
  std::vector<QPoint> moves;
  panel->Hooks().OnMove = [&](QWidget* sender) { moves.push_back(sender->pos()); };
  Show();
  Drag(panel, {30, 20}, {35, 25});
  EXPECT_EQ(panel->geometry(), QRect(55, 45, 60, 40));
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), QPoint(55, 45));

  // The unclamped position would be (55 - 85, 45 - 75) = (-30, -30).
  Drag(panel, {30, 20}, {-85, -75});  // past the top left of the parent
  EXPECT_EQ(panel->pos(), QPoint(0, 0));
  Drag(panel, {30, 20}, {330, 240});  // past the bottom right
  // The limit is the parent's size less the panel's: 300 - 60 = 240 and 200 - 40 = 160.
  EXPECT_EQ(panel->pos(), QPoint(240, 160));
  EXPECT_EQ(panel->size(), QSize(60, 40));
}

TEST_F(Hooks, MoveableCheckBoxMovesInsteadOfToggling) {
  auto* box = new TMRCheckBox("Moveable check box", container);
  box->move(20, 20);
  box->adjustSize();
  box->Hooks().Moveable = true;
  Show();
  // A point on the label near its right end, away from the indicator. A click there toggles an
  // ordinary check box, as the last part of the test relies on.
  const QPoint text(box->width() - 10, box->height() / 2);
  Drag(box, text, {30, 10});
  EXPECT_EQ(box->pos(), QPoint(50, 30));
  EXPECT_FALSE(box->isChecked());
  // A press and release without any movement must not toggle the box either.
  Click(box, text);
  EXPECT_FALSE(box->isChecked());

  box->Hooks().Moveable = false;  // read at the next press
  Click(box, text);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->pos(), QPoint(50, 30));
}

TEST_F(Hooks, BottomEdgeSizesWhileTheRestOfTheBodyMoves) {
  TMRPanel* panel = Panel(QRect(40, 40, 100, 60));
  panel->Hooks().Moveable = true;
  panel->Hooks().OnNCHitTest = [](QWidget* sender, QPoint p, int result) {
    return p.y() > sender->height() - 8 ? int(HTBOTTOM) : result;
  };
  Show();
  // y = 56 is beyond 60 - 8 = 52, so the bottom edge answers: the height grows by 20 and the 10
  // pixels sideways are ignored. The next press, at y = 20, gets the unchanged result and moves
  // the panel by both parts of its delta.
  Drag(panel, {50, 56}, {10, 20});
  EXPECT_EQ(panel->geometry(), QRect(40, 40, 100, 80));
  Drag(panel, {50, 20}, {10, 20});
  EXPECT_EQ(panel->geometry(), QRect(50, 60, 100, 80));
}

// Counts the presses that reach it and accepts them, so they go no further up the parents.
class PressRecorder : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

TEST_F(Hooks, AnswersOtherThanTheClientKeepThePressFromTheControl) {
  auto* beneath = new PressRecorder(container);
  beneath->setGeometry(0, 0, 200, 100);
  auto* button = new TMRBitBtn("Button", beneath);
  button->setGeometry(10, 10, 120, 40);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  Show();
  Click(button, {60, 20});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(beneath->presses, 0);

  int answer = HTBORDER;
  // The answer is captured by reference, so assigning to it below changes what the installed hook
  // returns.
  button->Hooks().OnNCHitTest = [&](QWidget*, QPoint, int) { return answer; };
  // HTBORDER swallows the press: neither the button nor its parent sees it. HTTRANSPARENT, further
  // down, also keeps it from the button but lets the parent have it.
  Click(button, {60, 20});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(beneath->presses, 0);

  answer = HTTRANSPARENT;
  Click(button, {60, 20});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(beneath->presses, 1);
}

TEST_F(Hooks, PaintHookDrawsOverThePanel) {
  TMRPanel* panel = Panel(QRect(10, 10, 40, 30));
  // A known grey from which Qt derives the Light shade, so that the bevel and the face can be told
  // apart.
  panel->setPalette(QPalette(QColor(192, 192, 192)));
  panel->Hooks().OnPaint = [](QWidget* sender) {
    QPainter painter(sender);
    painter.fillRect(QRect(5, 5, 10, 10), Qt::red);
  };
  Show();
  const QImage image = panel->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(7, 7)), QColor(Qt::red));
  // Column 0 is the bevel's left side. The pixel at (25, 15) is inside the bevel but outside the
  // red square, which covers 5 to 14 both ways, so it shows that the hook left the panel's own
  // painting in place.
  EXPECT_EQ(QColor(image.pixel(0, 15)), panel->palette().color(QPalette::Light));
  EXPECT_EQ(QColor(image.pixel(25, 15)), panel->Color());
}

TEST_F(Hooks, HitTestSeesClientCoordinatesInsideTheAddedBorder) {
  TMRPanel* panel = Panel(QRect(50, 50, 100, 80));
  panel->Hooks().SetCBorderStyle(TMyBorderStyle::cbsSingle);
  std::vector<QPoint> seen;
  panel->Hooks().OnNCHitTest = [&](QWidget*, QPoint p, int result) {
    seen.push_back(p);
    return result;
  };
  EXPECT_EQ(panel->Hooks().HitTest({9, 11}), HTCLIENT);
  // Client coordinates start inside the border, so x = -1 is on the border itself.
  EXPECT_EQ(panel->Hooks().HitTest({-1, 11}), HTBORDER);
  Show();
  Hover(panel, {10, 12});
  ASSERT_FALSE(seen.empty());
  // The border is one pixel wide, so the widget's (10, 12) reaches the hook as (9, 11).
  EXPECT_EQ(seen.back(), QPoint(9, 11));
}

TEST_F(Hooks, SizeableBorderSizesWithoutAHandler) {
  TMRPanel* panel = Panel(QRect(50, 50, 100, 80));
  panel->Hooks().SetCBorderStyle(TMyBorderStyle::cbsSizeable);
  EXPECT_EQ(panel->ClientRect(), QRect(5, 5, 90, 70));  // the border, then the default bevel
  Show();
  // The border is four pixels wide, the bevel taking the fifth, so x = 1 lies on it. No hook is
  // set here: the border style alone gives the sizing answers.
  Hover(panel, {1, 40});
  EXPECT_EQ(panel->cursor().shape(), Qt::SizeHorCursor);
  Drag(panel, {98, 40}, {20, 0});
  EXPECT_EQ(panel->geometry(), QRect(50, 50, 120, 80));
  Drag(panel, {60, 78}, {0, 10});
  EXPECT_EQ(panel->geometry(), QRect(50, 50, 120, 90));
}

TEST_F(Hooks, BorderChangedOnAFocusedControlKeepsFocusAndInsetsItsChildren) {
  auto* box = new TMRCheckBox("Focus", container);
  box->setGeometry(10, 10, 120, 30);
  auto* panel = new TMRPanel(container);
  panel->setGeometry(10, 60, 100, 60);
  // Without a bevel, the child's inset below comes from the border alone.
  panel->SetBevelOuter(TPanelBevel::bvNone);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* child = new QWidget;
  layout->addWidget(child);
  Show();
  window.activateWindow();
  // Qt gives a widget keyboard focus only in the active window, so hasFocus() would be false
  // without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  box->setFocus();
  ASSERT_TRUE(box->hasFocus());
  // The style may give the check box margins of its own, so the border's 3 pixels are checked as
  // an addition to them.
  const QMargins before = box->contentsMargins();

  box->Hooks().SetCBorderStyle(TMyBorderStyle::cbsDialog);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->contentsMargins(), before + QMargins(3, 3, 3, 3));
  // Clicks on the border are the border's.
  Click(box, {1, 15});
  EXPECT_FALSE(box->isChecked());
  Click(box, {40, 15});
  EXPECT_TRUE(box->isChecked());

  panel->Hooks().SetCBorderStyle(TMyBorderStyle::cbsSingle);
  // The layout applies changed margins when events are processed; before that the child still has
  // its old geometry.
  QApplication::processEvents();
  // One pixel is lost on each side of 100 by 60, which leaves 98 by 58 at (1, 1).
  EXPECT_EQ(child->geometry(), QRect(1, 1, 98, 58));
  const QImage image = panel->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(0, 30)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(99, 30)), QColor(Qt::black));
  panel->Hooks().SetCBorderStyle(TMyBorderStyle::cbsNone);
  QApplication::processEvents();
  EXPECT_EQ(child->geometry(), QRect(0, 0, 100, 60));
}

}  // namespace

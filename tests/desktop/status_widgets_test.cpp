#include "desktop/status_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <memory>

namespace {

// Counts its paints, to tell painting now from painting later.
class CountingLabel : public desktop::TStatusLabel {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    desktop::TStatusLabel::paintEvent(event);
  }
};

TEST(StatusLabelTest, ShowsTheCaptionAsWrittenAndPaintsItAtOnce) {
  CountingLabel label;
  label.resize(300, 30);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  QApplication::processEvents();

  const std::string caption = "Writing a&b <i>x</i>.avi";
  label.SetCaption(caption);
  EXPECT_EQ(label.Caption(), caption);
  EXPECT_EQ(label.text().toStdString(), caption);
  EXPECT_EQ(label.textFormat(), Qt::PlainText);

  label.paints = 0;
  label.Repaint();
  EXPECT_EQ(label.paints, 1) << "Repaint paints before the event loop runs again";
}

TEST(WindowCaptionTest, TheTitleBarShowsTheCaptionAsWritten) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  desktop::TWindowCaption caption(&window);
  for (const std::string text : {"Reading list.lst", "List [*] of [*][*] frames", ""}) {
    caption.SetCaption(text);
    caption.Repaint();
    EXPECT_EQ(caption.Caption(), text);
    EXPECT_EQ(window.windowHandle()->title().toStdString(), text);
  }
}

TEST(WindowCaptionTest, AWindowGoneLeavesAnEmptyCaption) {
  auto window = std::make_unique<QWidget>();
  desktop::TWindowCaption caption(window.get());
  caption.SetCaption("x");
  window.reset();
  caption.SetCaption("y");
  EXPECT_EQ(caption.Caption(), "");
}

TEST(GaugeTest, ShowsThePercentageSetHeldToItsRange) {
  desktop::TGauge gauge;
  EXPECT_EQ(gauge.Progress(), 0);
  const struct {
    int set, shown;
  } cases[] = {{42, 42}, {100, 100}, {150, 100}, {7, 7}, {-5, 0}, {0, 0}};
  for (const auto& c : cases) {
    gauge.SetProgress(c.set);
    EXPECT_EQ(gauge.Progress(), c.shown) << c.set;
    EXPECT_EQ(gauge.text(), QString::number(c.shown) + "%") << c.set;
  }
}

TEST(GaugeTest, VisibilityIsTheGaugesOwnInsideAHiddenPanel) {
  QWidget panel;
  auto* gauge = new desktop::TGauge(&panel);
  EXPECT_TRUE(gauge->Visible());
  gauge->Hide();
  EXPECT_FALSE(gauge->Visible());
  gauge->Show();
  EXPECT_TRUE(gauge->Visible());
  EXPECT_FALSE(gauge->isVisible()) << "the panel itself was never shown";
  panel.show();
  EXPECT_TRUE(gauge->isVisible());
  gauge->Hide();
  EXPECT_FALSE(gauge->isVisible());
}

}  // namespace

// A long list file sets a caption per line: the title bar gets a few of them, the last for sure,
// while the caption read back is always the latest.
TEST(WindowCaptionTest, ABurstOfCaptionsReachesTheTitleBarThrottledAndEndsOnTheLast) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  desktop::TWindowCaption caption(&window);
  int titles = 0;
  QObject::connect(&window, &QWidget::windowTitleChanged, [&titles] { ++titles; });
  for (int i = 0; i < 2000; ++i) {
    caption.SetCaption("Adding " + std::to_string(i));
    ASSERT_EQ(caption.Caption(), "Adding " + std::to_string(i));
  }
  caption.SetCaption("Reelsmith");
  EXPECT_LE(titles, 3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle() == "Reelsmith"; }, 1000));
  EXPECT_EQ(caption.Caption(), "Reelsmith");
}

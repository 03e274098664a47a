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

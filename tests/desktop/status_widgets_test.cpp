/*
 * Drives the status label, window caption, gauge and fitted label as real Qt widgets. Text or
 * values go in through the setters and are read back from the wrapper and from the Qt widget
 * behind it, since the two can differ for a while. Tests that depend on painting or on the native
 * title first wait for an exposed window.
 */
#include "desktop/status_widgets.h"

#include "desktop/fitted_label.h"
#include "desktop/fonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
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
  // Paints still queued from showing the window are run off here, so the count below sees Repaint
  // alone.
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
  // Qt takes [*] in a window title as the place of its modified mark and a doubled one as an
  // escape, so unescaped text would lose characters. The native title is compared because
  // windowTitle() does not show that replacement.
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
  // The caption outlives its window here: the next SetCaption must not touch the deleted widget,
  // and neither "x" nor "y" may be read back.
  window.reset();
  caption.SetCaption("y");
  EXPECT_EQ(caption.Caption(), "");
}

TEST(GaugeTest, ShowsThePercentageSetHeldToItsRange) {
  desktop::TGauge gauge;
  EXPECT_EQ(gauge.Progress(), 0);
  // 150 is held to 100 and -5 to 0; the 7 after 150 shows that the gauge comes back down from its
  // limit.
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
  // Visible() follows the gauge's own Show and Hide, while isVisible() also needs the panel shown,
  // so the two disagree until panel.show().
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
  // Of 2001 captions at most 3 may change the title before the event loop runs; the wait below
  // then lets the last one through.
  EXPECT_LE(titles, 3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle() == "Reelsmith"; }, 1000));
  EXPECT_EQ(caption.Caption(), "Reelsmith");
}

// A caption wider than its label gets a smaller face until it fits, and the full size again when
// there is room; a short caption keeps the full size.
TEST(FittedLabelTest, ATextTooWideShrinksItsFontToFitAndGrowsBackWithRoom) {
  QWidget panel;
  desktop::TFittedLabel label("Frame Duration:", desktop::BoldSerif(12), &panel);
  label.setGeometry(0, 0, 40, 20);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const auto fits = [&] {
    return QFontMetrics(label.font()).horizontalAdvance(label.text()) <= label.width();
  };
  EXPECT_TRUE(fits() || label.font().pixelSize() == desktop::TFittedLabel::kMinPixelSize);
  EXPECT_LT(label.font().pixelSize(), 12);
  label.resize(400, 20);
  EXPECT_EQ(label.font().pixelSize(), 12);
  const int full = QFontMetrics(desktop::BoldSerif(12)).horizontalAdvance("Frame Duration:");
  // Three quarters of the measured width, say 75 of 100 pixels, forces a smaller face whatever
  // font is installed, yet leaves room for one that fits.
  label.resize(full * 3 / 4, 20);
  EXPECT_TRUE(fits());
  EXPECT_LT(label.font().pixelSize(), 12);
  label.SetFittedText("#1 Flips:");
  EXPECT_EQ(label.font().pixelSize(), 12);
  EXPECT_TRUE(label.font().bold());
}

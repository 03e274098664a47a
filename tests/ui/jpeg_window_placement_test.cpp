// Where the JPEG option windows stand, and how the main window makes, shows and closes them:
// at start-up, from the Options menu, after the user closed one, and when the main window closes.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "jpeg_fixture.h"

using jpeg_testing::ClickButton;
using jpeg_testing::JPEGWindows;
using testing_support::WriteFile;
using ui::TJCOptWnd;
using ui::TJoptWnd;
using ui::TWindowPlacement;

TEST_F(JPEGWindows, WithoutStoredBoundsTheWindowsTakeTheirDefaults) {
  window->CreateJPEGWindows();
  const TWindowPlacement d = window->JoptWnd()->Placement();
  const TWindowPlacement e = window->JCOptWnd()->Placement();
  EXPECT_EQ(d.Left, 0);
  EXPECT_EQ(d.Top, 0);
  // Grown where the installed face needs more than the stored size gives.
  EXPECT_EQ(d.Width, std::max(275, window->JoptWnd()->minimumSizeHint().width()));
  EXPECT_EQ(d.Height, std::max(425, window->JoptWnd()->minimumSizeHint().height()));
  EXPECT_EQ(e.Left, 0);
  EXPECT_EQ(e.Top, 0);
  EXPECT_EQ(e.Width, std::max(250, window->JCOptWnd()->minimumSizeHint().width()));
  EXPECT_EQ(e.Height, std::max(275, window->JCOptWnd()->minimumSizeHint().height()));
}

TEST_F(JPEGWindows, BoundsAreWrittenAtCloseAndReadWhenMadeAgain) {
  const TWindowPlacement decoding{40, 50, 420, 560};
  const TWindowPlacement encoding{300, 20, 380, 400};
  TJoptWnd& d = Decoding();
  TJCOptWnd& e = Encoding();
  Place(d, decoding);
  Place(e, encoding);
  ASSERT_EQ(d.Placement(), decoding);
  ASSERT_EQ(e.Placement(), encoding);
  ASSERT_TRUE(d.close());
  ASSERT_TRUE(e.close());
  EXPECT_EQ(Stored("JOptWnd"), decoding);
  EXPECT_EQ(Stored("JCOptWnd"), encoding);
  // Only the bounds: the options are the main window's to write.
  EXPECT_EQ(Ini().find("JPEGDecoding"), std::string::npos) << Ini();

  FreeClosed();
  EXPECT_EQ(Decoding().Placement(), decoding);
  EXPECT_EQ(Encoding().Placement(), encoding);

  // As a user's file holds them, read when the program starts again.
  window->close();
  WriteFile(SettingsFile(),
            "[JOptWnd]\nLeft=15\nTop=25\nWidth=500\nHeight=640\n"
            "[JCOptWnd]\nLeft=0x20\nTop=7\nWidth=444\n");
  createAtStart = true;
  Open();
  EXPECT_EQ(window->JoptWnd()->Placement(), (TWindowPlacement{15, 25, 500, 640}));
  const int height = std::max(275, window->JCOptWnd()->minimumSizeHint().height());
  EXPECT_EQ(window->JCOptWnd()->Placement(), (TWindowPlacement{32, 7, 444, height}));

  // A place on no screen any more comes back where the window can be reached.
  window->close();
  WriteFile(SettingsFile(), "[JOptWnd]\nLeft=-5000\nTop=40\n[JCOptWnd]\nLeft=100\nTop=90000\n");
  Open();
  const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
  EXPECT_EQ(window->JoptWnd()->pos(), corner);
  EXPECT_EQ(window->JCOptWnd()->pos(), corner);
}

TEST_F(JPEGWindows, MenuItemsShowTheWindowsAndMakeThemAgainAfterTheyWereClosed) {
  createAtStart = true;
  Open();
  QPointer<TJoptWnd> first = window->JoptWnd();
  ASSERT_TRUE(first);
  ASSERT_TRUE(window->OptionsMenu->JpegDecoding1->isEnabled());
  ASSERT_TRUE(window->OptionsMenu->JPEGEncoding1->isEnabled());

  ClickOptionsItem(window->OptionsMenu->JpegDecoding1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data()));
  EXPECT_EQ(window->JoptWnd(), first.data());  // shown, not made again
  EXPECT_TRUE(first->isWindow());
  EXPECT_EQ(first->parentWidget(), window.get());

  // Closed by the user: the flag goes at once, the window when the loop comes round.
  Place(*first, {60, 70, 400, 600});
  ASSERT_TRUE(first->close());
  EXPECT_EQ(window->JoptWnd(), nullptr);
  FreeClosed();
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(window->isVisible());  // closing it is no reason to end the program

  Decode().Colors = 100;  // changed since; the new window shows the options as they are now
  ClickOptionsItem(window->OptionsMenu->JpegDecoding1);
  TJoptWnd* again = window->JoptWnd();
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
  EXPECT_TRUE(again->JpegOtherColors->isChecked());
  EXPECT_EQ(again->Placement(), (TWindowPlacement{60, 70, 400, 600}));

  ClickOptionsItem(window->OptionsMenu->JPEGEncoding1);
  ASSERT_NE(window->JCOptWnd(), nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window->JCOptWnd()));
}

TEST_F(JPEGWindows, AtStartUpBothAreMadeHidden) {
  createAtStart = true;
  Open();
  ASSERT_NE(window->JoptWnd(), nullptr);
  ASSERT_NE(window->JCOptWnd(), nullptr);
  QApplication::processEvents();
  EXPECT_FALSE(window->JoptWnd()->isVisible());
  EXPECT_FALSE(window->JCOptWnd()->isVisible());
}

TEST_F(JPEGWindows, ClosingTheMainWindowClosesBothAndWritesEverything) {
  window.reset();
  WriteFile(SettingsFile(), "[JPEGDecoding]\nColors=100\nDCTFast=0\nDCTFloat=1\nDitherNone=0\n");
  createAtStart = true;
  Open();
  QPointer<TJoptWnd> d = window->JoptWnd();
  QPointer<TJCOptWnd> e = window->JCOptWnd();
  window->ShowJPEGEncodingWindow();
  Place(*d, {11, 12, 413, 514});  // hidden, still placed
  Place(*e, {21, 22, 323, 424});
  ClickButton(e->JpegProgressive);

  ASSERT_TRUE(window->close());
  EXPECT_EQ(window->JoptWnd(), nullptr);
  EXPECT_EQ(window->JCOptWnd(), nullptr);
  FreeClosed();
  EXPECT_TRUE(d.isNull());
  EXPECT_TRUE(e.isNull());
  EXPECT_EQ(Stored("JOptWnd"), (TWindowPlacement{11, 12, 413, 514}));
  EXPECT_EQ(Stored("JCOptWnd"), (TWindowPlacement{21, 22, 323, 424}));
  // The options as the windows left them, written by the main window after them.
  const platform::Profile file(SettingsFile());
  EXPECT_EQ(file.ReadInteger("JPEGDecoding", "Colors", -1), 100);
  EXPECT_EQ(file.ReadInteger("JPEGDecoding", "Quantize", -1), 1);
  EXPECT_EQ(file.ReadInteger("JPEGDecoding", "DCTFloat", -1), 1);
  EXPECT_EQ(file.ReadInteger("JPEGDecoding", "Dither", -1), 0);  // no mode was stored
  EXPECT_EQ(file.ReadInteger("JPEGEncoding", "Progressive", -1), 1);
}

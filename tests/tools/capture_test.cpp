// The capture window beside a real main window, with a made-up screen in place of X11: picking
// by drag, the capture commands and their beeps, the destinations of the rolling list, the
// delay, hiding the windows, the options window and the "Capture" settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/screen_capture.h"
#include "platform/profile/profile.h"
#include "support/test_support.h"
#include "tools/capture_wnd.h"
#include "tools/printing.h"
#include "ui/window_fixture.h"

namespace {

using desktop::TWindowId;
using tools::TCWnd;
using Clock = std::chrono::steady_clock;

// This is also the starting answer of WindowAt, so a drag in which no test sets another window
// lands on the root.
constexpr TWindowId kRoot = 1;
// The root window uses this rectangle both as its outer and as its inside area, so captures with
// and without frame give the same picture for it.
const QRect kScreen(0, 0, 320, 200);

// The colour of a screen pixel: every position its own.
uint8_t Blue(int x, int) {
  // With the other two channels, the screen pixel (10, 20) has blue 10, green 20 and red 10 * 3 +
  // 20 * 5 = 130. Mixing both coordinates into red makes a swapped or shifted axis show there as
  // well.
  return uint8_t(x & 0xff);
}
uint8_t Green(int, int y) {
  return uint8_t(y & 0xff);
}
uint8_t Red(int x, int y) {
  return uint8_t((x * 3 + y * 5) & 0xff);
}

// Stands in for the X11 screen: tests set its windows and flags, the tool queries it, and each
// call that matters is recorded for later checks. It must stay copyable, because Open hands the
// tool a copy of the one prepared in the fixture.
class FakeScreen : public desktop::TScreenCapture {
 public:
  struct Window {
    QRect outer, inside;
    bool alive = true, viewable = true;
  };
  std::map<TWindowId, Window> windows{{kRoot, {kScreen, kScreen}}};
  // The point given to WindowAt is ignored; a test moves the "cursor" by changing this id, not by
  // moving the mouse.
  TWindowId under = kRoot;  // what WindowAt answers
  bool available = true;
  // Filled on entry to Grab, before the bitmap gets its size, so an attempt counts even when Grab
  // then returns false. An empty list therefore proves that no capture was tried.
  std::vector<QRect> grabs;
  std::vector<Clock::time_point> grabTimes;
  // Runs in the middle of a grab, which lets a test look at the state of the program's windows at
  // the moment the picture is taken.
  std::function<void()> onGrab;
  std::vector<TWindowId> activated, repainted;
  std::vector<std::vector<TWindowId>> skipped;

  bool Available() const override { return available; }
  std::string UnavailableText() const override { return "no X11 here"; }
  QPoint PointerPosition() override { return {5, 5}; }
  TWindowId WindowAt(QPoint, const std::vector<TWindowId>& skip) override {
    // The list is kept for each call so that a test can check which windows the tool asked to have
    // left out.
    skipped.push_back(skip);
    return under;
  }
  // The count comes first because operator[] would insert an unknown id as a new window, and a new
  // Window starts out alive.
  bool IsWindow(TWindowId w) override { return windows.count(w) && windows[w].alive; }
  // Goes through IsWindow, so a closed window is not viewable whatever its own flag says.
  bool IsViewable(TWindowId w) override { return IsWindow(w) && windows[w].viewable; }
  TWindowId RootWindow() override { return kRoot; }
  // A closed or unknown window gives a null rectangle. One that is merely not viewable still gives
  // its real place, so the tool cannot learn from the rectangle that there is nothing to take.
  QRect WindowRect(TWindowId w) override { return IsWindow(w) ? windows[w].outer : QRect(); }
  QRect ClientRect(TWindowId w) override { return IsWindow(w) ? windows[w].inside : QRect(); }
  // Paints each pixel from its place on the screen, not in the bitmap, so the finished picture
  // itself proves which area was taken.
  bool Grab(const QRect& r, platform::Bitmap& bitmap) override {
    grabs.push_back(r);
    grabTimes.push_back(Clock::now());
    if (onGrab) onGrab();
    if (!bitmap.SetSize(r.width(), r.height())) return false;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        // Three bytes a pixel, in the order blue, green, red.
        uint8_t* p = bitmap.Row(y) + x * 3;
        p[0] = Blue(r.x() + x, r.y() + y);
        p[1] = Green(r.x() + x, r.y() + y);
        p[2] = Red(r.x() + x, r.y() + y);
      }
    return true;
  }
  void Activate(TWindowId w) override { activated.push_back(w); }
  void Repaint(TWindowId w) override { repainted.push_back(w); }
  // Nothing is really drawn on the made-up screen, so there is nothing to wait for.
  void Settle() override {}
};

// The picture in file shows the screen's pixels over r.
void ExpectScreenPixels(const std::string& file, const QRect& r) {
  // The two ASSERT checks leave only this helper when they fail; the calling test goes on with its
  // next line.
  const QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull()) << file;
  ASSERT_EQ(image.size(), r.size());
  // Two corners, the middle and a point near the lower left corner are enough to catch a shifted,
  // flipped or cropped picture. For r = (10, 20, 60 x 40) the second point is (59, 0), which must
  // show the colour of screen pixel (69, 20). The picture has to be at least four pixels wide for
  // x = 3.
  for (QPoint p : {QPoint(0, 0), QPoint(r.width() - 1, 0), QPoint(3, r.height() - 1),
                   QPoint(r.width() / 2, r.height() / 2)}) {
    const QPoint at = r.topLeft() + p;
    EXPECT_EQ(image.pixelColor(p),
              QColor(Red(at.x(), at.y()), Green(at.x(), at.y()), Blue(at.x(), at.y())))
        << "at " << p.x() << "," << p.y();
  }
}

// Joins the main window of the base fixture, the made-up screen and the tool. Prepare `screen`
// before Open and use `live` afterwards, since Open copies the first into the second and later
// changes to `screen` reach nobody.
class CaptureTest : public window_testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The inside areas are smaller on every side, so a capture with frame cannot be mistaken for
    // one without. Window 42 has borders of 4 pixels at the left, right and bottom and 20 at the
    // top; window 43 has 2 and 10.
    screen->windows[42] = {QRect(10, 20, 60, 40), QRect(14, 40, 52, 16)};
    screen->windows[43] = {QRect(100, 50, 30, 30), QRect(102, 60, 26, 18)};
  }
  void TearDown() override {
    // The tool was given the services, temporary files and dialogs of the main window, so it goes
    // first. This also destroys the screen that `live` points to.
    tool.reset();
    QApplication::processEvents();
  }
  // The tool as the program makes it, then shown as the Tools item does.
  TCWnd* Open() {
    auto fake = std::make_unique<FakeScreen>(*screen);
    // The plain pointer is taken before the tool gets ownership through std::move below;
    // afterwards `fake` is empty.
    live = fake.get();
    tool = std::make_unique<tools::TCaptureTool>(window->ToolServices(), window->TempFiles(),
                                                 window->SharedDialogs(), std::move(fake));
    tool->CreateOptionsWindow();
    tool->Show();
    TCWnd* w = tool->Window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  // Makes a new Profile over the settings file at each call, so a test that reads after the tool
  // has written does not look through an object from before.
  platform::Profile Ini() const { return platform::Profile(SettingsFile()); }
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
  // A pick by drag on one of the two pictures, released over window `over`.
  void Pick(QWidget* image, TWindowId over) {
    QTest::mousePress(image, Qt::LeftButton, {}, image->rect().center());
    // Set after the press, so the tool has to find the window while the button is down. The wait
    // runs the event loop for three pick steps, which gives the tool time to look again before the
    // release.
    live->under = over;
    QTest::qWait(3 * TCWnd::kPickStepMs);
    QTest::mouseRelease(image, Qt::LeftButton, {}, image->rect().center());
  }
  // Counts from the start of the test and is not reset, so later expectations include earlier
  // beeps.
  int Beeps() const { return scripted.Count("beep"); }

  // Windows of the made-up screen before Open; the live one after.
  std::unique_ptr<FakeScreen> screen = std::make_unique<FakeScreen>();
  FakeScreen* live = nullptr;
  std::unique_ptr<tools::TCaptureTool> tool;
};

// ---- picking and the commands ----

TEST_F(CaptureTest, RecaptureCommandsBeepBeforeAnyPickAndAfterThePickedWindowClosed) {
  TCWnd* w = Open();
  Click(w->BitBtn1);
  Click(w->bitbtn2);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_TRUE(live->grabs.empty());
  EXPECT_EQ(window->FrameList().Count(), 0);

  Pick(w->Image1, 42);
  // The pick itself succeeds; what follows tests a target that was good when chosen and has gone
  // since.
  EXPECT_EQ(w->TargetWindow, 42u);
  live->windows[42].alive = false;
  Click(w->BitBtn1);
  Click(w->bitbtn2);
  // Two beeps from before the pick and two from after the window closed.
  EXPECT_EQ(Beeps(), 4);
  EXPECT_TRUE(live->grabs.empty());
  EXPECT_EQ(window->FrameList().Count(), 0);
}

TEST_F(CaptureTest, DragShowsTheWindowUnderTheCursorAndReleaseSelectsIt) {
  TCWnd* w = Open();
  QTest::mousePress(w->Image1, Qt::LeftButton, {}, w->Image1->rect().center());
  EXPECT_FALSE(w->PickIdle);
  live->under = 42;
  // No mouse move is sent: the title and the highlight must follow the window under a cursor that
  // stays still.
  QTest::qWait(3 * TCWnd::kPickStepMs);
  EXPECT_EQ(w->windowTitle(), "#42");
  ASSERT_TRUE(w->Highlight()->isVisible());
  // The frame lies just outside the window, so it is never in its picture.
  const int f = tools::THighlightFrame::kWidth;
  EXPECT_EQ(w->Highlight()->geometry(), QRect(10, 20, 60, 40).adjusted(-f, -f, f, f));
  // The highlight's own window is never picked.
  ASSERT_FALSE(live->skipped.empty());
  EXPECT_EQ(live->skipped.back(), std::vector<TWindowId>{TWindowId(w->Highlight()->winId())});

  // Changing windows in mid-drag shows that the release selects the last window seen, not the
  // first.
  live->under = 43;
  QTest::qWait(3 * TCWnd::kPickStepMs);
  EXPECT_EQ(w->windowTitle(), "#43");
  QTest::mouseRelease(w->Image1, Qt::LeftButton, {}, w->Image1->rect().center());
  EXPECT_TRUE(w->PickIdle);
  EXPECT_EQ(w->windowTitle(), "Selected #43");
  EXPECT_EQ(w->TargetWindow, 43u);
  EXPECT_FALSE(w->Highlight()->isVisible());
  EXPECT_TRUE(live->grabs.empty()) << "selecting captures nothing";

  // The recapture commands take it, with and without frame, into temporary images.
  Click(w->BitBtn1);
  Click(w->bitbtn2);
  ASSERT_EQ(live->grabs.size(), 2u);
  EXPECT_EQ(live->grabs[0], QRect(100, 50, 30, 30));
  EXPECT_EQ(live->grabs[1], QRect(102, 60, 26, 18));
  ASSERT_EQ(window->FrameList().Count(), 2);
  ExpectScreenPixels(window->FrameList().Entries()[0], QRect(100, 50, 30, 30));
  ExpectScreenPixels(window->FrameList().Entries()[1], QRect(102, 60, 26, 18));
  // The new last entry is selected and current.
  EXPECT_TRUE(window->LBEdit1->Selected(1));
  EXPECT_EQ(window->LBEdit1->ItemIndex(), 1);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(CaptureTest, RightButtonStartsNothingAndPickAndCaptureTakesTheWindowWithFrame) {
  TCWnd* w = Open();
  QTest::mousePress(w->Image2, Qt::RightButton, {}, w->Image2->rect().center());
  EXPECT_TRUE(w->PickIdle);
  QTest::mouseRelease(w->Image2, Qt::RightButton, {}, w->Image2->rect().center());
  EXPECT_TRUE(live->grabs.empty());

  Pick(w->Image2, 42);
  // One grab from the pick alone: the second picture needs no recapture command after it.
  ASSERT_EQ(live->grabs.size(), 1u);
  EXPECT_EQ(live->grabs[0], QRect(10, 20, 60, 40));
  EXPECT_EQ(w->TargetWindow, 42u);
  // Must be cleared once the capture is over, not just when the button comes up.
  EXPECT_FALSE(w->PickBusy);
  ASSERT_EQ(window->FrameList().Count(), 1);
  ExpectScreenPixels(window->FrameList().Entries()[0], QRect(10, 20, 60, 40));
}

TEST_F(CaptureTest, ScreenCaptureThenRecaptureTakesTheScreenAgain) {
  TCWnd* w = Open();
  Click(w->BitBtn3);
  // The screen capture makes the root window the target, which is why the two recapture commands
  // below have something to take without any pick.
  EXPECT_EQ(w->TargetWindow, kRoot);
  Click(w->BitBtn1);
  Click(w->bitbtn2);
  ASSERT_EQ(live->grabs.size(), 3u);
  for (const QRect& r : live->grabs) EXPECT_EQ(r, kScreen);
  ASSERT_EQ(window->FrameList().Count(), 3);
  ExpectScreenPixels(window->FrameList().Entries()[2], kScreen);
}

TEST_F(CaptureTest, NothingOnTheScreenToTakeBeepsAndAddsNothing) {
  TCWnd* w = Open();
  Pick(w->Image1, 42);
  // The window is still alive here, so IsWindow answers true and only IsViewable tells the tool
  // that there is no picture to take. One beep, no list entry and a title saying so are the
  // result.
  live->windows[42].viewable = false;  // minimised, or closed while the capture waited
  Click(w->BitBtn1);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(window->FrameList().Count(), 0);
  EXPECT_EQ(w->windowTitle(), "Nothing captured");
}

TEST_F(CaptureTest, ActivateAndRepaintReachTheTarget) {
  TCWnd* w = Open();
  Pick(w->Image1, 43);
  Click(w->BitBtn4);
  // Repainting works with OptSetFocus still unset; activation is checked below only after it is
  // set, and happens as part of a capture.
  EXPECT_EQ(live->repainted, std::vector<TWindowId>{43});
  w->OptSetFocus = true;
  Click(w->BitBtn1);
  EXPECT_EQ(live->activated, std::vector<TWindowId>{43});
}

// ---- destinations ----

TEST_F(CaptureTest, Destinations) {
  TCWnd* w = Open();
  const std::string saved = dir.File("shot.bmp");
  const std::string linked = dir.File("linked.bmp");
  const std::string pdf = dir.File("shot.pdf");
  // Sends the Print case to a PDF file, so no real printer is needed. Its existence is checked at
  // the end.
  tools::ScopedPrinterChoice printer(tools::PdfFileChoice(pdf, 8.5, 11, 72));
  // The cases run in this order on one tool, so the counts and captions build on each other. The
  // first leaves the caption of the pick, the cancelled save keeps "Saved: " with the earlier
  // name, and Print keeps the caption of the clipboard case. Moving a case means working out the
  // later ones again.
  struct Case {
    int index;
    std::string chosen;  // the save dialog's answer; "" cancels
    int frames;          // frame list entries afterwards
    std::string caption;
  } cases[] = {
      {TCWnd::TempFileAndLink, "", 1, "Selected #"},
      {TCWnd::SaveAndLink, linked, 2, "Saved: " + linked},
      {TCWnd::SaveAndLink, "", 2, "Saved: " + linked},  // cancelled: nothing changes
      {TCWnd::Save, saved, 2, "Captured Image Saved to " + saved},
      {TCWnd::Clipboard, "", 2, "Captured to Clipboard."},
      {TCWnd::Print, "", 2, "Captured to Clipboard."},
  };
  Pick(w->Image1, 42);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "destination " << c.index);
    w->Roll1->SetItemIndex(c.index);
    // Only these two destinations are expected to ask for a name, so the answer is prepared for
    // them before the click that opens the dialog.
    if (c.index == TCWnd::SaveAndLink || c.index == TCWnd::Save) {
      if (c.chosen.empty()) {
        scriptedDialogs.Cancel();
      } else {
        scriptedDialogs.Choose(c.chosen);
      }
    }
    Click(w->BitBtn1);
    EXPECT_EQ(window->FrameList().Count(), c.frames);
    EXPECT_TRUE(w->windowTitle().startsWith(QString::fromStdString(c.caption)))
        << w->windowTitle().toStdString();
  }
  ExpectScreenPixels(window->FrameList().Entries()[0], QRect(10, 20, 60, 40));
  EXPECT_EQ(window->FrameList().Entries()[1], linked);
  ExpectScreenPixels(linked, QRect(10, 20, 60, 40));
  ExpectScreenPixels(saved, QRect(10, 20, 60, 40));
  ASSERT_GE(scriptedDialogs.calls.size(), 3u);
  // Call 0 is the first save with link, call 1 the cancelled one and call 2 the plain save.
  EXPECT_EQ(scriptedDialogs.calls[0].title, "Save Image and Add Link ...");
  EXPECT_EQ(scriptedDialogs.calls[2].title, "Save Captured Image");
  // Read after the loop, so it also shows that printing left the picture on the clipboard. The
  // size is that of window 42 with its frame.
  const QImage clip = QGuiApplication::clipboard()->image();
  EXPECT_EQ(clip.size(), QSize(60, 40));
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(CaptureTest, SaveAndLinkOfAFileThatCannotBeWrittenAddsNoLinkAndSaysWhy) {
  TCWnd* w = Open();
  // Hiding is switched on so that the failure comes while the windows are out of sight; an error
  // path that skipped showing them again would fail the last two checks.
  w->OptHide = true;
  w->Roll1->SetItemIndex(TCWnd::SaveAndLink);
  const std::string nowhere = dir.File("no/such/folder/x.bmp");
  scriptedDialogs.Choose(nowhere);
  Click(w->BitBtn3);
  EXPECT_EQ(window->FrameList().Count(), 0);
  // The write error is shown, after the windows are back.
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_NE(scripted.Messages()[0].find(nowhere), std::string::npos) << scripted.Messages()[0];
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(w->isVisible());
}

// ---- options ----

TEST_F(CaptureTest, DelayWaitsOnlyAboveOneHundredMilliseconds) {
  TCWnd* w = Open();
  struct Case {
    int delay;
    bool waits;
  } cases[] = {{150, true}, {100, false}, {-500, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay);
    w->OptDelay = c.delay;
    // Cleared for each case so that entry 0 is the time of this capture. The clock starts before
    // the click, so the measured time includes the tool's own work.
    live->grabTimes.clear();
    const auto start = Clock::now();
    Click(w->BitBtn3);
    ASSERT_EQ(live->grabTimes.size(), 1u);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(live->grabTimes[0] - start);
    if (c.waits) {
      EXPECT_GE(waited.count(), 150);
    } else {
      EXPECT_LT(waited.count(), 100);
    }
  }
}

TEST_F(CaptureTest, HideHidesBothWindowsDuringTheCaptureAndShowsThemAfterACancelledSave) {
  TCWnd* w = Open();
  w->BitBtn5->click();  // the options window is open too
  ASSERT_TRUE(w->OptionsWindow() && w->OptionsWindow()->isVisible());
  w->OptHide = true;
  std::vector<bool> shown;
  // Reads the visibility inside Grab, since after the click the windows are back and nothing could
  // be told. The list is replaced at each grab, so it describes the latest capture.
  live->onGrab = [&] {
    shown = {window->isVisible(), w->isVisible(), w->OptionsWindow()->isVisible()};
  };
  w->Roll1->SetItemIndex(TCWnd::SaveAndLink);
  // A cancelled save is the path most likely to leave early, and the windows must come back on it
  // too.
  scriptedDialogs.Cancel();
  Click(w->BitBtn3);
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->OptionsWindow()->isVisible());
  EXPECT_EQ(scriptedDialogs.calls.size(), 1u);
  EXPECT_EQ(window->FrameList().Count(), 0);

  // Without Hide they stay.
  w->OptHide = false;
  w->Roll1->SetItemIndex(TCWnd::TempFileAndLink);
  Click(w->BitBtn3);
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true}));
}

TEST_F(CaptureTest, SettingsAreReadAtCreationAndWrittenWhenTheWindowCloses) {
  // Written before Open because the tool reads its settings when it is made; later writes would
  // not reach the options checked below.
  ASSERT_TRUE(Ini().WriteString(TCWnd::kSection, "SetFocus", "1"));
  ASSERT_TRUE(Ini().WriteString(TCWnd::kSection, "Hide", "1"));
  ASSERT_TRUE(Ini().WriteString(TCWnd::kSection, "Delay", "250"));
  TCWnd* w = Open();
  EXPECT_TRUE(w->OptSetFocus);
  EXPECT_TRUE(w->OptHide);
  EXPECT_EQ(w->OptDelay, 250);

  Click(w->BitBtn5);
  tools::TCwndOpts* options = w->OptionsWindow();
  ASSERT_TRUE(options && QTest::qWaitForWindowExposed(options));
  EXPECT_EQ(options->windowTitle(), "Capture Options");
  EXPECT_TRUE(options->SetFocusCheckBox->isChecked());
  EXPECT_TRUE(options->HideCheckBox->isChecked());
  EXPECT_EQ(options->Delay->value(), 250);
  EXPECT_EQ(options->Delay->singleStep(), 50);
  // The controls act on the tool's options at once, with no confirming step: Hide turns off here,
  // and one step of 50 takes the delay from 250 to 300. The file still holds the old values.
  Click(options->HideCheckBox);
  EXPECT_FALSE(w->OptHide);
  options->Delay->setFocus();
  QTest::keyClick(options->Delay, Qt::Key_Up);  // one step
  EXPECT_EQ(w->OptDelay, 300);

  // The program ending writes nothing.
  tool->Close();
  EXPECT_FALSE(w->isVisible());
  // The option is already 300 in memory, so finding 250 in the file shows that Close saved
  // nothing.
  EXPECT_EQ(Ini().ReadString(TCWnd::kSection, "Delay", ""), "250");

  // Closing the window writes its options, closes the options window and only hides itself.
  tool->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // Closing by the user is the path that saves, unlike tool->Close above. The same window object
  // survives it, which is why `w` can be used further down.
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(Ini().ReadString(TCWnd::kSection, "SetFocus", ""), "1");
  EXPECT_EQ(Ini().ReadString(TCWnd::kSection, "Hide", ""), "0");
  EXPECT_EQ(Ini().ReadString(TCWnd::kSection, "Delay", ""), "300");
  EXPECT_FALSE(w->OptionsOpen);
  EXPECT_EQ(tool->Window(), w);

  // The next options window is a new one with the options as they are.
  Click(w->BitBtn5);
  ASSERT_TRUE(w->OptionsWindow());
  EXPECT_FALSE(w->OptionsWindow()->HideCheckBox->isChecked());
  Click(w->OptionsWindow()->ABitbtn1);
  QApplication::processEvents();
  EXPECT_FALSE(w->OptionsOpen);
}

TEST_F(CaptureTest, NegativeDelayInTheSettingsCapturesAtOnce) {
  ASSERT_TRUE(Ini().WriteString(TCWnd::kSection, "Delay", "-2000"));
  TCWnd* w = Open();
  // The negative value is kept as it was read, not raised to zero; the capture simply does not
  // wait for it.
  EXPECT_EQ(w->OptDelay, -2000);
  const auto start = Clock::now();
  Click(w->BitBtn3);
  ASSERT_EQ(live->grabTimes.size(), 1u);
  EXPECT_LT(
      std::chrono::duration_cast<std::chrono::milliseconds>(live->grabTimes[0] - start).count(),
      100);
  EXPECT_EQ(window->FrameList().Count(), 1);
}

// ---- the window ----

TEST_F(CaptureTest, LayoutHintsAndTheToolbarEdge) {
  TCWnd* w = Open();
  EXPECT_EQ(w->Roll1->Items().size(), 6);
  EXPECT_EQ(w->Roll1->Items()[0], "Save as Temporary File + Add Link");
  EXPECT_EQ(w->Roll1->Items()[5], "Print To Fit");
  EXPECT_EQ(w->Roll1->ItemIndex(), 0);
  EXPECT_EQ(w->Roll1->toolTip(), "Press the Left Button to roll this list");
  EXPECT_EQ(w->BitBtn3->toolTip(), "Capture the screen");
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w->parentWidget(), nullptr) << "not owned by the main window";
  // The toolbar takes half the height; seven equal cells from the left.
  EXPECT_EQ(w->MRPanel3->height(), w->height() / 2);
  // Whole-number division: a toolbar 352 wide would have cells of 50, the seventh starting at 300,
  // with two pixels left over at the right.
  const int cell = w->MRPanel3->width() / 7;
  EXPECT_EQ(w->SelectPanel->geometry().left(), 0);
  EXPECT_EQ(w->BitBtn5->geometry().left(), 6 * cell);
  EXPECT_EQ(w->BitBtn5->width(), cell);
  EXPECT_EQ(w->Roll1->geometry().top(), w->MRPanel3->height() + 8);

  // Dragging the toolbar's lowest pixels changes its height; what is below follows.
  const int before = w->MRPanel3->height();
  // Three pixels above the bottom lies in the sizing edge, while eight pixels above it, tried at
  // the end, does not. Dragging down by 10 must add exactly 10 to the height and move the list by
  // the same amount, keeping its gap of 8.
  const QPoint edge(w->MRPanel3->width() / 2, before - 3);
  QTest::mousePress(w->MRPanel3, Qt::LeftButton, {}, edge);
  QTest::mouseMove(w->MRPanel3, edge + QPoint(0, 10));
  QTest::mouseRelease(w->MRPanel3, Qt::LeftButton, {}, edge + QPoint(0, 10));
  EXPECT_EQ(w->MRPanel3->height(), before + 10);
  EXPECT_EQ(w->Roll1->geometry().top(), before + 10 + 8);
  // Above the edge the toolbar does not size.
  EXPECT_EQ(
      w->MRPanel3NCHitTest(w->MRPanel3, QPoint(5, w->MRPanel3->height() - 8), controls::HTCLIENT),
      controls::HTCLIENT);
}

TEST_F(CaptureTest, WithoutX11ItSaysSoOnceAndBeeps) {
  // Has to be set before Open, which copies the screen.
  screen->available = false;
  TCWnd* w = Open();
  Click(w->BitBtn3);
  Click(w->BitBtn3);
  QTest::mousePress(w->Image1, Qt::LeftButton, {}, w->Image1->rect().center());
  EXPECT_TRUE(w->PickIdle);
  QTest::mouseRelease(w->Image1, Qt::LeftButton, {}, w->Image1->rect().center());
  EXPECT_EQ(scripted.Messages(), std::vector<std::string>{"no X11 here"});
  // One beep for each of the two clicks and one for the press on the picture, while the text is
  // shown for the first of them alone.
  EXPECT_EQ(Beeps(), 3);
  EXPECT_EQ(window->FrameList().Count(), 0);
}

TEST_F(CaptureTest, WaylandSessionIsToldOnce) {
  const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
  qputenv("WAYLAND_DISPLAY", "wayland-0");
  Open();
  // Open has already shown the tool once, so this second Show would repeat the note if it were not
  // remembered.
  tool->Show();
  // Put back before the check, so later tests in the same process do not inherit the made-up
  // session. A variable that was unset reads as empty and is removed again.
  if (saved.isEmpty()) {
    qunsetenv("WAYLAND_DISPLAY");
  } else {
    qputenv("WAYLAND_DISPLAY", saved);
  }
  EXPECT_EQ(scripted.Messages(), std::vector<std::string>{tools::TCaptureTool::kWaylandNote});
}

TEST_F(CaptureTest, AboutNamesTheTool) {
  TCWnd* w = Open();
  w->About1Click();
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_NE(scripted.Messages()[0].find("Grabbit"), std::string::npos);
  EXPECT_NE(scripted.Messages()[0].find("1.1.32"), std::string::npos);
}

}  // namespace

// "Get images from an AVI" from the main window: the open dialog, the Importing window while the
// frames come in, Esc and "X", broken sources, and the pie gauge's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>

#include "support/media_judge.h"
#include "support/test_support.h"
#include "ui/extract_wnd.h"
#include "ui/main_window.h"
#include "window_fixture.h"

using testing_support::DecodeFrames;
using testing_support::Rgb;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;
using ui::TAVIListWnd;
using ui::TExtractWnd;

namespace {

// An import runs to its end inside the call that starts it, so a test cannot look at it from
// outside. This fixture uses the point where the import lets events run: it finds the Importing
// window there, counts the round and hands the window to the test's own function, which may record
// it or press a key. Afterwards the test reads the frame list, the files and the messages.
class Import : public window_testing::WindowFixture {
 protected:
  void Prepare(TAVIListWnd& w) override {
    w.AskAboutTempImages = [](int) { return ui::TTempImagesAnswer::Discard; };
  }

  void SetUp() override {
    WindowFixture::SetUp();
    // Pending events are handled where the import lets them be; `during` looks at the window.
    scripted.onProcessMessages = [this] {
      QCoreApplication::processEvents();
      // Events are also handled when no import is running; then there is no Importing window, and
      // the round is not counted.
      if (TExtractWnd* extract = Extract()) {
        // Counted before the test's function is called, so inside it the first round is 1. An
        // empty function would throw when called, hence the check that follows.
        ++rounds;
        if (during) during(*extract);
      }
    };
  }

  // An AVI of ffmpeg's moving test picture.
  std::string MakeAvi(const std::string& name, int frames) {
    const std::string path = dir.File(name);
    // A failure here is only noted, because the fatal assertions of GoogleTest cannot be used in a
    // function that returns a value. Motion JPEG stores each frame on its own, so the start of a
    // cut file still holds whole frames.
    EXPECT_EQ(
        RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=5",
                    "-frames:v", std::to_string(frames), "-c:v", "mjpeg", path}),
        0);
    return path;
  }
  // Two entries the user had before the import.
  std::vector<std::string> AddOwnEntries() {
    std::vector<std::string> own = {dir.File("a.bmp"), dir.File("b.bmp")};
    for (const std::string& path : own) {
      // The content is no picture: the tests only need these entries' paths and counts to survive
      // the import.
      WriteFile(path, "x");
      window->AppendFrame(path);
    }
    // A count other than 1 on the second entry shows whether an import changed or moved the user's
    // entries.
    window->FrameList().SetCount(1, 7);
    return own;
  }
  // The menu item, chosen with the keyboard as a user would: Alt+P, then G.
  void ChooseGetImages() {
    QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The assertion also covers the case of no open popup, in which the next line would send a key
    // to a null menu. It leaves only this helper, not the test that called it.
    ASSERT_EQ(menu, window->ProjectMenu);
    QTest::keyClick(menu, Qt::Key_G);
  }
  // Gives null when no import is running, which the tests use to check that the window is gone
  // afterwards.
  TExtractWnd* Extract() const { return window->findChild<TExtractWnd*>(); }

  std::function<void(TExtractWnd&)> during;
  int rounds = 0;
};

// Peak signal-to-noise ratio in decibels over all three channels; higher means more alike. If
// every channel is off by 4, the mean square is 16 and the result about 36.1; off by 5 it is about
// 34.2. The loop follows the size of a, so b must hold at least as many pixels.
double Psnr(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    se +=
        std::pow(a[i].r - b[i].r, 2) + std::pow(a[i].g - b[i].g, 2) + std::pow(a[i].b - b[i].b, 2);
  }
  // Equal pictures would divide by zero, so they get a fixed high value.
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255 * 3 * double(a.size()) / se);
}

}  // namespace

TEST_F(Import, EveryFrameBecomesATemporaryImageAtTheEndOfTheList) {
  REQUIRE_JUDGE("ffmpeg");
  const std::string avi = MakeAvi("clip.avi", 6);
  const std::vector<std::string> own = AddOwnEntries();
  struct Seen {
    bool busy, buildPanel, closes, suppressed, visible;
    std::string label1, label2, label3, title;
    int gauge;
  };
  std::vector<Seen> seen;
  during = [&](TExtractWnd& w) {
    seen.push_back({window->Busy(), window->BuildPanel->isVisible(), window->close(),
                    window->DPanel->PaintingSuppressed(), w.isVisible(), w.Label1->Caption(),
                    w.Label2->Caption(), w.Label3->Caption(), w.windowTitle().toStdString(),
                    w.Gauge1->Progress()});
  };
  scriptedDialogs.Choose(avi);
  ChooseGetImages();

  ASSERT_EQ(scriptedDialogs.calls.size(), 1u);
  const platform::FileDialogRequest& asked = scriptedDialogs.calls[0];
  EXPECT_EQ(asked.kind, platform::FileDialogRequest::Kind::Open);
  EXPECT_EQ(asked.title, " Import Images ...");
  EXPECT_EQ(asked.filter, "AVI (*.AVI)|*.AVI|All Files (*.*)|*.*");
  EXPECT_EQ(asked.fileName, "*.AVI");  // the shared open dialog's name
  EXPECT_EQ(window->SharedDialogs().LastOpenName, avi);

  // While it ran: only the Importing window up and counting; the main window not busy (no build
  // panel behind it), its preview held and its close refused.
  ASSERT_EQ(seen.size(), 6u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_FALSE(seen[i].busy || seen[i].buildPanel || seen[i].closes) << i;
    EXPECT_TRUE(seen[i].suppressed && seen[i].visible) << i;
    EXPECT_EQ(seen[i].label1, "Importing Image: " + std::to_string(i + 1));
    EXPECT_EQ(seen[i].label2, "Total Images: 6");
    EXPECT_EQ(seen[i].label3, "File: " + avi);
    EXPECT_EQ(seen[i].title, "Importing");
    EXPECT_EQ(seen[i].gauge, int((i + 1) * 100 / 6)) << i;
  }
  // Afterwards: the window gone, the main window free again, the list grown by six.
  EXPECT_EQ(Extract(), nullptr);
  EXPECT_FALSE(window->Busy());
  EXPECT_FALSE(window->DPanel->PaintingSuppressed());
  EXPECT_TRUE(window->ProjectMenu->menuAction()->isEnabled());
  EXPECT_TRUE(scripted.Messages().empty());
  const engine::TFrameList& list = window->FrameList();
  ASSERT_EQ(list.Count(), 8);
  EXPECT_EQ(list.Entry(0), own[0]);
  EXPECT_EQ(list.Entry(1), own[1]);
  EXPECT_EQ(list.Counts().Get(1), 7);
  EXPECT_EQ(window->LBEdit1->model()->rowCount(), 8);
  EXPECT_EQ(window->NamedTempImages().size(), 6u);

  const auto frames = DecodeFrames(avi, 64, 48);
  ASSERT_EQ(frames.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const std::string& name = list.Entry(2 + i);
    EXPECT_EQ(std::filesystem::path(name).parent_path(),
              std::filesystem::path(window->TempFiles().TempFolder()).parent_path());
    EXPECT_EQ(std::filesystem::path(name).filename().string(),
              "000000t" + std::to_string(i + 1) + ".BMP");
    EXPECT_EQ(list.Counts().Get(2 + i), 1);
    ASSERT_TRUE(std::filesystem::is_regular_file(name)) << name;
    const auto got = DecodeFrames(name, 64, 48);
    ASSERT_EQ(got.size(), 1u) << name;
    // Its own frame, not a neighbour: the test picture moves from frame to frame.
    const size_t k = static_cast<size_t>(i);
    EXPECT_GE(Psnr(got[0], frames[k]), 35) << i;
    if (i > 0) {
      EXPECT_LT(Psnr(got[0], frames[k - 1]), Psnr(got[0], frames[k])) << i;
    }
  }
}

TEST_F(Import, JpegTemporaryImagesTakeTheWindowsJpegOptions) {
  REQUIRE_JUDGE("ffmpeg");
  const std::string avi = MakeAvi("clip.avi", 3);
  window->TempFiles().TempFileExt = ".JPG";
  std::vector<uintmax_t> sizes;
  for (int quality : {10, 95}) {
    // Emptied for each quality, so that entry 0 is the first frame of this run.
    window->FrameList().Clear();
    window->Settings().JPEG.JPEGEncodeSettings.Quality = quality;
    scriptedDialogs.Choose(avi);
    window->ExtractImagesFromAVI1->trigger();
    const engine::TFrameList& list = window->FrameList();
    ASSERT_EQ(list.Count(), 3) << quality;
    const std::string& name = list.Entry(0);
    EXPECT_EQ(std::filesystem::path(name).extension(), ".JPG");
    EXPECT_EQ(testing_support::ReadFile(name).substr(0, 2), "\xFF\xD8") << name;
    EXPECT_EQ(DecodeFrames(name, 64, 48).size(), 1u) << name;
    sizes.push_back(std::filesystem::file_size(name));
  }
  // The same frame at quality 10 must give a smaller file than at 95, which shows that the setting
  // reaches the encoder.
  EXPECT_LT(sizes[0], sizes[1]);
}

TEST_F(Import, EscOrXStopsAfterTheCurrentFrameAndKeepsWhatCameIn) {
  REQUIRE_JUDGE("ffmpeg");
  const std::string avi = MakeAvi("long.avi", 40);
  struct Case {
    const char* how;
    std::function<void(TExtractWnd&)> press;
  } cases[] = {
      {"Esc", [](TExtractWnd& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"Esc on the button", [](TExtractWnd& w) { QTest::keyClick(w.CancelBtn, Qt::Key_Escape); }},
      {"X", [](TExtractWnd& w) { QTest::mouseClick(w.CancelBtn, Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    window->FrameList().Clear();
    const std::vector<std::string> own = AddOwnEntries();
    // The fixture keeps counting from one import to the next, so each case starts again from zero.
    rounds = 0;
    during = [&](TExtractWnd& w) {
      if (rounds == 2) c.press(w);  // after the second frame
    };
    scriptedDialogs.Choose(avi);
    window->ExtractImagesFromAVI1->trigger();
    // No round follows the one in which the key or button was pressed, so the import stopped
    // before a third frame. The two frames already in make the list 2 + 2 = 4 entries long.
    EXPECT_EQ(rounds, 2) << c.how;
    const engine::TFrameList& list = window->FrameList();
    ASSERT_EQ(list.Count(), 4) << c.how;
    EXPECT_EQ(list.Entry(1), own[1]);
    for (int i = 2; i < 4; ++i) EXPECT_TRUE(std::filesystem::is_regular_file(list.Entry(i)));
    EXPECT_FALSE(window->Busy()) << c.how;
    EXPECT_EQ(Extract(), nullptr) << c.how;
  }
}

TEST_F(Import, TheImportingWindowLooksAsDesignedBeforeTheFileOpens) {
  const std::string avi = dir.File("none.avi");  // missing: the reader's message, no frame
  // This test drives an Importing window of its own and looks at it directly, so the fixture's
  // hook is taken out.
  scripted.onProcessMessages = {};
  TExtractWnd probe(window.get(), window->TempFiles(), window->Settings().JPEG.JPEGEncodeSettings);
  EXPECT_EQ(probe.Label1->Caption(), "Importing Frame:");
  EXPECT_EQ(probe.Label2->Caption(), "Total Frames:");
  EXPECT_EQ(probe.Label3->Caption(), "File: Opening ...");
  EXPECT_EQ(probe.Label4->Caption(), "");
  EXPECT_EQ(probe.CancelBtn->text(), "X");
  EXPECT_GT(probe.CancelBtn->font().pixelSize(), probe.Label1->font().pixelSize());
  EXPECT_TRUE(probe.windowFlags() & Qt::FramelessWindowHint);
  // It ends a little below the cancel button, which it shows whole; the gauge has the middle.
  const QRect button = probe.CancelBtn->geometry();
  // QRect::bottom() is the last row inside the rectangle, so the button needs a height of bottom()
  // + 1. A button at y = 200, 30 high, ends at 229; the window may then be 230 to 290 high.
  EXPECT_GE(probe.height(), button.bottom() + 1);
  EXPECT_LE(probe.height(), button.bottom() + 1 + 60);
  EXPECT_GT(probe.Gauge1->y(), probe.Label3->geometry().bottom());
  EXPECT_LT(probe.Gauge1->geometry().bottom(), probe.Label1->y());
  // Centred on the screen.
  probe.show();
  // The window system may place the window only when it appears, so its position is read after
  // that. The tolerance of 2 absorbs halved odd sizes.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
  const QRect screen = window->screen()->availableGeometry();
  EXPECT_LE((probe.frameGeometry().center() - screen.center()).manhattanLength(), 2);

  // Before the file is open the bottom labels ask; a file that is not there says so.
  probe.ImportFrames(avi, window->FrameList());
  // The file never opened, so no number was known and the question marks are still there after the
  // import returned.
  EXPECT_EQ(probe.Label1->Caption(), "Importing Image: ?");
  EXPECT_EQ(probe.Label2->Caption(), "Total Images: ?");
  EXPECT_EQ(probe.Label3->Caption(), "File: Opening " + avi + " ... ");
  EXPECT_EQ(scripted.Messages(), std::vector<std::string>{"Reader: Unable to Open " + avi});
}

TEST_F(Import, BrokenSourcesGiveTheirMessagesAndLeaveTheListAsItWas) {
  REQUIRE_JUDGE("ffmpeg");
  const std::string good = MakeAvi("good.avi", 6);
  const std::string bytes = testing_support::ReadFile(good);
  const std::string headerCut = dir.File("header_cut.avi");
  // 100 bytes hold the RIFF start and the main header but no stream's own header, so the file is
  // known as an AVI without any stream.
  WriteFile(headerCut, bytes.substr(0, 100));
  const std::string dataCut = dir.File("data_cut.avi");
  // Half the file ends among the frames and loses the index that follows them, so the whole frames
  // have to be found without it.
  WriteFile(dataCut, bytes.substr(0, bytes.size() / 2));
  const std::string sound = dir.File("sound.avi");
  ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:a",
                        "pcm_s16le", sound}),
            0);
  const std::string text = dir.File("notes.avi");
  WriteFile(text, "these are notes, not a video\n");
  struct Case {
    std::string file;
    std::vector<std::string> messages;
    int frames;  // whole frames in the file, appended after the user's entries
  } cases[] = {
      {headerCut,
       {headerCut + " Is an AVI File\nHOWEVER, it does not have any video, wave, or MIDI streams."},
       0},
      {dataCut, {}, 2},  // the frames before the cut are whole
      {text, {"Reader: Unable to Open " + text}, 0},
      {sound, {}, 0},  // audio only: passed over without a word
  };
  for (const Case& c : cases) {
    window->FrameList().Clear();
    const std::vector<std::string> own = AddOwnEntries();
    // Messages add up over the imports, so they are cleared for each case to be compared with its
    // own list.
    scripted.calls.clear();
    std::string total;
    // The total is kept only for the failure text, since the label is gone once the import
    // returns.
    during = [&](TExtractWnd& w) { total = w.Label2->Caption(); };
    scriptedDialogs.Choose(c.file);
    window->ExtractImagesFromAVI1->trigger();
    EXPECT_EQ(scripted.Messages(), c.messages) << c.file;
    const engine::TFrameList& list = window->FrameList();
    ASSERT_EQ(list.Count(), 2 + c.frames) << c.file << " " << total;
    EXPECT_EQ(list.Entry(0), own[0]);
    EXPECT_EQ(list.Entry(1), own[1]);
    EXPECT_EQ(list.Counts().Get(1), 7);
    for (int i = 2; i < list.Count(); ++i) {
      EXPECT_TRUE(std::filesystem::is_regular_file(list.Entry(i))) << list.Entry(i);
    }
    EXPECT_FALSE(window->Busy());
    EXPECT_EQ(Extract(), nullptr);
  }
  // A cancelled dialog does nothing at all.
  const std::vector<std::string> before = window->FrameList().Entries();
  rounds = 0;
  scriptedDialogs.Cancel();
  window->ExtractImagesFromAVI1->trigger();
  EXPECT_EQ(rounds, 0);
  EXPECT_EQ(window->FrameList().Entries(), before);
  EXPECT_FALSE(window->DPanel->PaintingSuppressed());
}

TEST(PieGauge, FillsClockwiseFromTwelveInTheForeColour) {
  ui::TPieGauge gauge;
  // Wider than it is high, so the gauge has to choose a square for the pie and centre it across
  // the width.
  gauge.resize(120, 100);
  gauge.ForeColor = QColor(0, 0, 200);
  gauge.BackColor = QColor(200, 200, 200);
  const QRect pie = gauge.PieRect();
  EXPECT_EQ(pie.width(), pie.height());
  EXPECT_NEAR(pie.center().x(), 60, 1);
  const QPoint c = pie.center();
  const int r = pie.width() / 2;
  // Points well inside the disc, away from the percentage in the middle.
  const QPoint topRight = c + QPoint(r * 4 / 10, -r * 6 / 10);
  const QPoint bottomRight = c + QPoint(r * 4 / 10, r * 6 / 10);
  const QPoint bottomLeft = c + QPoint(-r * 4 / 10, r * 6 / 10);
  const QPoint topLeft = c + QPoint(-r * 4 / 10, -r * 6 / 10);
  const QPoint outside(2, 2);
  struct Case {
    int percent;
    bool topRight, bottomRight, bottomLeft, topLeft;  // fore colour there
  } cases[] = {
      {0, false, false, false, false}, {30, true, false, false, false},
      {50, true, true, false, false},  {80, true, true, true, false},
      {100, true, true, true, true},   {150, true, true, true, true},
  };
  for (const Case& k : cases) {
    gauge.SetProgress(k.percent);
    // Values above 100 are held at 100, so 150 must look the same as a full pie.
    EXPECT_EQ(gauge.Progress(), std::min(k.percent, 100));
    const QImage image = gauge.grab().toImage();
    auto fore = [&](QPoint p) { return image.pixelColor(p) == gauge.ForeColor; };
    auto back = [&](QPoint p) { return image.pixelColor(p) == gauge.BackColor; };
    for (auto [p, want] : {std::pair{topRight, k.topRight},
                           {bottomRight, k.bottomRight},
                           {bottomLeft, k.bottomLeft},
                           {topLeft, k.topLeft}}) {
      // An unfilled point must have exactly the back colour; merely not being the fore colour is
      // not enough.
      EXPECT_TRUE(want ? fore(p) : back(p)) << k.percent << "% at " << p.x() << "," << p.y();
    }
    EXPECT_FALSE(fore(outside) || back(outside)) << k.percent;
  }
  // Half: the boundary is the vertical through the centre.
  gauge.SetProgress(50);
  const QImage half = gauge.grab().toImage();
  // Three pixels to either side of the centre line keep clear of a smoothed edge. Checking above
  // and below the centre shows that the boundary is upright over its whole length.
  EXPECT_EQ(half.pixelColor(c + QPoint(3, -r / 2)), gauge.ForeColor);
  EXPECT_EQ(half.pixelColor(c + QPoint(-3, -r / 2)), gauge.BackColor);
  EXPECT_EQ(half.pixelColor(c + QPoint(3, r / 2)), gauge.ForeColor);
  EXPECT_EQ(half.pixelColor(c + QPoint(-3, r / 2)), gauge.BackColor);
}

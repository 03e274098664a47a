// The batch mode's window in this process (offscreen): the reduced main window, the build's
// progress in its labels, messages in boxes and on standard error, stop signals, the close.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/batch_window.h"
#include "support/media_judge.h"
#include "support/test_support.h"
#include "ui/main_window.h"

using testing_support::Probe;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class BatchWindow : public ::testing::Test {
 protected:
  BatchWindow() {
    WriteFile(Ini(), "[Application]\nSpawn=0\nFPS=9\n");
    std::string list;
    for (int k = 0; k < kFrames; ++k) {
      const std::string name = dir.File("p" + std::to_string(k) + ".bmp");
      testing_support::WriteBmp(name, 64, 48, 24, [k](int x, int y) { return (x + y + k) * 3; });
      list += name + "\n";
    }
    WriteFile(dir.File("list.lst"), list);
    WriteFile(dir.File("bad.lst"), dir.File("gone.bmp") + "\n");
  }
  std::string Ini() const { return dir.File("Reelsmith.ini"); }

  // The window a batch build made, while it exists.
  static ui::TAVIListWnd* BuildWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* window = dynamic_cast<ui::TAVIListWnd*>(w); window && window->isVisible())
        return window;
    }
    return nullptr;
  }

  // Builds list into name through the window; during runs once as the build processes its first
  // messages.
  bool Build(const std::string& list, const std::string& name, std::function<void()> during) {
    platform::Profile profile(Ini());
    app::TBatchRun run;
    app::TakeTargetNames({dir.File(list), dir.File(name)}, run);
    EXPECT_TRUE(run.HaveNames());
    app::LoadBatchSettings(profile, run);
    app::TStopSignals stop;
    QTimer::singleShot(0, during);
    return app::BuildInWindow(run, profile, stop);
  }

  static constexpr int kFrames = 12;
  TempDir dir;
};

// The window shows nothing but the build panel: no menu bar, no list, no flip box, no bar
// under the preview, no gauge; the panel covers the whole client area, in the desktop's colours.
// Its labels are the build's progress; afterwards the window is closed and has written its
// settings.
TEST_F(BatchWindow, TheReducedWindowShowsTheBuildAndClosesWithTheSettingsWritten) {
  REQUIRE_JUDGE("ffprobe");
  bool looked = false;
  const bool finished = Build("list.lst", "movie", [&] {
    ui::TAVIListWnd* w = BuildWindow();
    ASSERT_NE(w, nullptr);
    looked = true;
    EXPECT_TRUE(w->Busy());
    EXPECT_FALSE(w->menuBar()->isVisible());
    for (QWidget* part :
         {static_cast<QWidget*>(w->ListPanel), static_cast<QWidget*>(w->FrameLabel),
          static_cast<QWidget*>(w->FlipSpin), static_cast<QWidget*>(w->DPanel->NumberLabel()),
          static_cast<QWidget*>(w->DPanel->MRPanel1()), static_cast<QWidget*>(w->BuildGauge)}) {
      EXPECT_FALSE(part->isVisible()) << part->metaObject()->className();
    }
    EXPECT_TRUE(w->BuildPanel->isVisible());
    EXPECT_TRUE(w->CancelBtn->isVisible());
    EXPECT_EQ(w->BuildPanel->geometry(), w->centralWidget()->rect());
    EXPECT_EQ(w->FileNameLabel->Caption(), "Building movie.AVI");
    const QImage picture = w->grab().toImage();
    EXPECT_NE(picture.pixelColor(picture.width() / 2, picture.height() - 10), QColor(Qt::black));
  });
  EXPECT_TRUE(finished);
  EXPECT_TRUE(looked);
  EXPECT_EQ(BuildWindow(), nullptr);
  EXPECT_EQ(Probe(dir.File("movie.AVI"), "v:0", "nb_frames"), std::to_string(kFrames));
  EXPECT_EQ(Probe(dir.File("movie.AVI"), "v:0", "r_frame_rate"), "9/1");
  const std::string ini = ReadFile(Ini());
  for (const char* line : {"[AVIListWnd]\n", "FPS=9\n", "Spawn=0\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << ini;
}

// The menu keys are gone with the menu, also once the build's busy state is over: Ctrl+S sorts
// the list of a normal window only.
TEST_F(BatchWindow, TheMenuKeysDoNothingInTheReducedWindow) {
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch);
    ui::TMainWindowSetup setup;
    setup.SettingsFile = Ini();
    setup.InstallDesktopServices = false;
    ui::TAVIListWnd window(setup);
    if (batch) window.SetBatchMode();
    for (const char* name : {"c.bmp", "a.bmp", "b.bmp"}) {
      WriteFile(dir.File(name), "x");
      window.AppendFrame(dir.File(name));
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // As the end of a build leaves the window: its busy state over.
    window.SetBusy(true);
    window.SetBusy(false);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.FrameList().Entry(0), dir.File(batch ? "c.bmp" : "a.bmp"));
  }
}

// A message is a box on the window and a line on standard error; the box waits for its OK, or
// goes when a stop signal arrives, so an unattended run never hangs on it.
TEST_F(BatchWindow, MessagesAreBoxesAndStandardErrorLinesAndAStopClosesThem) {
  for (bool signalled : {false, true}) {
    SCOPED_TRACE(signalled);
    QString boxText;
    std::function<void()> answer = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return QTimer::singleShot(10, answer);
      boxText = box->text();
      if (signalled) {
        raise(SIGTERM);
      } else {
        QTest::keyClick(box, Qt::Key_Return);
      }
    };
    testing::internal::CaptureStderr();
    const bool finished = Build("bad.lst", "bad", [&] { QTimer::singleShot(10, answer); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(finished);
    EXPECT_EQ(boxText, "Unable to locate any image file that exits.");
    EXPECT_NE(err.find("Unable to locate any image file that exits.\n"), std::string::npos) << err;
    EXPECT_EQ(BuildWindow(), nullptr);
    EXPECT_NE(ReadFile(Ini()).find("[AVIListWnd]"), std::string::npos);
  }
}

// A stop signal during the build is the Cancel button: the file is finished, shorter.
TEST_F(BatchWindow, AStopSignalCancelsTheBuildAndLeavesAShorterFile) {
  REQUIRE_JUDGE("ffprobe");
  const bool finished = Build("list.lst", "stopped", [] { raise(SIGTERM); });
  EXPECT_FALSE(finished);
  const std::string frames = Probe(dir.File("stopped.AVI"), "v:0", "nb_frames");
  ASSERT_FALSE(frames.empty());
  EXPECT_GT(std::stoi(frames), 0);
  EXPECT_LT(std::stoi(frames), kFrames);
}

}  // namespace

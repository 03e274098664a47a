// How a batch run ends: "--no-window" taken out before the parameters are read, the settings
// file written on close as the main window writes it (never the batch copy), and the console
// progress kept where no display can be opened.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/batch.h"
#include "support/media_judge.h"
#include "support/program_run.h"
#include "support/test_support.h"

using testing_support::Probe;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

TEST(BatchArgs, NoWindowIsTakenOutWhereverItStandsAndInAnyCase) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> args;
    bool noWindow;
  } cases[] = {
      {{"--no-window", "a.lst", "b.avi"}, {"a.lst", "b.avi"}, true},
      {{"a.lst", "b.avi", "--NO-Window"}, {"a.lst", "b.avi"}, true},
      {{"BITS=1", "--no-window", "a.lst", "--no-window", "b"}, {"BITS=1", "a.lst", "b"}, true},
      {{"a.lst", "b.avi"}, {"a.lst", "b.avi"}, false},
      // Near misses are parameters like any other.
      {{"--no-windows", "-no-window", "no-window", "--no-window=1"},
       {"--no-windows", "-no-window", "no-window", "--no-window=1"},
       false},
      {{}, {}, false},
  };
  for (const Case& c : cases) {
    const app::TBatchArgs split = app::SplitBatchArgs(c.in);
    EXPECT_EQ(split.Args, c.args) << testing::PrintToString(c.in);
    EXPECT_EQ(split.NoWindow, c.noWindow) << testing::PrintToString(c.in);
  }
}

class BatchClose : public testing_support::ProgramRun {
 protected:
  BatchClose() {
    testing_support::WriteBmp(dir.File("a.bmp"), 16, 8, 24, [](int x, int) { return x * 9; });
    WriteFile(dir.File("list.lst"), dir.File("a.bmp") + "\n" + dir.File("a.bmp") + "\n");
    WriteFile(dir.File("bad.lst"), dir.File("gone.bmp") + "\n");
  }
  std::string Ini() const { return dir.File("config/Reelsmith.ini"); }
  bool IniHas(const std::string& line) const {
    const std::string text = ReadFile(Ini());
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
  }
};

// The close writes every key of the main window; the values are the file's own, whatever the
// options asked of this one build.
TEST_F(BatchClose, TheSettingsFileIsWrittenOnCloseWithTheWindowsOwnValues) {
  WriteFile(Ini(), "[Application]\nSpawn=0\nFPS=12\n[AVI]\nKeyFrames=0\n[Other]\nKept=yes\n");
  std::string err;
  ASSERT_EQ(
      Run({"BITS=1", "QUALITY=100", "COMPRESSOR=mjpg", dir.File("list.lst"), dir.File("o")}, &err),
      0)
      << err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("o.AVI")));
  for (const char* line :
       {"[AVIListWnd]", "Width=600", "Height=450", "[Application]", "Spawn=0", "FPS=12",
        "ShowHints=1", "[AVI]", "KeyFrames=0", "Compress=0", "[Other]", "Kept=yes"}) {
    EXPECT_TRUE(IniHas(line)) << line << " in\n" << ReadFile(Ini());
  }
}

// A build that fails or is refused by its compressor question still closes the window; runs
// that never make one (no names, a missing list file) write nothing.
TEST_F(BatchClose, EveryRunThatMakesTheWindowWritesTheSettingsAndNoOtherDoes) {
  struct Case {
    std::vector<std::string> args;
    int status;
    bool written;
  } cases[] = {
      {{dir.File("list.lst"), dir.File("ok")}, 0, true},
      {{dir.File("bad.lst"), dir.File("bad")}, 1, true},
      {{"COMPRESSOR=?", dir.File("list.lst"), dir.File("asked")}, 1, true},
      {{dir.File("list.lst"), dir.File("nowhere/x.avi")}, 1, true},
      {{"BITS=4"}, 0, false},
      {{dir.File("missing.lst"), dir.File("x")}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::filesystem::remove(Ini());
    std::string err;
    EXPECT_EQ(Run(c.args, &err), c.status) << err;
    EXPECT_EQ(std::filesystem::exists(Ini()), c.written) << err;
    if (c.written) {
      EXPECT_TRUE(IniHas("[AVIListWnd]")) << ReadFile(Ini());
    }
  }
}

// --no-window, wherever it stands, changes nothing of what is built or of the statuses.
TEST_F(BatchClose, NoWindowLeavesTheNamesAndTheStatusesAlone) {
  REQUIRE_JUDGE("ffprobe");
  WriteFile(Ini(), "[Application]\nSpawn=0\n");
  std::string err;
  ASSERT_EQ(Run({"--no-window", "BITS=4", dir.File("list.lst"), dir.File("first")}, &err), 0)
      << err;
  EXPECT_EQ(Probe(dir.File("first.AVI"), "v:0", "nb_frames"), "2");
  ASSERT_EQ(Run({"BITS=4", dir.File("list.lst"), dir.File("last"), "--no-window"}, &err), 0) << err;
  EXPECT_EQ(Probe(dir.File("last.AVI"), "v:0", "nb_frames"), "2");
  EXPECT_FALSE(std::filesystem::exists(dir.File("--no-window.AVI")));
  EXPECT_EQ(Run({"--no-window", dir.File("bad.lst"), dir.File("bad")}, &err), 1) << err;
  EXPECT_NE(err.find("Unable to locate any image file that exits."), std::string::npos) << err;
}

// A display that cannot be opened, or a platform with no screen anyone could answer on, leaves
// the run on the console: the same file, the same progress lines, the same status.
TEST_F(BatchClose, WithoutAUsableDisplayTheProgressStaysOnTheConsole) {
  REQUIRE_JUDGE("ffprobe");
  WriteFile(Ini(), "[Application]\nSpawn=0\n");
  struct Case {
    const char* display;
    const char* platform;
    bool says;  // that the display could not be opened
  } cases[] = {
      {"DISPLAY=:97531", "QT_QPA_PLATFORM=", true},
      {"DISPLAY=:97531", "QT_QPA_PLATFORM=xcb", true},
      {"DISPLAY=:97531", "QT_QPA_PLATFORM=offscreen", false},
      {"DISPLAY=", "QT_QPA_PLATFORM=", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " " + c.platform);
    env = {"XDG_CONFIG_HOME=" + dir.File("config"), c.display, c.platform,
           "WAYLAND_DISPLAY=", "TMPDIR=" + dir.Path()};
    const std::string name = dir.File("c" + std::to_string(n++));
    std::string err;
    EXPECT_EQ(Run({dir.File("list.lst"), name}, &err), 0) << err;
    EXPECT_EQ(Probe(name + ".AVI", "v:0", "nb_frames"), "2");
    EXPECT_NE(err.find("Adding #2"), std::string::npos) << err;
    EXPECT_EQ(err.find("reelsmith: cannot open the display") != std::string::npos, c.says) << err;
    std::string badErr;
    EXPECT_EQ(Run({dir.File("bad.lst"), name + "bad"}, &badErr), 1) << badErr;
  }
}

}  // namespace

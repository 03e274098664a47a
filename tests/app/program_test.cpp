// The reelsmith program itself, run as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/test_support.h"

using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;

namespace {

// A copy of the program in a folder of its own, since PARAMS.TXT goes beside the program file.
std::string CopyProgram(const TempDir& dir) {
  std::string exe = dir.File("reelsmith");
  std::filesystem::copy_file(REELSMITH_EXE, exe);
  return exe;
}

std::string Sha256(const std::string& path) {
  std::string out;
  RunProgram({"sha256sum", path}, &out);
  return out.substr(0, 64);
}

}  // namespace

TEST(Program, HelpWritesTheUsageTextBesideTheProgram) {
  TempDir dir;
  std::string exe = CopyProgram(dir);
  TempDir elsewhere;
  std::string out, err;
  ASSERT_EQ(RunProgram({exe, "HELP"}, &out, &err, elsewhere.Path()), 0) << err;
  std::string params = dir.File("PARAMS.TXT");
  std::string text = ReadFile(params);
  std::string first = "FILE=" + params + "\n";
  ASSERT_EQ(text.substr(0, first.size()), first);
  // The rest: 75 lines, checked against a digest of the expected text.
  testing_support::WriteFile(dir.File("rest"), text.substr(first.size()));
  EXPECT_EQ(Sha256(dir.File("rest")),
            "13af3a32fc157f0b09eec48c22f00372b0ced03f9eb4c2957bdc4119c6ec5595");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 76);
  EXPECT_NE(text.find("\nUsage: \n"), std::string::npos);
  EXPECT_NE(text.find("\n\t\t       (For example"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("PARAMS.TXT")));
}

TEST(Program, UnwritableParamsFileIsAClearErrorWithStatus2) {
  TempDir dir;
  std::string exe = CopyProgram(dir);
  std::filesystem::create_directory(dir.File("PARAMS.TXT"));  // a folder cannot be written
  std::string err;
  EXPECT_EQ(RunProgram({exe, "help"}, nullptr, &err), 2);
  EXPECT_NE(err.find("PARAMS.TXT"), std::string::npos) << err;
}

// Without a display the window program says so and fails; it never crashes or hangs.
TEST(Program, WindowModeWithoutADisplayFailsWithAMessage) {
  TempDir dir;
  testing_support::WriteFile(dir.File("list.lst"), "");
  for (const char* name : {"pic.bmp", "pic.jpeg", "pic.JPE"})
    testing_support::WriteFile(dir.File(name), "x");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{REELSMITH_EXE},
        {REELSMITH_EXE, dir.File("list.lst")},
        {REELSMITH_EXE, dir.File("pic.bmp")},
        {REELSMITH_EXE, dir.File("pic.jpeg")},  // every name of JPEG files opens the window
        {REELSMITH_EXE, dir.File("pic.JPE")}}) {
    for (const char* platform : {"QT_QPA_PLATFORM=", "QT_QPA_PLATFORM=xcb"}) {
      std::string out, err;
      EXPECT_EQ(RunProgram(args, &out, &err, dir.Path(),
                           {"DISPLAY=", "WAYLAND_DISPLAY=", platform,
                            "XDG_CONFIG_HOME=" + dir.File("config")}),
                1)
          << args.size() << " " << platform;
      EXPECT_NE(err.find("reelsmith: cannot open the display"), std::string::npos) << err;
    }
  }
  // A display name that names no server gets the same plain answer.
  std::string err;
  EXPECT_EQ(RunProgram(
                {REELSMITH_EXE}, nullptr, &err, dir.Path(),
                {"DISPLAY=:97531", "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + dir.File("config")}),
            1);
  EXPECT_NE(err.find("reelsmith: cannot open the display"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("config/Reelsmith.ini")));
}

// A single name that is no list file or image is still a batch run (which builds nothing).
TEST(Program, ASingleOtherParameterStaysInBatchMode) {
  TempDir dir;
  testing_support::WriteFile(dir.File("notes.doc"), "x");
  std::string err;
  EXPECT_EQ(RunProgram({REELSMITH_EXE, dir.File("notes.doc")}, nullptr, &err, dir.Path(),
                       {"DISPLAY=", "XDG_CONFIG_HOME=" + dir.File("config")}),
            0)
      << err;
  EXPECT_EQ(err.find("cannot open the display"), std::string::npos) << err;
}

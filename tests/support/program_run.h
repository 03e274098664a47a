// Runs the program itself (REELSMITH_EXE, defined for the app tests) in a folder of its own: its
// own settings folder, no display, and its temporary files inside the folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

class ProgramRun : public ::testing::Test {
 protected:
  ProgramRun() {
    std::filesystem::create_directory(dir.File("config"));
    env = {"XDG_CONFIG_HOME=" + dir.File("config"),
           "DISPLAY=", "WAYLAND_DISPLAY=", "TMPDIR=" + dir.Path()};
  }
  // The program's exit status for these parameters, its standard error in err.
  int Run(std::vector<std::string> args, std::string* err = nullptr) {
    args.insert(args.begin(), REELSMITH_EXE);
    return RunProgram(args, nullptr, err, dir.Path(), env);
  }

  TempDir dir;
  std::vector<std::string> env;
};

}  // namespace testing_support

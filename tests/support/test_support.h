// Helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <source_location>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder in the temporary folder (under CTest the test's own, in the build tree),
// removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
// Where a test keeps a screenshot for people to look at: test-screenshots/NAME in the build tree.
std::string ScreenshotPath(const std::string& name);
std::string ReadFile(const std::string& path);

// Runs a program with arguments (no shell); returns its exit status, or -1 when it did not exit.
// Standard output and error are captured into out/err when given. A tool named without a path
// and not on PATH counts as Installed(false, its name), so the calling test cannot pass.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               std::string* err = nullptr, const std::string& workdir = {},
               const std::vector<std::string>& env = {},
               std::source_location where = std::source_location::current());

// True when a program of that name is on PATH.
bool HaveProgram(const std::string& name);

// Judges (ffprobe, ffmpeg, djpeg, cjpeg) and codecs come from outside; a test that lacks one has
// not checked what it claims. It is then skipped with "<name> not installed", so the count of
// skipped tests shows it; where they must be there (CI=true, or REELSMITH_REQUIRE_JUDGES=1) it
// fails instead.
bool MissingFails();
// True when present; otherwise records the skip or the failure and returns false. The test goes
// on, so checks of its own that need nothing from outside still run.
bool Installed(bool present, const std::string& name,
               std::source_location where = std::source_location::current());
// Installed for each program on PATH; false at the first one missing.
bool HaveJudges(std::initializer_list<const char*> programs,
                std::source_location where = std::source_location::current());

}  // namespace testing_support

// Ends the test unless every program named is on PATH: REQUIRE_JUDGE("ffmpeg", "ffprobe");
#define REQUIRE_JUDGE(...)                                     \
  do {                                                         \
    if (!::testing_support::HaveJudges({__VA_ARGS__})) return; \
  } while (false)
// Ends the test unless `present`; `name` says what is missing, e.g. a codec: "H264".
#define REQUIRE_INSTALLED(present, name)                          \
  do {                                                            \
    if (!::testing_support::Installed((present), (name))) return; \
  } while (false)

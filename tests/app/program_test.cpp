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

TEST(Program, WithoutParametersPrintsUsage) {
  std::string out;
  EXPECT_EQ(RunProgram({REELSMITH_EXE}, &out), 0);
  EXPECT_NE(out.find("REELSMITH.EXE <OPTIONS> <LIST FILE> <AVI FILE TO WRITE>"), std::string::npos);
}

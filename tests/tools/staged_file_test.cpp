// The staged file on its own: copies across file systems and of empty files, and a rename that
// fails without harming the file in the way.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "platform/base/files.h"
#include "support/test_support.h"
#include "tools/staged_file.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StagedFile, CopiesFromAnotherFileSystemAndEmptyFiles) {
  TempDir dir;
  // /dev/shm is a memory file system: the kernel copy between it and the disk may be refused,
  // and the copy then takes the next way.
  std::string shm;
  if (std::filesystem::is_directory("/dev/shm")) {
    shm = "/dev/shm/reelsmith-staged-" + std::to_string(::getpid());
    WriteFile(shm, std::string(3 << 20, 'x') + "end");
  }
  const std::string empty = dir.File("empty.bmp");
  WriteFile(empty, "");
  for (const std::string& source : {shm, empty}) {
    if (source.empty()) continue;
    SCOPED_TRACE(source);
    const std::string target =
        dir.File("copy of " + std::filesystem::path(source).filename().string());
    tools::TStagedFile staged(target);
    staged.CopyFrom(source);
    EXPECT_FALSE(std::filesystem::exists(target));  // not before it is complete
    staged.Commit();
    EXPECT_EQ(ReadFile(target), ReadFile(source));
  }
  if (!shm.empty()) std::filesystem::remove(shm);
}

TEST(StagedFile, AFailedRenameLeavesNeitherHalfFileNorHarm) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("in the way/inside"));
  WriteFile(dir.File("in the way/inside/keep"), "kept");
  {
    tools::TStagedFile staged(dir.File("in the way"));
    staged.Write(std::vector<uint8_t>{1, 2, 3});
    EXPECT_THROW(staged.Commit(), platform::FileError);
  }
  EXPECT_EQ(ReadFile(dir.File("in the way/inside/keep")), "kept");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"in the way"});
}

TEST(StagedFile, AnUnreadableSourceNamesTheSource) {
  TempDir dir;
  tools::TStagedFile staged(dir.File("t.bmp"));
  try {
    staged.CopyFrom(dir.File("missing.bmp"));
    ADD_FAILURE() << "no error";
  } catch (const platform::FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir.File("missing.bmp"));
  }
}

TEST(StagedFile, ALongNameStillGetsAStagedFile) {
  TempDir dir;
  const std::string target = dir.File(std::string(250, 'n') + ".bmp");
  tools::TStagedFile staged(target);
  staged.Write(std::vector<uint8_t>{7});
  staged.Commit();
  EXPECT_EQ(ReadFile(target), "\x07");
}

}  // namespace

/*
 * Checks when two paths count as one file: links and detours to the same file do, while a path
 * that names nothing yet is judged by its resolved folder and its exact name. Each test builds its
 * files and links in a temporary folder of its own.
 */
#include "reelpack/same_file.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using reelpack::SameFileCheck;

TEST(SameFileCheck, TheSourceThroughAnyNameIsTheSource) {
  testing_support::TempDir dir;
  const std::string src = dir.File("clip.avi");
  testing_support::WriteFile(src, "x");
  // Has to exist, because the system walks through sub to resolve sub/../clip.avi.
  std::filesystem::create_directory(dir.File("sub"));
  ASSERT_EQ(::symlink(src.c_str(), dir.File("link.avi").c_str()), 0);
  ASSERT_EQ(::link(src.c_str(), dir.File("hard.avi").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path().c_str(), dir.File("folder").c_str()), 0);

  EXPECT_TRUE(SameFileCheck(src, src));
  EXPECT_TRUE(SameFileCheck(src, dir.File("link.avi")));
  EXPECT_TRUE(SameFileCheck(dir.File("link.avi"), src));
  EXPECT_TRUE(SameFileCheck(src, dir.File("hard.avi")));
  EXPECT_TRUE(SameFileCheck(src, dir.File("sub/../clip.avi")));
  EXPECT_TRUE(SameFileCheck(src, dir.File("folder/clip.avi")));
}

TEST(SameFileCheck, OtherFilesAndCaseAreDifferent) {
  testing_support::TempDir dir;
  const std::string src = dir.File("a.avi");
  testing_support::WriteFile(src, "x");
  EXPECT_FALSE(SameFileCheck(src, dir.File("A.AVI")));  // not there: another name
  // Needs a file system that tells case apart; otherwise this write would land in a.avi itself.
  testing_support::WriteFile(dir.File("A.AVI"), "x");
  EXPECT_FALSE(SameFileCheck(src, dir.File("A.AVI")));  // there: another file
  EXPECT_FALSE(SameFileCheck(src, dir.File("b.avi")));
  // A target that does not exist yet in a folder reached through a link.
  ASSERT_EQ(::symlink(dir.Path().c_str(), dir.File("folder").c_str()), 0);
  // Neither path exists, so there is no file identity to compare, only the folder and the name.
  EXPECT_TRUE(SameFileCheck(dir.File("new.avi"), dir.File("folder/new.avi")));
  EXPECT_FALSE(SameFileCheck(dir.File("new.avi"), dir.File("folder/New.avi")));
}

}  // namespace

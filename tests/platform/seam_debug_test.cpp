// What a debug build does when a seam is reached from a thread that does not own it. The check
// exists only without NDEBUG, so this file is compiled as a debug build whatever the build type.
#undef NDEBUG

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/seam.h"

namespace {

struct Face {
  int id = 0;
};
using S = platform::Seam<Face>;

}  // namespace

TEST(SeamDebugDeathTest, AWorkerThreadReachingAnInstalledSeamEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Face installed{5}, fallback{1};
  S::Scoped scope(installed);
  EXPECT_EQ(S::Current(fallback).id, 5);  // the owner passes
  EXPECT_DEATH(std::thread([&] { S::Current(fallback); }).join(),
               "the .*Face seam was reached from a thread that does not own it");
  EXPECT_EQ(S::Current(fallback).id, 5);
}

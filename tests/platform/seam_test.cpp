// Which thread owns a seam: the one that installed its implementation, or the first to use it.
#include "platform/base/seam.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/avifile/save_options.h"
#include "platform/services/dialogs.h"
#include "platform/services/services.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_services.h"

namespace {

// Each test gets seams of its own, so no earlier use has claimed them.
template <int N>
struct Face {
  int id = N;
};

template <class S>
bool OwnedOnAnotherThread() {
  bool owned = true;
  std::thread([&] { owned = S::OwnedByCallingThread(); }).join();
  return owned;
}

}  // namespace

TEST(Seam, TheFirstUserOfTheFallbackOwnsItUntilSomeoneInstalls) {
  using S = platform::Seam<Face<1>>;
  EXPECT_TRUE(S::OwnedByCallingThread());
  EXPECT_TRUE(OwnedOnAnotherThread<S>());  // nobody yet

  Face<1> fallback{7};
  EXPECT_EQ(S::Current(fallback).id, 7);
  EXPECT_TRUE(S::OwnedByCallingThread());
  EXPECT_FALSE(OwnedOnAnotherThread<S>());

  // Installing on another thread hands the seam to that thread.
  Face<1> other{8};
  std::thread([&] { S::Install(&other); }).join();
  EXPECT_FALSE(S::OwnedByCallingThread());
  S::Install(nullptr);
  EXPECT_TRUE(S::OwnedByCallingThread());
  EXPECT_FALSE(OwnedOnAnotherThread<S>());
}

TEST(Seam, AScopedImplementationBelongsToItsThreadAndGivesTheSeamBack) {
  using S = platform::Seam<Face<2>>;
  Face<2> fallback{1}, inner{2};
  bool ownedInside = false, ownedByMain = true;
  int seen = 0;
  std::thread([&] {
    S::Scoped scope(inner);
    seen = S::Current(fallback).id;
    ownedInside = S::OwnedByCallingThread();
    std::thread([&] { ownedByMain = S::OwnedByCallingThread(); }).join();
  }).join();
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(ownedInside);
  EXPECT_FALSE(ownedByMain);
  // Before the guard nobody owned the seam; so again after it.
  EXPECT_TRUE(S::OwnedByCallingThread());
  EXPECT_EQ(S::Current(fallback).id, 1);
  EXPECT_FALSE(OwnedOnAnotherThread<S>());
}

TEST(Seam, TheProgramsSeamsBelongToTheThreadThatInstalledThem) {
  platform::ScriptedServices ui;
  platform::ScriptedFileDialogs files;
  platform::ScriptedSaveOptionsDialog options;
  platform::ScopedServices s1(ui);
  platform::ScopedFileDialogs s2(files);
  platform::ScopedSaveOptionsDialog s3(options);
  EXPECT_EQ(&platform::services(), &ui);
  EXPECT_TRUE(platform::Seam<platform::Services>::OwnedByCallingThread());
  EXPECT_FALSE(OwnedOnAnotherThread<platform::Seam<platform::Services>>());
  EXPECT_FALSE(OwnedOnAnotherThread<platform::Seam<platform::FileDialogs>>());
  EXPECT_FALSE(OwnedOnAnotherThread<platform::Seam<platform::SaveOptionsDialog>>());
}

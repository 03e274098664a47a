// The stop signals of a batch run, raised in a child process of the test.
#include "app/batch_signals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

using app::TStopSignals;
using testing_support::TempDir;

namespace {

constexpr int kStoppedOnce = 7;

// Raises the signals in order, with a pause where one is 0, then gives the signals back, which
// waits until the watcher has seen every one. Exits with kStoppedOnce when the program was asked
// to stop and lived on.
[[noreturn]] void RaiseThenLeave(const std::string& folder, std::initializer_list<int> signals) {
  {
    TStopSignals stop;
    stop.RemoveOnSecondSignal(folder);
    for (int sig : signals) {
      if (sig == 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(2 * TStopSignals::kRepeatNanoseconds));
      else
        raise(sig);
    }
    if (!stop.Requested()) _exit(1);
  }
  _exit(kStoppedOnce);
}

}  // namespace

TEST(StopSignals, ASecondSignalEndsTheProgramByItAfterRemovingTheFolder) {
  struct Case {
    std::initializer_list<int> signals;
    int endedBy;  // 0: lived on, asked to stop
  } cases[] = {
      {{SIGTERM}, 0},
      {{SIGINT}, 0},
      {{SIGTERM, SIGTERM}, 0},  // the same sender repeating itself at once, as timeout does
      {{SIGHUP, SIGHUP, SIGHUP}, 0},
      {{SIGTERM, SIGHUP}, SIGHUP},
      {{SIGHUP, SIGINT}, SIGINT},
      {{SIGINT, 0, SIGINT}, SIGINT},  // a second Ctrl+C a moment later
      {{SIGTERM, SIGTERM, 0, SIGTERM}, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.signals)));
    TempDir dir;
    std::string folder = dir.File("private/");
    std::filesystem::create_directory(folder);
    testing_support::WriteFile(folder + "000000t1.BMP", "image");
    if (c.endedBy) {
      EXPECT_EXIT(RaiseThenLeave(folder, c.signals), testing::KilledBySignal(c.endedBy), "");
      EXPECT_FALSE(std::filesystem::exists(folder));
    } else {
      EXPECT_EXIT(RaiseThenLeave(folder, c.signals), testing::ExitedWithCode(kStoppedOnce), "");
      EXPECT_TRUE(std::filesystem::exists(folder + "000000t1.BMP"));
    }
  }
}

namespace {
std::atomic<int> g_before = 0;
void Before(int sig) {
  g_before = sig;
}
}  // namespace

TEST(StopSignals, TheHandlersBeforeAreGivenBack) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    auto* saved = std::signal(sig, Before);
    { TStopSignals stop; }
    g_before = 0;
    raise(sig);
    EXPECT_EQ(g_before, sig);
    std::signal(sig, saved);
  }
}

// The window's use: the first signal is told once on the descriptor an event loop watches; with
// no folder named, a second signal ends the program at once and leaves the folder (the window's
// record and images) in place.
TEST(StopSignals, TheFirstSignalIsToldOnItsDescriptorAndASecondKeepsWhatIsNotNamed) {
  TempDir dir;
  const std::string folder = dir.File("private/");
  std::filesystem::create_directory(folder);
  testing_support::WriteFile(folder + "frames.reelsmith", "record");
  auto child = [] {
    TStopSignals stop;
    raise(SIGTERM);
    pollfd watch = {stop.FirstSignalFd(), POLLIN, 0};
    if (poll(&watch, 1, 5000) != 1) _exit(2);
    char bytes[2];
    if (read(stop.FirstSignalFd(), bytes, sizeof bytes) != 1) _exit(3);  // one word, once
    raise(SIGTERM);  // the same sender at once: no second signal, and nothing more told
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * TStopSignals::kRepeatNanoseconds));
    if (poll(&watch, 1, 0) != 0) _exit(4);
    raise(SIGHUP);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    _exit(5);
  };
  EXPECT_EXIT(child(), testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(std::filesystem::exists(folder + "frames.reelsmith"));
}

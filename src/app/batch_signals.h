// Stopping a batch build from outside: Ctrl+C, kill and timeout, a closed terminal.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace app {

// While it exists, SIGINT, SIGTERM and SIGHUP ask the build to stop, as the Cancel button does:
// the file is finished, shorter (the window program ends its session instead). A second signal ends
// the program at once, by that signal, after removing the folder given. The first signal again from
// the same sender within a moment is no second one: timeout sends its signal to the program and
// then to the program's process group. One object at a time per process.
class TStopSignals {
 public:
  TStopSignals();
  // Gives the signals back to what handled them before.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // Set by the first signal.
  const std::atomic<bool>& Requested() const { return requested_; }
  // The folder a second signal removes before the program ends; "" for none.
  void RemoveOnSecondSignal(std::string folder);
  // Readable (one byte) once the first signal came: an event loop watches it, e.g. with a
  // QSocketNotifier, and ends its program in its own time. -1 when no pipe could be made.
  int FirstSignalFd() const { return first_[0]; }

  // How long the first signal's sender may repeat it without that counting as a second one.
  static constexpr int64_t kRepeatNanoseconds = 100'000'000;

 private:
  // What the handler passes to the watcher; sig 0 ends the watch.
  struct Event {
    int sig;
    pid_t sender;
    int64_t at;  // CLOCK_MONOTONIC, in nanoseconds
  };
  static void Handle(int sig, siginfo_t* info, void*);
  void Watch();
  [[noreturn]] void EndNow(int sig);

  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  std::atomic<bool> requested_ = false;
  int pipe_[2] = {-1, -1};
  int first_[2] = {-1, -1};  // the watcher's word to an event loop
  std::mutex folderLock_;
  std::string folder_;
  struct sigaction previous_[std::size(kSignals)] = {};
  std::thread watcher_;
};

}  // namespace app

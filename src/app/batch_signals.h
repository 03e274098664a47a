// Stopping a batch build from outside: Ctrl+C, kill and timeout, a closed terminal.
#pragma once

#include <signal.h>

#include <atomic>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace app {

// While it exists, SIGINT, SIGTERM and SIGHUP ask the build to stop, as the Cancel button does:
// the file is finished, shorter. A second one ends the program at once, by that signal, after
// removing the folder given. One object at a time per process.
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

 private:
  static void Handle(int sig);
  void WaitForSecondSignal();

  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  std::atomic<bool> requested_ = false;
  int pipe_[2] = {-1, -1};  // the handler writes a second signal's number; 0 ends the wait
  std::mutex folderLock_;
  std::string folder_;
  struct sigaction previous_[std::size(kSignals)] = {};
  std::thread watcher_;
};

}  // namespace app

// Ctrl+C, SIGTERM and SIGHUP stop a save from the command line as the cancel button does.
#pragma once

#include <atomic>

namespace reelpack {

// While it exists, the first SIGINT, SIGTERM or SIGHUP sets the cancel flag; the save then
// stops and keeps the shorter file. A second signal ends the program at once, by that signal.
// One object at a time per process.
class TStopSignals {
 public:
  explicit TStopSignals(std::atomic<bool>& cancel);
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;
};

}  // namespace reelpack

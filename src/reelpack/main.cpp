// reelpack: saves a new AVI from an existing one, with the video recompressed or new audio.
#include <atomic>
#include <string>
#include <vector>

#include "reelpack/command_line.h"
#include "reelpack/stop_signals.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::atomic<bool> cancel = false;
  reelpack::TStopSignals signals(cancel);
  return reelpack::RunCommandLine(args, cancel);
}

// reelpack: saves a new AVI from an existing one, with the video recompressed or new audio. With
// no parameters, or one AVI file, it opens its window; otherwise it works as a command line and
// needs no display.
#include <atomic>
#include <string>
#include <vector>

#include "reelpack/command_line.h"
#include "reelpack/stop_signals.h"
#include "reelpack/window/window_start.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (reelpack::StartsWindow(args))
    return reelpack::RunWindow(argc, argv, args.empty() ? std::string() : args[0]);
  std::atomic<bool> cancel = false;
  reelpack::TStopSignals signals(cancel);
  return reelpack::RunCommandLine(args, cancel);
}

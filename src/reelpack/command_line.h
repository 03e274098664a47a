// reelpack [COMPRESSOR=CODE] [QUALITY=N] [AUDIO=FILE] [INTERLEAVE=N] SOURCE.AVI TARGET.AVI
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace reelpack {

// Exit statuses of the command line.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;        // any failure, a cancel, a bad parameter
constexpr int kExitCannotCreate = 2;  // no file can be created under the target's name

// The usage text of --help.
std::string UsageText();

// What the parameters ask for.
struct TCommandLine {
  std::string compressor = "MSVC";
  int quality = 10000;
  std::string audio;  // "" keeps the source's own audio
  int interleave = 5;
  std::string source;
  std::string target;
};

// True when the parameters ask for the window: none at all, or one naming an existing AVI file
// (what a file manager passes).
bool StartsWindow(const std::vector<std::string>& args);

// Reads the parameters (options anywhere, option names in any case; the two other parameters are
// the source and the target); false with a message in *error when they are not usable.
bool ParseCommandLine(const std::vector<std::string>& args, TCommandLine* line, std::string* error);

// Runs the course without a window: messages and progress to err, the size report line to out.
// cancel stops the save (the signals set it). Returns the exit status.
int RunCommandLine(const std::vector<std::string>& args, std::atomic<bool>& cancel,
                   std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace reelpack

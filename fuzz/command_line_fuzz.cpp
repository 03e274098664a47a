// The command-line scan over arbitrary parameters (NUL-separated in the input).
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path home = std::filesystem::current_path();
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  app::TBatchActions actions;  // keywords write nothing here
  actions.FindCompressor = [](const std::string& code) -> std::optional<std::string> {
    if (code.size() != 4) __builtin_trap();
    return code;
  };
  app::TBatchRun run;
  app::TakeTargetNames(args, run);
  app::ScanOptions(args, run, actions);
  (void)app::FixAviName(args.back());
  if (run.Settings.Quality < 0 || run.Settings.Quality > 10000) __builtin_trap();
  std::filesystem::current_path(home);  // a DIR option may have moved us
  return 0;
}

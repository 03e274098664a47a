#include <cstdio>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/params_file.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // The window program is not built yet; say how the command line is used.
    for (const std::string& line : app::UsageLines()) std::printf("%s\n", line.c_str());
    return 0;
  }
  return app::RunBatch(args);
}

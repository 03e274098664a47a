/*
 * Offers the arguments to the program options first, then hands them to either the window mode or
 * the batch mode.
 */
#include <string>
#include <vector>

#include "app/batch_window.h"
#include "app/program_options.h"
#include "app/window_mode.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Zero ends the program too; only a negative status goes on.
  if (int status = app::AnswerProgramOptions(app::ScanProgramOptions(args)); status >= 0)
    return status;
  if (app::RunsInWindow(args)) return app::RunWindowMode(argc, argv, args);
  return app::RunBatchMode(argc, argv, args);
}

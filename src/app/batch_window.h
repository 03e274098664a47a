// The batch mode where a display exists: the build's progress in the reduced main window.
#pragma once

#include <string>
#include <vector>

#include "app/batch.h"

namespace app {

// The batch mode as the program starts it; args exclude the program name. With a display (and
// no "--no-window") the build shows in the reduced main window and its messages in message boxes,
// copied to standard error; without one, or when the display cannot be opened, everything stays
// on the console. The exit statuses are the same either way.
int RunBatchMode(int argc, char** argv, const std::vector<std::string>& args);

// The builder of a run with a display, once the application is up: the reduced main window,
// shown and busy for the build, then closed as the main window closes (the settings written).
bool BuildInWindow(TBatchRun& run, platform::Profile& profile, TStopSignals& stop);

}  // namespace app

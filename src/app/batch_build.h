// The build of a batch run, with progress on standard error.
#pragma once

#include "app/batch.h"
#include "platform/profile/profile.h"

namespace app {

// Builds run.AviName from run.ListFile; true when the build finished (not failed, not
// cancelled). Ctrl+C cancels like the Cancel button: the file is finished, shorter.
bool RunBatchBuild(TBatchRun& run, const platform::Profile& profile);

}  // namespace app

// The build of a batch run, with progress on standard error.
#pragma once

#include <atomic>

#include "app/batch.h"
#include "engine/build_loop.h"
#include "image/image_context.h"
#include "platform/profile/profile.h"

namespace app {

// What the batch mode owns for its build, made once at start-up from the settings file as the
// main window makes it: the JPEG options, the temporary files with the settings' extension, the
// random generator and the build session.
struct TBatchState {
  explicit TBatchState(const platform::Profile& profile);

  image::TJPEGSettings JPEG;
  image::TTempFiles TempFiles;
  image::TRandom Random;
  engine::TBuildSession Build;

  image::TImageContext Images() { return {TempFiles, JPEG, Random}; }
};

// Builds run.AviName from run.ListFile; true when the build finished (not failed, not
// cancelled). Once stop is set the build ends as the Cancel button ends it: the file is finished,
// shorter.
bool RunBatchBuild(TBatchRun& run, TBatchState& state, const std::atomic<bool>& stop);

}  // namespace app

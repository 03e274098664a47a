// The build of a batch run, with progress on standard error.
#pragma once

#include <atomic>
#include <memory>

#include "app/batch.h"
#include "app/progress_line.h"
#include "engine/build_loop.h"
#include "engine/main_settings.h"
#include "engine/recovery.h"
#include "image/dib_object.h"
#include "image/image_context.h"
#include "platform/avifile/save_options.h"
#include "platform/profile/profile.h"
#include "platform/services/services.h"

namespace app {

// What the batch mode owns for its build, made once at start-up from the settings file as the
// main window makes it: the JPEG options, the temporary files with the settings' extension, the
// random generator and the build session.
struct TBatchState {
  explicit TBatchState(const platform::Profile& profile);  // reads the file once
  explicit TBatchState(const engine::TMainSettings& settings);

  image::TJPEGSettings JPEG;
  image::TTempFiles TempFiles;
  // Held while the build runs, so a starting window leaves this folder alone.
  std::unique_ptr<engine::TLivenessLock> Alive;
  image::TRandom Random;
  engine::TBuildSession Build;

  image::TImageContext Images() { return {TempFiles, JPEG, Random}; }
};

// Where a batch build shows itself: the services its messages and its message processing go
// through (ProcessMessages also turns a stop request into the Cancel button), the seven progress
// controls, and the image object and session of the one who owns them.
struct TBatchBuildPlace {
  platform::Services& Services;
  engine::TBuildProgress Progress;
  image::TDIBObject& Image;
  engine::TBuildSession& Session;
  const image::TJPEGDecodeSettings& JPEG;
  // The compression options dialog for COMPRESSOR=? and the settings' "ask every time"; none:
  // the question on the terminal.
  platform::SaveOptionsDialog* OptionsDialog = nullptr;
  // The terminal's progress line, when the controls feed one: lines of the build's own start
  // below it.
  TProgressLine* Line = nullptr;
  // The console's last "File Size" is the finished file's, read from the file system: the
  // label counts sample bytes only, and the file's headers and indexes come after the last
  // frame. The window's label keeps the count.
  bool FinishedFileSize = false;
};

// Builds run.AviName from run.ListFile there, then starts the player when auto-play is on and
// nothing was cancelled. True when the build finished (not failed, not cancelled).
bool RunBatchBuildIn(TBatchRun& run, const TBatchBuildPlace& place);

// Builds run.AviName from run.ListFile on the console; true when the build finished (not failed,
// not cancelled). Once stop is set the build ends as the Cancel button ends it: the file is
// finished, shorter.
bool RunBatchBuild(TBatchRun& run, TBatchState& state, const std::atomic<bool>& stop);

}  // namespace app

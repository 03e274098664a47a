#include "app/batch_build.h"

#include <atomic>
#include <csignal>

#include "image/dib_object.h"
#include "platform/services/console_services.h"
#include "platform/services/diagnostics.h"

namespace app {
namespace {

// A signal handler reaches nothing but this; a lock-free atomic is safe to set from it.
std::atomic<bool> g_interrupted = false;
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) {
  g_interrupted = true;
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl+C ends the program at once
}

// Console services whose message processing turns Ctrl+C into the Cancel button.
class BatchServices : public platform::ConsoleServices {
 public:
  explicit BatchServices(engine::TBuildSession& build) : build_(build) {}
  void ProcessMessages() override {
    if (g_interrupted) build_.BuildCancelled = true;
  }

 private:
  engine::TBuildSession& build_;
};

// The build panel's seven controls, as lines on standard error.
struct ConsoleProgress {
  platform::ConsoleStatusText fileName, buildNumber, decode, comment, fileSize, palette;
  platform::ConsoleGauge gauge;
  engine::TBuildProgress Controls() {
    return {fileName, buildNumber, decode, comment, fileSize, palette, gauge};
  }
};

}  // namespace

// The extension is handed to the temporary files as they are made, so nothing at start-up can
// put the default back over the settings' choice.
TBatchState::TBatchState(const platform::Profile& profile)
    : TempFiles(profile.ReadString("Application", "TempFileExt", ".BMP")) {
  JPEG.Load(profile);
}

bool RunBatchBuild(TBatchRun& run, TBatchState& state) {
  BatchServices console(state.Build);
  platform::ScopedServices scope(console);
  platform::StreamDiagnostics details(stderr);  // a codec's own reason, after the message
  platform::ScopedDiagnostics detailsScope(details);
  g_interrupted = false;
  auto previous = std::signal(SIGINT, OnInterrupt);

  ConsoleProgress progress;
  engine::TBuildProgress controls = progress.Controls();
  {
    image::TDIBObject dib(state.Images());
    engine::BuildFromTextList(run.AviName, run.ListFile, controls, run.Settings, dib, state.Build);
  }
  progress.gauge.Hide();
  std::signal(SIGINT, previous);
  bool finished = !state.Build.BuildCancelled;
  if (finished && run.AutoPlay && platform::DisplayAvailable()) {
    controls.CommentLabel.SetCaption("Starting MultiMedia Player ...");
    console.OpenWithDefaultApp(run.AviName);
  }
  state.TempFiles.DeleteTempFiles();
  return finished;
}

}  // namespace app

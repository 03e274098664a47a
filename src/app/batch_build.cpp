#include "app/batch_build.h"

#include <csignal>

#include "engine/build_loop.h"
#include "image/dib_object.h"
#include "image/jpeg.h"
#include "image/temp_files.h"
#include "platform/services/console_services.h"
#include "platform/services/diagnostics.h"

namespace app {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl+C ends the program at once
}

// Console services whose message processing turns Ctrl+C into the Cancel button.
class BatchServices : public platform::ConsoleServices {
 public:
  void ProcessMessages() override {
    if (g_interrupted) engine::BuildCancelled = true;
  }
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

bool RunBatchBuild(TBatchRun& run, const platform::Profile& profile) {
  // What the loaders take from the settings file, as the main window loads it.
  image::LoadJPEGSettings(profile);
  image::TempFileExt = profile.ReadString("Application", "TempFileExt", ".BMP");
  image::InitTempFiles();

  BatchServices console;
  platform::ScopedServices scope(console);
  platform::StreamDiagnostics details(stderr);  // a codec's own reason, after the message
  platform::ScopedDiagnostics detailsScope(details);
  g_interrupted = 0;
  auto previous = std::signal(SIGINT, OnInterrupt);

  ConsoleProgress progress;
  engine::TBuildProgress controls = progress.Controls();
  {
    image::TDIBObject dib;
    engine::BuildFromTextList(run.AviName, run.ListFile, controls, run.Settings, dib);
  }
  progress.gauge.Hide();
  std::signal(SIGINT, previous);
  bool finished = !engine::BuildCancelled;
  if (finished && run.AutoPlay && platform::DisplayAvailable()) {
    controls.CommentLabel.SetCaption("Starting MultiMedia Player ...");
    console.OpenWithDefaultApp(run.AviName);
  }
  image::DeleteTempFiles();
  return finished;
}

}  // namespace app

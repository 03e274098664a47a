#include "app/batch_build.h"

#include "engine/main_settings.h"
#include "image/dib_object.h"
#include "platform/avifile/save_options.h"
#include "platform/services/console_services.h"
#include "platform/services/diagnostics.h"

namespace app {
namespace {

// Console services whose message processing turns a stop request into the Cancel button.
class BatchServices : public platform::ConsoleServices {
 public:
  BatchServices(engine::TBuildSession& build, const std::atomic<bool>& stop)
      : build_(build), stop_(stop) {}
  void ProcessMessages() override {
    if (stop_) build_.BuildCancelled = true;
  }

 private:
  engine::TBuildSession& build_;
  const std::atomic<bool>& stop_;
};

// The compressor question on the terminal; without one it says how to do without it before it
// cancels, since a build stopped before its first frame is otherwise unexplained.
class BatchCompressorDialog : public platform::SaveOptionsDialog {
 public:
  explicit BatchCompressorDialog(const TBatchRun& run) {
    whyNot_ =
        "There is no way to ask for a compressor here: no terminal to answer on.\n"
        "Choose one with COMPRESSOR=CODE instead (COMPRESSORS writes the codes to CODECS.TXT).";
    // COMPRESSOR=CODE does not keep the settings' question away: the code is applied first.
    if (run.SettingsAskForCompression)
      whyNot_ += "\nThe settings file asks every time: set Compress=0 under [AVI] in " +
                 run.SettingsFile + ".";
  }
  bool Choose(platform::Window* owner, uint32_t flags, int32_t count, platform::PAVISTREAM* streams,
              platform::AVICOMPRESSOPTIONS** options) override {
    if (!console_.Interactive()) {
      platform::services().ShowMessage(whyNot_);
      return false;
    }
    return console_.Choose(owner, flags, count, streams, options);
  }

 private:
  platform::ConsoleSaveOptionsDialog console_;
  std::string whyNot_;
};

// The decoding label. It also says, once, that JPEG images are decoded to a few colours when the
// settings quantize them: that default holds in true-colour builds as well and surprises there.
class DecodeLabel : public platform::ConsoleStatusText {
 public:
  explicit DecodeLabel(const TBatchRun& run, const image::TJPEGDecodeSettings& jpeg) {
    if (!jpeg.Quantize) return;
    const std::string n = std::to_string(jpeg.Colors);
    note_ = "JPEG images are decoded to " + n + " colours (Quantize=1, Colors=" + n +
            " under [JPEGDecoding] in " + run.SettingsFile +
            ").\nFor full colour set Quantize=0 and Colors=0 there, or choose \"Default (True "
            "Color)\" in the JPEG Decoding window; Quantize=0 alone is undone by that window at "
            "the next start, as it turns quantizing on whenever Colors is not 0.";
  }
  void SetCaption(const std::string& text) override {
    // The decoding text cleared without a failure text: a picture was decoded.
    const bool decoded = text.empty() && Caption() == image::kDecodingJPEGText;
    ConsoleStatusText::SetCaption(text);
    if (decoded && !note_.empty()) {
      platform::services().ShowMessage(note_);
      note_.clear();
    }
  }

 private:
  std::string note_;  // "" once shown, or when there is nothing to say
};

// The build panel's seven controls, as lines on standard error.
struct ConsoleProgress {
  ConsoleProgress(const TBatchRun& run, const image::TJPEGDecodeSettings& jpeg)
      : decode(run, jpeg) {}
  platform::ConsoleStatusText fileName, buildNumber;
  DecodeLabel decode;
  platform::ConsoleStatusText comment, fileSize, palette;
  platform::ConsoleGauge gauge;
  engine::TBuildProgress Controls() {
    return {fileName, buildNumber, decode, comment, fileSize, palette, gauge};
  }
};

}  // namespace

// The extension is handed to the temporary files as they are made, so nothing at start-up can
// put the default back over the settings' choice.
// The settings record checks the extension, since it becomes part of every temporary name.
TBatchState::TBatchState(const platform::Profile& profile)
    : TempFiles([&] {
        engine::TMainSettings settings;
        settings.Load(profile);
        return settings.TempFileExt;
      }()) {
  JPEG.Load(profile);
}

bool RunBatchBuild(TBatchRun& run, TBatchState& state, const std::atomic<bool>& stop) {
  BatchServices console(state.Build, stop);
  platform::ScopedServices scope(console);
  platform::StreamDiagnostics details(stderr);  // a codec's own reason, after the message
  platform::ScopedDiagnostics detailsScope(details);
  BatchCompressorDialog dialog(run);
  platform::ScopedSaveOptionsDialog dialogScope(dialog);

  ConsoleProgress progress(run, state.JPEG.JPEGDecodeSettings);
  engine::TBuildProgress controls = progress.Controls();
  {
    image::TDIBObject dib(state.Images());
    engine::BuildFromTextList(run.AviName, run.ListFile, controls, run.Settings, dib, state.Build);
  }
  progress.gauge.Hide();
  bool finished = !state.Build.BuildCancelled;
  if (finished && run.AutoPlay && platform::DisplayAvailable()) {
    controls.CommentLabel.SetCaption("Starting MultiMedia Player ...");
    console.OpenWithDefaultApp(run.AviName);
  }
  state.TempFiles.DeleteTempFiles();
  return finished;
}

}  // namespace app

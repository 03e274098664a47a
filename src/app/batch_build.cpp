#include "app/batch_build.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/progress_line.h"

#include "engine/main_settings.h"
#include "image/dib_object.h"
#include "platform/avifile/save_options.h"
#include "platform/services/console_services.h"
#include "platform/services/diagnostics.h"

namespace app {
namespace {

// Console services whose message processing turns a stop request into the Cancel button.
// Its messages start on a line of their own when a progress line is open.
class BatchServices : public platform::ConsoleServices {
 public:
  BatchServices(engine::TBuildSession& build, const std::atomic<bool>& stop, TProgressLine* line)
      : build_(build), stop_(stop), line_(line) {}
  void ProcessMessages() override {
    if (stop_) build_.BuildCancelled = true;
  }
  void ShowMessage(const std::string& text) override {
    if (line_) line_->Break();
    platform::ConsoleServices::ShowMessage(text);
  }
  platform::Answer Ask(const std::string& text) override {
    if (line_) line_->Break();
    return platform::ConsoleServices::Ask(text);
  }

 private:
  engine::TBuildSession& build_;
  const std::atomic<bool>& stop_;
  TProgressLine* line_;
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
// It passes every text on to the label it stands for.
class DecodeNote : public platform::StatusText {
 public:
  DecodeNote(platform::StatusText& label, const TBatchRun& run,
             const image::TJPEGDecodeSettings& jpeg, TProgressLine* line)
      : label_(label), line_(line) {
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
    const bool decoded = text.empty() && label_.Caption() == image::kDecodingJPEGText;
    label_.SetCaption(text);
    // On standard error only, even with a window: a box would hold up an unattended build.
    if (decoded && !note_.empty()) {
      if (line_) line_->Break();
      std::fprintf(stderr, "%s\n", note_.c_str());
      std::fflush(stderr);
      note_.clear();
    }
  }
  std::string Caption() const override { return label_.Caption(); }
  void Repaint() override { label_.Repaint(); }

 private:
  platform::StatusText& label_;
  TProgressLine* line_;
  std::string note_;  // "" once shown, or when there is nothing to say
};

// The build panel's seven controls, as lines on standard error.
struct ConsoleProgress {
  platform::ConsoleStatusText fileName, buildNumber, decode, comment, fileSize, palette;
  platform::ConsoleGauge gauge;
  engine::TBuildProgress Controls() {
    return {fileName, buildNumber, decode, comment, fileSize, palette, gauge};
  }
};

// Only after a build that wrote frames: an older file of that name is none of its business.
void ShowFinishedFileSize(const std::string& aviName, platform::StatusText& label) {
  if (label.Caption().empty()) return;
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(aviName, error);
  if (error) return;
  label.SetCaption("File Size: " + std::to_string(bytes / 1000) + "KB");
}

}  // namespace

namespace {

engine::TMainSettings LoadedSettings(const platform::Profile& profile) {
  engine::TMainSettings settings;
  settings.Load(profile);
  return settings;
}

}  // namespace

TBatchState::TBatchState(const platform::Profile& profile) : TBatchState(LoadedSettings(profile)) {}

// The extension (checked by the settings record, since it becomes part of every temporary name)
// is handed to the temporary files as they are made, so nothing at start-up can put the default
// back over the settings' choice.
TBatchState::TBatchState(const engine::TMainSettings& settings)
    : JPEG(settings.JPEG),
      TempFiles(settings.TempFileExt),
      Alive(TempFiles.PrivateFolder().empty()
                ? nullptr
                : engine::TLivenessLock::Take(TempFiles.PrivateFolder())) {}

bool RunBatchBuildIn(TBatchRun& run, const TBatchBuildPlace& place) {
  platform::ScopedServices scope(place.Services);
  platform::StreamDiagnostics details(stderr);  // a codec's own reason, after the message
  platform::ScopedDiagnostics detailsScope(details);
  BatchCompressorDialog console(run);
  platform::ScopedSaveOptionsDialog dialogScope(place.OptionsDialog ? *place.OptionsDialog
                                                                    : console);

  DecodeNote decode(place.Progress.DecodeLabel, run, place.JPEG, place.Line);
  const engine::TBuildProgress controls{
      place.Progress.FileNameLabel, place.Progress.BuildNumberLabel, decode,
      place.Progress.CommentLabel,  place.Progress.FileSizeLabel,    place.Progress.PaletteLabel,
      place.Progress.BuildGauge};
  engine::BuildFromTextList(run.AviName, run.ListFile, controls, run.Settings, place.Image,
                            place.Session);
  if (place.FinishedFileSize) ShowFinishedFileSize(run.AviName, controls.FileSizeLabel);
  place.Progress.BuildGauge.Hide();
  const bool finished = !place.Session.BuildCancelled;
  if (finished && run.AutoPlay && platform::DisplayAvailable()) {
    controls.CommentLabel.SetCaption("Starting MultiMedia Player ...");
    controls.CommentLabel.Repaint();
    place.Services.OpenWithDefaultApp(run.AviName);
  }
  return finished;
}

bool RunBatchBuild(TBatchRun& run, TBatchState& state, const std::atomic<bool>& stop) {
  // A terminal gets one updating line; a file or a pipe keeps a line per change, for logs.
  std::optional<TProgressLine> line;
  if (::isatty(::fileno(stderr)) == 1) line.emplace(TProgressLine::FramesOf(run.ListFile));
  BatchServices console(state.Build, stop, line ? &*line : nullptr);
  ConsoleProgress progress;
  bool finished = false;
  {
    image::TDIBObject dib(state.Images());
    finished = RunBatchBuildIn(
        run, {console, line ? line->Controls() : progress.Controls(), dib, state.Build,
              state.JPEG.JPEGDecodeSettings, nullptr, line ? &*line : nullptr, true});
  }
  state.TempFiles.DeleteTempFiles();
  return finished;
}

}  // namespace app

/*
 * Builds an AVI from image files named by a whole list, by selected indexes into a list, or by a
 * text file. The three builds follow one path: find the first name that exists, hand it to
 * TBuildRun's Start to open the writer, then walk the names, load and write each, and skip those
 * that are missing or fail to load. BuildCancelled is shared with the outside: it is cleared when
 * a run begins, set by a failed start, and polled after each written frame. The run's destructor
 * adds any audio due and finishes the file, whichever way the build returns.
 */
#include "build/build_loop.h"

#include <optional>

#include "build/avi_writer.h"
#include "build/list_files.h"
#include "image/pixel_formats.h"
#include "platform/services/services.h"
#include "platform/text.h"

namespace build {

// True after a build that failed to start as well as after a cancelled one; skipped images do not
// set it.
volatile bool BuildCancelled = false;
image::TSavedPalette StoredPalette{};

namespace {

// What every variant shares: loading, opening the writer, writing one image, the audio.
class TBuildRun {
 public:
  TBuildRun(const std::string& aviName, const TBuildProgress& progress, TBuildSettings& settings,
            image::TDIBObject& dib)
      : aviName_(aviName), progress_(progress), settings_(settings), dib_(dib) {
    // Cleared here so that an earlier run's cancel does not stop this one at its first frame.
    BuildCancelled = false;
    dib_.StatusControl = &progress_.DecodeLabel;
    writer_.emplace(progress_);
    writer_->Settings.DialogOwner = settings_.DialogOwner;
  }

  void Fail(const std::string& message) {
    platform::services().ShowMessage(message);
    BuildCancelled = true;
  }

  bool Load(const std::string& name) {
    if (settings_.ConvertFormat)
      return dib_.LoadFrame(name, settings_.BitsPerPixel, settings_.FrameWidth,
                            settings_.FrameHeight);
    return dib_.Load(name);
  }

  // Steps after the first image was found: load it, open the writer. False ends the build.
  bool Start(const std::string& first, const std::string& loadFailure) {
    if (!Load(first)) {
      Fail(loadFailure);
      return false;
    }
    writer_->Settings = settings_;
    if (settings_.BitsPerPixel < 16) image::CopyPalette(dib_.Image, StoredPalette);
    bool cancelled = false;
    // The writer is opened with the first image, so that one must be loaded before. A cancel in
    // Open ends the build silently, while any other refusal shows a message.
    bool opened = writer_->Open(aviName_, dib_.Image, cancelled);
    if (cancelled) {
      BuildCancelled = true;
      return false;
    }
    if (!opened) {
      Fail("Initialization failed.");
      return false;
    }
    SetLabel(progress_.FileNameLabel, "Building " + platform::FileNamePart(aviName_));
    SetLabel(progress_.CommentLabel, "Writing Images.");
    writer_->SetPosition(0);
    started_ = true;
    return true;
  }

  // A candidate that exists: load, record a palette change, write. False when it did not load.
  bool WriteImage(const std::string& name) {
    if (!Load(name)) {
      SetLabel(progress_.CommentLabel, "Unable to load " + name);
      return false;
    }
    // Nothing is marked as a change until one frame is written, since StoredPalette was filled
    // from the first image. The depth tested is the setting's, not the picture's.
    bool changed = settings_.WritePaletteChanges && settings_.BitsPerPixel < 16 && written_ > 0 &&
                   image::PaletteChanged(dib_.Image, StoredPalette);
    writer_->WriteFrame(dib_.Image, changed);
    ++written_;
    return true;
  }

  void Missing(const std::string& name) { SetLabel(progress_.CommentLabel, "Can't find " + name); }
  void Advance(int32_t flips) { writer_->AddFlips(flips); }

  // Lets the user interface run; true when the build is to stop.
  bool Cancelled() {
    platform::services().ProcessMessages();
    return BuildCancelled;
  }

  // The audio must go in while the writer still exists. A cancelled build gets none, but its file
  // is still finished.
  ~TBuildRun() {
    if (started_ && settings_.InsertAudio && !BuildCancelled) {
      SetLabel(progress_.CommentLabel, "Writing Audio.");
      writer_->WriteAudio(settings_.AudioFileName);
    }
    writer_.reset();  // finishes the file
  }

  void SetLabel(platform::StatusText& label, const std::string& text) {
    label.SetCaption(text);
    label.Repaint();
  }
  void SetGauge(double fraction) {
    // The fraction is cut to a whole percent and zero is not passed on: 1 of 200 gives 0.5, so the
    // gauge keeps its old value.
    int percent = static_cast<int>(fraction * 100);
    if (percent > 0) progress_.BuildGauge.SetProgress(percent);
  }
  const TBuildProgress& Progress() const { return progress_; }

 private:
  std::string aviName_;
  TBuildProgress progress_;
  TBuildSettings& settings_;
  image::TDIBObject& dib_;
  std::optional<TWriteVideo> writer_;
  int written_ = 0;
  bool started_ = false;
};

}  // namespace

void BuildFromList(const std::string& aviName, const std::vector<std::string>& names,
                   const TBuildProgress& progress, const TIntegerList& counts,
                   TBuildSettings& settings, image::TDIBObject& dib) {
  TBuildRun run(aviName, progress, settings, dib);
  const int n = static_cast<int>(names.size());
  int first = 0;
  while (first < n && !platform::FileExists(names[static_cast<size_t>(first)])) ++first;
  if (first >= n) return run.Fail("Unable to locate any image file that exits.");
  if (!run.Start(names[static_cast<size_t>(first)],
                 "Unable to load the first image.\nConstruction terminated."))
    return;
  platform::services().ProcessMessages();
  // Starts at the first name found, so missing ones before it are not reported. That image is
  // loaded again here, as Start only opened the writer with it. With first at 2 and 8 names, the
  // first caption says 3 out of 8 and the gauge gets 37.
  for (int i = first; i < n; ++i) {
    const std::string& name = names[static_cast<size_t>(i)];
    run.SetLabel(progress.BuildNumberLabel,
                 "Image:  " + std::to_string(i + 1) + " out of " + std::to_string(n));
    run.SetGauge(static_cast<double>(i + 1) / n);
    if (!platform::FileExists(name)) {
      run.Missing(name);
      continue;
    }
    if (!run.WriteImage(name)) continue;
    // The count is looked up by position in names, so skipped images do not shift the counts of
    // later ones.
    run.Advance(counts.Get(i));
    if (run.Cancelled()) break;
  }
}

void BuildFromSelection(const std::string& aviName, const std::vector<std::string>& names,
                        const std::vector<int>& selected, const TBuildProgress& progress,
                        const TIntegerList& counts, TBuildSettings& settings,
                        image::TDIBObject& dib) {
  TBuildRun run(aviName, progress, settings, dib);
  // Checked after the run is made, because its constructor clears the flag set here. No message is
  // shown.
  if (selected.empty()) {
    BuildCancelled = true;
    return;
  }
  const std::string* first = nullptr;
  for (int i : selected)
    if (platform::FileExists(names[static_cast<size_t>(i)])) {
      first = &names[static_cast<size_t>(i)];
      break;
    }
  if (!first) return run.Fail("Unable to locate an image file that exits.");
  if (!run.Start(*first, "Unable to load the first image.\nConstruction terminated.")) return;
  run.SetLabel(progress.FileNameLabel, "Building " + platform::FileNamePart(aviName));
  int found = 0;
  const double total = static_cast<double>(selected.size());
  for (int i : selected) {
    const std::string& name = names[static_cast<size_t>(i)];
    if (!platform::FileExists(name)) {
      run.Missing(name);
      continue;
    }
    ++found;
    run.SetLabel(progress.BuildNumberLabel, "Adding Image:  " + std::to_string(i + 1));
    // found counts only files that exist, so four selected names with one missing end at 75.
    run.SetGauge(found / total);
    if (!run.WriteImage(name)) continue;
    run.Advance(counts.Get(i));
    if (run.Cancelled()) break;
  }
}

void BuildFromTextList(const std::string& aviName, const std::string& listFile,
                       const TBuildProgress& progress, TBuildSettings& settings,
                       image::TDIBObject& dib) {
  TBuildRun run(aviName, progress, settings, dib);
  TTextListReader reader;
  if (!platform::FileExists(listFile) || !reader.Open(listFile))
    return run.Fail(listFile + " does not exist.");
  std::string line, first;
  bool found = false;
  while (!found && reader.ReadLine(line)) found = platform::FileExists(line);
  if (!found) return run.Fail("Unable to locate any image file that exits.");
  first = line;
  if (!run.Start(first, "Unable to load image " + first + "\nfrom the text file.")) return;

  // From the top again; a missing name is reported only when it stands on the last line.
  reader.Open(listFile);
  int taken = 0;
  std::string next;
  // One line is read ahead, so that haveNext tells whether the current line is the last.
  bool haveNext = reader.ReadLine(next);
  while (haveNext) {
    line = std::move(next);
    haveNext = reader.ReadLine(next);
    if (!platform::FileExists(line)) {
      if (!haveNext) run.Missing(line);
      continue;
    }
    // Counted before loading: if the second of three files does not load, the captions read #1 and
    // #3.
    ++taken;
    if (!run.WriteImage(line)) continue;
    run.SetLabel(progress.BuildNumberLabel, "Adding #" + std::to_string(taken));
    run.Advance(1);
    if (run.Cancelled()) break;
  }
}

}  // namespace build

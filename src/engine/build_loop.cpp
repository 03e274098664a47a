#include "engine/build_loop.h"

#include <memory>
#include <optional>

#include "engine/avi_writer.h"
#include "engine/frame_prefetch.h"
#include "engine/list_files.h"
#include "image/pixel_formats.h"
#include "platform/base/text.h"
#include "platform/services/services.h"

namespace engine {

namespace {

// What every variant shares: loading, opening the writer, writing one image, the audio.
class TBuildRun {
 public:
  TBuildRun(const std::string& aviName, const TBuildProgress& progress, TBuildSettings& settings,
            image::TDIBObject& dib, TBuildSession& session)
      : aviName_(aviName), progress_(progress), settings_(settings), dib_(dib), session_(session) {
    session_.BuildCancelled = false;
    dib_.StatusControl = &progress_.DecodeLabel;
    writer_.emplace(progress_);
    writer_->Settings.DialogOwner = settings_.DialogOwner;
  }

  void Fail(const std::string& message) {
    platform::services().ShowMessage(message);
    session_.BuildCancelled = true;
  }

  bool Load(const std::string& name) {
    return LoadBuildPicture(dib_, name, settings_.ConvertFormat, settings_.BitsPerPixel,
                            settings_.FrameWidth, settings_.FrameHeight);
  }

  // The candidates of the loop, in order; their pictures are made ahead from here on, each in
  // the stream's format.
  void SetCandidates(std::vector<std::string> names) {
    prefetch_ = std::make_unique<TFramePrefetcher>(std::move(names), frame_,
                                                   TFramePrefetcher::DefaultThreads());
  }

  // Candidate index, loaded ahead, as the image object's picture.
  bool TakeLoaded(size_t index) {
    TFramePrefetcher::Result r = prefetch_->Take(index);
    if (r.jpeg) {  // the image object's own decoding texts, shown as the picture is taken
      image::ShowStatus(dib_.StatusControl, image::kDecodingJPEGText);
      image::ShowStatus(dib_.StatusControl, r.loaded ? "" : r.jpegFailure);
    }
    if (!r.loaded) return false;
    prefetch_->Recycle(std::move(dib_.Image));  // the written frame's block serves a later one
    dib_.Image = std::move(r.picture);
    if (settings_.ConvertFormat && dib_.EffectOn) dib_.ApplyColorEffect();
    return true;
  }

  // Steps after the first image was found: load it, open the writer. False ends the build.
  bool Start(const std::string& first, const std::string& loadFailure) {
    if (!Load(first)) {
      Fail(loadFailure);
      return false;
    }
    // Without conversion the stream takes the first image's format as loaded. Every later image
    // is still brought to it, as conversion would, since a frame of another size or depth does
    // not fit the stream; one that has it comes through as loaded.
    frame_ = {settings_.BitsPerPixel, settings_.FrameWidth, settings_.FrameHeight,
              dib_.Context().JPEG.JPEGDecodeSettings};
    if (!settings_.ConvertFormat) {
      frame_.bits = dib_.Image.BitCount;
      frame_.width = dib_.Image.Width;
      frame_.height = dib_.Image.Height;
    }
    writer_->Settings = settings_;
    if (Palettes()) image::CopyPalette(dib_.Image, session_.StoredPalette);
    bool cancelled = false;
    bool opened = writer_->Open(aviName_, dib_.Image, cancelled);
    if (cancelled) {
      session_.BuildCancelled = true;
      return false;
    }
    if (!opened) {
      // The message a user knows, and on the line below what stood in the way.
      const std::string& reason = writer_->Writer().LastReason;
      Fail(reason.empty() ? "Initialization failed." : "Initialization failed.\n" + reason);
      return false;
    }
    image::ShowStatus(&progress_.FileNameLabel, "Building " + platform::FileNamePart(aviName_));
    image::ShowStatus(&progress_.CommentLabel, "Writing Images.");
    writer_->SetPosition(0);
    started_ = true;
    return true;
  }

  // A candidate that exists: load, record a palette change, write. False when it did not load.
  bool WriteImage(size_t index, const std::string& name, const char* afterLoad = nullptr,
                  int number = 0) {
    if (!TakeLoaded(index)) {
      image::ShowStatus(&progress_.CommentLabel, "Unable to load " + name);
      return false;
    }
    if (afterLoad)
      image::ShowStatus(&progress_.BuildNumberLabel, afterLoad + std::to_string(number));
    bool changed = settings_.WritePaletteChanges && Palettes() && written_ > 0 &&
                   image::PaletteChanged(dib_.Image, session_.StoredPalette);
    writer_->WriteFrame(dib_.Image, changed);
    ++written_;
    return true;
  }

  void Missing(const std::string& name) {
    image::ShowStatus(&progress_.CommentLabel, "Can't find " + name);
  }
  void Advance(int32_t flips) { writer_->AddFlips(flips); }

  // Lets the user interface run; true when the build is to stop.
  bool Cancelled() {
    platform::services().ProcessMessages();
    return session_.BuildCancelled;
  }

  ~TBuildRun() {
    // Not one frame reached the file: the writer removes it, and the build did not succeed.
    if (started_ && !writer_->WroteFrame()) session_.BuildCancelled = true;
    if (started_ && settings_.InsertAudio && !session_.BuildCancelled) {
      image::ShowStatus(&progress_.CommentLabel, "Writing Audio.");
      writer_->WriteAudio(settings_.AudioFileName);
    }
    prefetch_.reset();
    writer_.reset();  // finishes the file
  }

  void SetGauge(double fraction) {
    int percent = static_cast<int>(fraction * 100);
    if (percent > 0) progress_.BuildGauge.SetProgress(percent);
  }
  const TBuildProgress& Progress() const { return progress_; }

 private:
  // Frames of the stream carry colour tables.
  bool Palettes() const { return frame_.bits < 16; }

  std::string aviName_;
  TBuildProgress progress_;
  TBuildSettings& settings_;
  image::TDIBObject& dib_;
  TBuildSession& session_;
  std::optional<TWriteVideo> writer_;
  std::unique_ptr<TFramePrefetcher> prefetch_;
  TFramePrefetcher::Format frame_;  // the stream's, known once the first image is loaded
  int written_ = 0;
  bool started_ = false;
};

}  // namespace

void BuildFromList(const std::string& aviName, const std::vector<std::string>& names,
                   const TBuildProgress& progress, const TIntegerList& counts,
                   TBuildSettings& settings, image::TDIBObject& dib, TBuildSession& session) {
  TBuildRun run(aviName, progress, settings, dib, session);
  const int n = static_cast<int>(names.size());
  int first = 0;
  while (first < n && !platform::FileExists(names[static_cast<size_t>(first)])) ++first;
  if (first >= n) return run.Fail("Unable to locate any image file that exits.");
  if (!run.Start(names[static_cast<size_t>(first)],
                 "Unable to load the first image.\nConstruction terminated."))
    return;
  platform::services().ProcessMessages();
  run.SetCandidates(std::vector<std::string>(names.begin() + first, names.end()));
  for (int i = first; i < n; ++i) {
    const std::string& name = names[static_cast<size_t>(i)];
    image::ShowStatus(&progress.BuildNumberLabel,
                      "Image:  " + std::to_string(i + 1) + " out of " + std::to_string(n));
    run.SetGauge(static_cast<double>(i + 1) / n);
    if (!platform::FileExists(name)) {
      run.Missing(name);
      continue;
    }
    if (!run.WriteImage(static_cast<size_t>(i - first), name)) continue;
    run.Advance(counts.Get(i));
    if (run.Cancelled()) break;
  }
}

void BuildFromSelection(const std::string& aviName, const std::vector<std::string>& names,
                        const std::vector<int>& selected, const TBuildProgress& progress,
                        const TIntegerList& counts, TBuildSettings& settings,
                        image::TDIBObject& dib, TBuildSession& session) {
  TBuildRun run(aviName, progress, settings, dib, session);
  if (selected.empty()) {
    session.BuildCancelled = true;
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
  image::ShowStatus(&progress.FileNameLabel, "Building " + platform::FileNamePart(aviName));
  int found = 0;
  const double total = static_cast<double>(selected.size());
  std::vector<std::string> candidates;
  for (int i : selected) candidates.push_back(names[static_cast<size_t>(i)]);
  run.SetCandidates(candidates);
  for (size_t k = 0; k < selected.size(); ++k) {
    const int i = selected[k];
    const std::string& name = candidates[k];
    if (!platform::FileExists(name)) {
      run.Missing(name);
      continue;
    }
    ++found;
    image::ShowStatus(&progress.BuildNumberLabel, "Adding Image:  " + std::to_string(i + 1));
    run.SetGauge(found / total);
    if (!run.WriteImage(k, name)) continue;
    run.Advance(counts.Get(i));
    if (run.Cancelled()) break;
  }
}

void BuildFromTextList(const std::string& aviName, const std::string& listFile,
                       const TBuildProgress& progress, TBuildSettings& settings,
                       image::TDIBObject& dib, TBuildSession& session) {
  TBuildRun run(aviName, progress, settings, dib, session);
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
  std::vector<std::string> lines;
  reader.Open(listFile);
  while (reader.ReadLine(line)) lines.push_back(line);
  run.SetCandidates(lines);
  int taken = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& name = lines[k];
    if (!platform::FileExists(name)) {
      if (k + 1 == lines.size()) run.Missing(name);
      continue;
    }
    ++taken;
    if (!run.WriteImage(k, name, "Adding #", taken)) continue;
    run.Advance(1);
    if (run.Cancelled()) break;
  }
}

}  // namespace engine

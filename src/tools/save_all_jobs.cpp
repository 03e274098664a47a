#include "tools/save_all_jobs.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "image/dib_object.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tools/save_ahead.h"
#include "tools/save_all_convert.h"
#include "tools/staged_file.h"

namespace tools {

std::string FolderWithSlash(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

std::string OwnExtension(const std::string& source) {
  const std::string name = platform::FileNamePart(source);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string SaveAllTargetName(const std::string& folder, const std::string& source, int n,
                              bool numbers, const std::string& ext) {
  if (numbers) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%08d", n);
    return folder + digits + ext;
  }
  std::string name = platform::FileNamePart(source);
  name.resize(name.size() - OwnExtension(source).size());
  return folder + name + ext;
}

namespace {

constexpr int kMessagePasses = 16;
constexpr unsigned kCopyThreads = 2;

// Holds the frame list box's drawing while the job moves its selection, and lets it be drawn
// during the message passes at most every kListFrame and during each question: a redraw of the
// whole box after every entry costs more than copying a picture.
class TListPacer {
 public:
  static constexpr std::chrono::milliseconds kListFrame{50};
  explicit TListPacer(desktop::TMainWindowServices& host) : host_(host) { Hold(); }
  ~TListPacer() { Release(); }
  TListPacer(const TListPacer&) = delete;
  TListPacer& operator=(const TListPacer&) = delete;

  bool Due() const { return std::chrono::steady_clock::now() - shown_ >= kListFrame; }
  void Release() {
    if (!held_) return;
    host_.SuspendListDrawing(false);
    held_ = false;
    shown_ = std::chrono::steady_clock::now();
  }
  void Hold() {
    if (held_) return;
    host_.SuspendListDrawing(true);
    held_ = true;
  }

 private:
  desktop::TMainWindowServices& host_;
  bool held_ = false;
  std::chrono::steady_clock::time_point shown_{};  // long ago: the first entry is drawn
};

// What became of one entry.
enum class TStep {
  Written,  // a copy is in place (or the source already was the copy)
  NoCopy,   // the user chose to make none; the job goes on as after a written file
  Skipped,  // "No" to an overwrite question: straight to the next entry
  Stop,     // "Abort"
};

// The device and inode of a folder, to tell whether a source lies in the target folder.
std::optional<std::pair<dev_t, ino_t>> FolderIdentity(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

class TSaveAllJob {
 public:
  // converting false is the copy job (newExt unused).
  TSaveAllJob(desktop::TMainWindowServices& host, const std::string& folder, bool converting,
              std::string newExt, bool numbers, bool replace)
      : host_(host),
        converting_(converting),
        newExt_(std::move(newExt)),
        numbers_(numbers),
        replace_(replace),
        folder_(folder),
        jpeg_(host.ImageContext().JPEG) {}

  TSaveAllEnd Run();

 private:
  bool Converting() const { return converting_; }
  TSaveAllEnd Walk();
  TStep Convert(size_t i);
  TStep Copy(size_t i);
  TStep CopyInstead(size_t i);
  // The question about an existing file, when it is to be asked; nullopt: go on without asking.
  std::optional<platform::Answer> AskOverwrite(const std::string& name, const std::string& text);
  // Puts the prepared copy in place as target (nothing to do when the source is the target).
  void PutInPlace(size_t i, const std::string& target, TPrepared prepared);
  void Replace(size_t i, const std::string& name);
  void Show(platform::StatusText& label, const std::string& text);
  std::unique_ptr<TStagedFile> Make(size_t i) const;
  std::vector<bool> MayRunAhead() const;

  desktop::TMainWindowServices& host_;
  const bool converting_;
  const std::string newExt_;
  const bool numbers_;
  const bool replace_;
  std::string folder_;
  // The options the copies are made with, fixed for the whole job: the workers read them while
  // the option windows stay usable.
  const image::TJPEGSettings jpeg_;
  std::vector<std::string> sources_;  // the frame list as the job found it
  std::vector<std::string> targets_;
  std::unique_ptr<TSaveAhead> ahead_;
  std::optional<TListPacer> list_;
  int missing_ = 0;
  bool overwriteAll_ = false;
  bool copyInsteadAll_ = false;
};

TSaveAllEnd TSaveAllJob::Run() {
  if (host_.Frames().Count() == 0) {
    platform::services().ShowMessage("Nothing to Convert.");
    return TSaveAllEnd::Nothing;
  }
  host_.SaveAllCancelled() = false;
  host_.SetBusy(true);
  TSaveAllEnd end = TSaveAllEnd::Finished;
  std::string error;
  try {
    Show(host_.FileNameLabel(), Converting() ? "Saving All Images" : "Copying All Images");
    end = Walk();
  } catch (const std::exception& e) {
    end = TSaveAllEnd::Failed;
    error = e.what();
  }
  // Waits for the copies in progress and removes those not put in place.
  ahead_.reset();
  list_.reset();
  host_.SetBusy(false);
  if (missing_ > 0)
    Show(host_.NumberLabel(),
         "FYI, Couldn't find " + std::to_string(missing_) + " files while converting.");
  if (end == TSaveAllEnd::Failed) platform::services().ShowMessage(error);
  return end;
}

std::vector<bool> TSaveAllJob::MayRunAhead() const {
  // A source in the target folder may be an earlier entry's copy (or be overwritten by one):
  // it is read only when its turn comes.
  const auto target = FolderIdentity(folder_);
  std::map<std::string, bool> inTarget;
  std::vector<bool> may(sources_.size(), true);
  for (size_t i = 0; i < sources_.size(); ++i) {
    const std::string folder = platform::FolderPart(sources_[i]);
    auto known = inTarget.find(folder);
    if (known == inTarget.end())
      known = inTarget.emplace(folder, !target || FolderIdentity(folder) == target).first;
    may[i] = !known->second;
  }
  return may;
}

std::unique_ptr<TStagedFile> TSaveAllJob::Make(size_t i) const {
  auto staged = std::make_unique<TStagedFile>(targets_[i]);
  if (Converting()) {
    if (!ConvertImageInto(jpeg_, sources_[i], *staged)) return nullptr;
  } else {
    staged->CopyFrom(sources_[i]);
  }
  return staged;
}

TSaveAllEnd TSaveAllJob::Walk() {
  folder_ = FolderWithSlash(folder_);
  sources_ = host_.Frames().Entries();
  const size_t count = sources_.size();
  targets_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string ext = Converting() ? newExt_ : OwnExtension(sources_[i]);
    targets_[i] = SaveAllTargetName(folder_, sources_[i], static_cast<int>(i + 1), numbers_, ext);
  }
  // Conversions take every core; plain copies wait for the disk, and more than two of them at
  // once only contend for the file system's locks.
  unsigned threads = TSaveAhead::DefaultThreads();
  if (!Converting()) threads = std::min(threads, kCopyThreads);
  ahead_ = std::make_unique<TSaveAhead>(
      MayRunAhead(), [this](size_t i) { return Make(i); }, threads);

  list_.emplace(host_);
  for (size_t i = 0; i < count; ++i) {
    const int index = static_cast<int>(i);
    if (Converting()) {
      host_.SelectEntry(index);
      host_.MakeCurrent(index);
    } else {
      host_.MakeCurrent(index);
      host_.SelectEntry(index);
    }
    const double p = static_cast<double>(i) / static_cast<double>(count) * 100.0;
    if (p > 0) host_.BuildGauge().SetProgress(static_cast<int>(p));
    if (!platform::FileExists(sources_[i])) {
      ++missing_;
      ahead_->Drop(i);
      continue;
    }
    Show(host_.BuildNumberLabel(),
         "Working on " + std::to_string(i + 1) + " out of " + std::to_string(count));
    const TStep step = Converting() ? Convert(i) : Copy(i);
    if (step == TStep::Stop) return TSaveAllEnd::Aborted;
    if (step == TStep::Skipped) continue;
    if (list_->Due()) list_->Release();
    for (int pass = 0; pass < kMessagePasses; ++pass) platform::services().ProcessMessages();
    list_->Hold();
    if (host_.SaveAllCancelled()) return TSaveAllEnd::Cancelled;
  }
  return TSaveAllEnd::Finished;
}

std::optional<platform::Answer> TSaveAllJob::AskOverwrite(const std::string& name,
                                                          const std::string& text) {
  if (!host_.OverwriteWarnings() || overwriteAll_ || !platform::FileExists(name))
    return std::nullopt;
  list_->Release();
  const platform::Answer answer = platform::services().Ask(text);
  list_->Hold();
  if (answer == platform::Answer::All) overwriteAll_ = true;
  return answer;
}

TStep TSaveAllJob::Convert(size_t i) {
  const std::string& target = targets_[i];
  const auto answer = AskOverwrite(
      target, "The file " + target + " already exists.\n\n" + "Should I overwrite that file?");
  if (answer == platform::Answer::No) {
    ahead_->Drop(i);
    return TStep::Skipped;
  }
  if (answer == platform::Answer::Abort) return TStep::Stop;
  Show(host_.FileSizeLabel(), "Writing " + target);
  TPrepared prepared = ahead_->Take(i);
  if (prepared.failure) std::rethrow_exception(prepared.failure);
  if (!prepared.file) return CopyInstead(i);
  PutInPlace(i, target, std::move(prepared));
  return TStep::Written;
}

TStep TSaveAllJob::CopyInstead(size_t i) {
  const std::string& source = sources_[i];
  const std::string& target = targets_[i];
  const std::string copy = folder_ + platform::FileNamePart(source);
  if (!copyInsteadAll_) {
    list_->Release();
    const platform::Answer answer = platform::services().Ask(
        "I was unable to convert:\n\n      " + source + "\n" + "      to\n" + "      " + target +
        "\n\n" + "Do you wish to copy:\n\n" + "      " + source + "\n" + "      to\n" + "      " +
        copy + "\n\n" + "instead?");
    list_->Hold();
    if (answer == platform::Answer::All) copyInsteadAll_ = true;
    if (answer == platform::Answer::Abort) return TStep::Stop;
    if (answer == platform::Answer::No) return TStep::NoCopy;
  }
  const auto overwrite =
      AskOverwrite(copy, copy + " already exists.\n\n" + "Should I overwrite this file?");
  if (overwrite == platform::Answer::No) return TStep::Skipped;
  if (overwrite == platform::Answer::Abort) return TStep::Stop;
  TPrepared prepared;
  if (!SameFile(source, copy)) {
    prepared.file = std::make_unique<TStagedFile>(copy);
    prepared.file->CopyFrom(source);
  }
  PutInPlace(i, copy, std::move(prepared));
  return TStep::Written;
}

TStep TSaveAllJob::Copy(size_t i) {
  const std::string& target = targets_[i];
  Show(host_.FileSizeLabel(), "Writing " + target);
  const auto answer = AskOverwrite(target, " Overwrite " + target);
  if (answer == platform::Answer::No) {
    ahead_->Drop(i);
    return TStep::Skipped;
  }
  if (answer == platform::Answer::Abort) return TStep::Stop;
  if (SameFile(sources_[i], target)) {
    ahead_->Drop(i);
    PutInPlace(i, target, {});
    return TStep::Written;
  }
  TPrepared prepared = ahead_->Take(i);
  if (prepared.failure) std::rethrow_exception(prepared.failure);
  PutInPlace(i, target, std::move(prepared));
  return TStep::Written;
}

void TSaveAllJob::PutInPlace(size_t i, const std::string& target, TPrepared prepared) {
  // Copying a file onto itself would only break its links and owner: it already is the copy.
  if (prepared.file && !SameFile(sources_[i], target)) prepared.file->CommitAs(target);
  Replace(i, target);
}

void TSaveAllJob::Replace(size_t i, const std::string& name) {
  if (!replace_) return;
  // The list stays usable during the job: replace the entry only while it still is the image
  // that was copied.
  const int index = static_cast<int>(i);
  const engine::TFrameList& frames = host_.Frames();
  if (index < frames.Count() && frames.Entry(index) == sources_[i]) host_.ReplaceEntry(index, name);
}

void TSaveAllJob::Show(platform::StatusText& label, const std::string& text) {
  label.SetCaption(text);
  label.Repaint();
}

}  // namespace

TSaveAllEnd SaveAllConverted(desktop::TMainWindowServices& host, const std::string& folder,
                             const std::string& newExt, bool numbers, bool replace) {
  return TSaveAllJob(host, folder, true, newExt, numbers, replace).Run();
}

TSaveAllEnd CopyAllFiles(desktop::TMainWindowServices& host, const std::string& folder,
                         bool numbers, bool replace) {
  return TSaveAllJob(host, folder, false, "", numbers, replace).Run();
}

}  // namespace tools

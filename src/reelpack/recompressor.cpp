/*
 * Holds an open source AVI, an optional separate audio file and the save options, and writes the
 * new AVI from them. Slot 0 of streams_ and options_ is video, slot 1 audio; OpenSource fills
 * both, and OpenAudioSource replaces the audio slot. AskCompression may then change the options,
 * and SaveCompressed writes to a staging file that is renamed to the target, polling the cancel
 * flag through SaveProgress. ReleaseAll empties the object and can be called repeatedly.
 */
#include "reelpack/recompressor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/avi_error_text.h"
#include "platform/avifile/save.h"
#include "platform/avifile/save_options.h"

namespace reelpack {

using namespace platform;

namespace {

// Whether a RIFF file ends before one of its top-level chunks (a copy or download that stopped
// midway): its readers then find only the samples that are whole.
bool CutShort(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool cut = false;
  if (::fstat(fd, &st) == 0) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t at = 0;
    uint32_t head[2];
    while (at + 8 <= size && ::pread(fd, head, 8, static_cast<off_t>(at)) == 8) {
      // The 8 header bytes are not counted in a chunk's size: in a 1000-byte file, a first chunk
      // of size 1200 ends at 1208, so the file is cut. 64-bit sums keep a size near 4 GB from
      // wrapping.
      const uint64_t end = at + 8 + head[1];
      if (end > size) {
        cut = true;
        break;
      }
      // RIFF pads odd-sized chunks to an even length. The pad byte is added after the test, so a
      // file lacking just its final pad does not count as cut.
      at = end + (head[1] & 1);
    }
  }
  ::close(fd);
  return cut;
}

}  // namespace

TRecompressor::TRecompressor(std::atomic<bool>& cancel, Gauge* gauge)
    : cancel_(cancel), gauge_(gauge) {}

TRecompressor::~TRecompressor() {
  ReleaseAll();
}

bool TRecompressor::OpenSource(const std::string& name) {
  options_[0] = AVICOMPRESSOPTIONS{};
  options_[1] = AVICOMPRESSOPTIONS{};
  if (AVIFileOpen(sourceFile_.put(), name, OF_READ) != AVIERR_OK) {
    sourceFile_.reset();
    services().ShowMessage(" Unable to Open " + name);
    return false;
  }
  AVIFileInfo(sourceFile_.get(), &sourceInfo_);
  hasVideo_ =
      AVIFileGetStream(sourceFile_.get(), streams_[0].put(), streamtypeVIDEO, 0) == AVIERR_OK;
  hasAudio_ =
      AVIFileGetStream(sourceFile_.get(), streams_[1].put(), streamtypeAUDIO, 0) == AVIERR_OK;
  if (!hasVideo_) {
    services().ShowMessage(name + " does not have a video stream.");
    return false;
  }
  if (CutShort(name))
    services().ShowMessage(name + " is cut short: only the frames that are whole can be saved.");
  AVIStreamInfo(streams_[0].get(), &videoInfo_);
  options_[0].fccType = videoInfo_.fccType;
  options_[0].dwFlags = 0;
  options_[0].fccHandler = mmioStringToFOURCC(kDefaultCompressor);
  options_[0].dwQuality = kDefaultQuality;
  if (hasAudio_) PrepareAudioOptions();
  opened_ = true;
  return true;
}

void TRecompressor::PrepareAudioOptions() {
  AVIStreamInfo(streams_[1].get(), &audioInfo_);
  AVICOMPRESSOPTIONS& a = options_[1];
  a.fccType = audioInfo_.fccType;
  // Sets every bit except VALID, which includes the interleave flag that dwInterleaveEvery depends
  // on.
  a.dwFlags = ~AVICOMPRESSF_VALID;
  a.dwInterleaveEvery = kDefaultInterleave;
  if (!ReadWholeFormat(streams_[1].get(), AVIStreamStart(streams_[1].get()), &audioFormat_))
    audioFormat_.clear();
  // Points into audioFormat_ without owning it: the vector must not change while these options are
  // in use. ReleaseAudio therefore resets the options before clearing it.
  a.lpFormat = audioFormat_.empty() ? nullptr : audioFormat_.data();
  a.cbFormat = static_cast<uint32_t>(audioFormat_.size());
}

void TRecompressor::ReleaseAudio() {
  streams_[1].reset();
  audioFile_.reset();
  options_[1] = AVICOMPRESSOPTIONS{};
  audioFormat_.clear();
  audioInfo_ = AVISTREAMINFO{};
  audioFileInfo_ = AVIFILEINFO{};
  hasAudio_ = false;
}

bool TRecompressor::OpenAudioSource(const std::string& name) {
  // Drops the current audio first, even the source's own, so a failed open leaves the course with
  // no audio.
  ReleaseAudio();
  if (AVIFileOpen(audioFile_.put(), name, OF_READ) != AVIERR_OK) {
    audioFile_.reset();
    services().ShowMessage(" Unable to Open Wave File " + name);
    return false;
  }
  AVIFileInfo(audioFile_.get(), &audioFileInfo_);
  // Counts streams of all types: an AVI with one video and one audio stream has 2 and brings no
  // message.
  if (audioFileInfo_.dwStreams > 2) {
    services().Beep();
    services().ShowMessage(
        "This File contains more than 2 wave or audio streams.\nOnly The First Wave Stream will "
        "be loaded.");
  }
  hasAudio_ =
      AVIFileGetStream(audioFile_.get(), streams_[1].put(), streamtypeAUDIO, 0) == AVIERR_OK;
  if (hasAudio_) PrepareAudioOptions();
  // True means the file opened, not that it has audio; callers ask HasAudio() for that.
  return true;
}

bool TRecompressor::AskCompression(Window* owner) {
  if (!hasVideo_) return false;
  PAVISTREAM streams[2] = {streams_[0].get(), streams_[1].get()};
  AVICOMPRESSOPTIONS* options[2] = {&options_[0], &options_[1]};
  // The dialog works on options_ through these pointers, so its choices are what SaveCompressed
  // later uses. False means it was cancelled.
  return AVISaveOptions(owner, ICMF_CHOOSE_PREVIEW, StreamCount(), streams, options) != 0;
}

int32_t TRecompressor::SaveProgress(int32_t percent) {
  if (gauge_ && percent <= 100) gauge_->SetProgress(percent);
  // Runs before the flag is read, so a cancel click handled here stops the save in this same call.
  services().ProcessMessages();
  // exchange also clears the request, so it stops one save and does not linger for the next. A
  // nonzero return makes AVISaveV end with AVIERR_USERABORT.
  return cancel_.exchange(false) ? 1 : 0;
}

namespace {

// A fresh, empty file beside target that the save can write; "" when none can be made.
std::string MakeStagingFile(const std::string& target, int* error) {
  namespace fs = std::filesystem;
  const fs::path t(target);
  fs::path folder = t.parent_path();
  // A bare "out.avi" has no parent path. Staging beside the target keeps both on one file system,
  // which rename needs.
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + t.filename().string() + ".reelpack-XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    *error = errno;
    return {};
  }
  // mkstemp makes the file private; the new AVI gets the permissions any new file would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  // mkstemp has replaced the X's in place, so pattern is now the real name.
  return pattern;
}

}  // namespace

SaveOutcome TRecompressor::SaveCompressed(const std::string& target) {
  lastResult_ = AVIERR_OK;
  lastError_.clear();
  if (!hasVideo_) {
    lastResult_ = AVIERR_BADPARAM;
    lastError_ = "No video stream to save.";
    return SaveOutcome::Failed;
  }
  int error = 0;
  const std::string staging = MakeStagingFile(target, &error);
  if (staging.empty()) {
    lastResult_ = AVIERR_FILEOPEN;
    lastError_ = "Unable to create " + target + ": " + std::strerror(error);
    return SaveOutcome::CannotCreate;
  }
  // The target makes way only now that the new file can be written.
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
    // Kept before the next unlink, which may overwrite errno.
    error = errno;
    ::unlink(staging.c_str());
    lastResult_ = AVIERR_FILEOPEN;
    lastError_ = "Unable to replace " + target + ": " + std::strerror(error);
    return SaveOutcome::CannotCreate;
  }
  PAVISTREAM streams[2] = {streams_[0].get(), streams_[1].get()};
  AVICOMPRESSOPTIONS* options[2] = {&options_[0], &options_[1]};
  lastResult_ = AVISaveV(
      staging, nullptr, [this](int32_t percent) { return SaveProgress(percent); }, StreamCount(),
      streams, options);
  // A user abort is no failure here: the shorter file goes on to the rename and comes back as
  // Cancelled.
  if (lastResult_ != AVIERR_OK && lastResult_ != AVIERR_USERABORT) {
    lastError_ = engine::AVIErrorText(lastResult_);
    ::unlink(staging.c_str());
    return SaveOutcome::Failed;
  }
  if (::rename(staging.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(staging.c_str());
    lastError_ = "Unable to rename the new file to " + target + ": " + std::strerror(error);
    // Keeps a failed outcome from carrying AVIERR_OK; after an abort the abort code stays.
    if (lastResult_ == AVIERR_OK) lastResult_ = AVIERR_FILEWRITE;
    return SaveOutcome::Failed;
  }
  return lastResult_ == AVIERR_USERABORT ? SaveOutcome::Cancelled : SaveOutcome::Finished;
}

void TRecompressor::ReleaseAll() {
  ReleaseAudio();
  options_[0] = AVICOMPRESSOPTIONS{};
  streams_[0].reset();
  sourceFile_.reset();
  sourceInfo_ = AVIFILEINFO{};
  videoInfo_ = AVISTREAMINFO{};
  opened_ = false;
  hasVideo_ = false;
}

}  // namespace reelpack

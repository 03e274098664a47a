// The course shared by the three buttons and the command line: open a source AVI, choose its
// audio and compression, save a new AVI through the save service.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/avifile/avifile.h"
#include "platform/base/window.h"
#include "platform/services/services.h"

namespace reelpack {

// How a save ended.
enum class SaveOutcome {
  Finished,      // the new file is complete under the target name
  Cancelled,     // stopped by the cancel flag; the shorter file it wrote is under the name
  Failed,        // the save service failed; nothing is left under the target name
  CannotCreate,  // no file can be created in the target's folder; nothing was touched
};

class TRecompressor {
 public:
  // The prepared options: what the add-audio button saves with, unasked.
  static constexpr const char* kDefaultCompressor = "MSVC";
  static constexpr uint32_t kDefaultQuality = 10000;
  static constexpr uint32_t kDefaultInterleave = 5;

  // cancel: the program's cancel flag, set by the cancel button or a signal. gauge may be null.
  TRecompressor(std::atomic<bool>& cancel, platform::Gauge* gauge = nullptr);
  ~TRecompressor();
  TRecompressor(const TRecompressor&) = delete;
  TRecompressor& operator=(const TRecompressor&) = delete;

  // Opens the source and prepares both option records; false after telling the user why.
  bool OpenSource(const std::string& name);
  // Replaces the audio with the first audio stream of a WAV or AVI file; false (and no audio)
  // when it cannot be opened. A file without audio leaves the save without audio.
  bool OpenAudioSource(const std::string& name);
  // The compression options dialog for the streams that will be saved; true when confirmed.
  bool AskCompression(platform::Window* owner);
  // Saves to a temporary name in target's folder and renames it into place; an existing
  // target is deleted once the temporary file exists. lastError tells why it failed.
  SaveOutcome SaveCompressed(const std::string& target);
  // Progress callback of the save: nonzero to abort (the cancel flag, then cleared).
  int32_t SaveProgress(int32_t percent);
  // Releases every file, stream and option record and clears the flags.
  void ReleaseAll();

  bool Opened() const { return opened_; }
  bool HasVideo() const { return hasVideo_; }
  bool HasAudio() const { return hasAudio_; }
  platform::AVICOMPRESSOPTIONS& VideoOptions() { return options_[0]; }
  platform::AVICOMPRESSOPTIONS& AudioOptions() { return options_[1]; }
  const platform::AVIFILEINFO& AudioFileInfo() const { return audioFileInfo_; }
  // The save service's result of the last SaveCompressed, and a text for it.
  platform::HRESULT LastResult() const { return lastResult_; }
  const std::string& LastError() const { return lastError_; }

 private:
  void PrepareAudioOptions();
  void ReleaseAudio();
  int32_t StreamCount() const { return (hasVideo_ ? 1 : 0) + (hasAudio_ ? 1 : 0); }

  std::atomic<bool>& cancel_;
  platform::Gauge* gauge_;
  bool opened_ = false;
  bool hasVideo_ = false;
  bool hasAudio_ = false;
  platform::AviFileRef sourceFile_;
  platform::AviFileRef audioFile_;
  platform::AVIFILEINFO sourceInfo_{};
  platform::AVIFILEINFO audioFileInfo_{};
  platform::AviStreamRef streams_[2];  // [0] video, [1] audio: what the save receives
  platform::AVISTREAMINFO videoInfo_{};
  platform::AVISTREAMINFO audioInfo_{};
  platform::AVICOMPRESSOPTIONS options_[2]{};
  std::vector<uint8_t> audioFormat_;  // owned by options_[1]
  platform::HRESULT lastResult_ = platform::AVIERR_OK;
  std::string lastError_;
};

}  // namespace reelpack

#include "engine/avi_reader.h"

#include "platform/services/services.h"

namespace engine {

bool TAVIReader::Open(const std::string& name) {
  Opened = false;
  if (platform::AVIFileOpen(&file_, name, platform::OF_READ) != platform::AVIERR_OK) {
    Close();
    platform::services().ShowMessage("Reader: Unable to Open " + name);
    return false;
  }
  platform::AVIFileInfo(file_, &FileInfo);
  HasVideo = platform::AVIFileGetStream(file_, &VideoStream, platform::streamtypeVIDEO, 0) ==
             platform::AVIERR_OK;
  HasAudio = platform::AVIFileGetStream(file_, &AudioStream, platform::streamtypeAUDIO, 0) ==
             platform::AVIERR_OK;
  if (!HasVideo) VideoStream = nullptr;
  if (!HasAudio) AudioStream = nullptr;
  if (!HasVideo && !HasAudio) {
    platform::services().ShowMessage(
        name + " Is an AVI File\nHOWEVER, it does not have any video, wave, or MIDI streams.");
    Close();
    return false;
  }
  if (HasVideo) {
    platform::AVIStreamInfo(VideoStream, &VideoInfo);
    getter_ = platform::AVIStreamGetFrameOpen(VideoStream, nullptr);
    FrameCount = static_cast<int32_t>(VideoInfo.dwLength);
  }
  if (HasAudio) platform::AVIStreamInfo(AudioStream, &AudioInfo);
  Opened = true;
  return true;
}

bool TAVIReader::GetFrame(int32_t frame, image::TPackedDIB& picture) {
  picture.Detach();
  if (!getter_) return false;
  // The frame stays the getter's; the picture only borrows it.
  auto* packed = static_cast<platform::BITMAPINFOHEADER*>(
      const_cast<void*>(platform::AVIStreamGetFrame(getter_, frame)));
  if (!packed) return false;
  return picture.Attach(packed);
}

void TAVIReader::Close() {
  if (getter_) platform::AVIStreamGetFrameClose(getter_);
  getter_ = nullptr;
  if (VideoStream) platform::AVIStreamRelease(VideoStream);
  if (AudioStream) platform::AVIStreamRelease(AudioStream);
  if (file_) platform::AVIFileRelease(file_);
  VideoStream = AudioStream = nullptr;
  file_ = nullptr;
  HasVideo = HasAudio = Opened = false;
  FrameCount = 0;
}

}  // namespace engine

/*
 * Opens an AVI file through the platform's file services, takes its first video and first audio
 * stream, and hands out decompressed pictures by frame number. One of the two streams is enough
 * for Open to succeed, so a file with only sound is accepted.
 */
#include "engine/avi_reader.h"

#include "platform/services/services.h"

namespace engine {

bool TAVIReader::Open(const std::string& name) {
  Opened = false;
  if (platform::AVIFileOpen(file_.put(), name, platform::OF_READ) != platform::AVIERR_OK) {
    Close();
    platform::services().ShowMessage("Reader: Unable to Open " + name);
    return false;
  }
  platform::AVIFileInfo(file_.get(), &FileInfo);
  HasVideo = platform::AVIFileGetStream(file_.get(), VideoStream.put(), platform::streamtypeVIDEO,
                                        0) == platform::AVIERR_OK;
  HasAudio = platform::AVIFileGetStream(file_.get(), AudioStream.put(), platform::streamtypeAUDIO,
                                        0) == platform::AVIERR_OK;
  if (!HasVideo && !HasAudio) {
    platform::services().ShowMessage(
        name + " Is an AVI File\nHOWEVER, it does not have any video, wave, or MIDI streams.");
    Close();
    return false;
  }
  if (HasVideo) {
    platform::AVIStreamInfo(VideoStream.get(), &VideoInfo);
    getter_ = platform::AVIStreamGetFrameOpen(VideoStream.get(), nullptr);
    FrameCount = static_cast<int32_t>(VideoInfo.dwLength);
  }
  if (HasAudio) platform::AVIStreamInfo(AudioStream.get(), &AudioInfo);
  Opened = true;
  return true;
}

bool TAVIReader::GetFrame(int32_t frame, image::TPackedDIB& picture) {
  // Detaching comes first so that the picture holds no earlier frame when there is no getter and
  // this returns false.
  picture.Detach();
  if (!getter_) return false;
  // The frame stays the getter's; the picture only borrows it.
  return picture.Attach(platform::AVIStreamGetFrame(getter_.get(), frame));
}

void TAVIReader::Close() {
  // The getter goes before the stream it reads, and both streams go before their file.
  getter_.reset();
  VideoStream.reset();
  AudioStream.reset();
  file_.reset();
  HasVideo = HasAudio = Opened = false;
  FrameCount = 0;
}

}  // namespace engine

// Reading an AVI (or WAV) file: its first video and audio streams and decompressed frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/packed_dib.h"
#include "platform/avifile/avifile.h"
#include "platform/avifile/frame_getter.h"

namespace engine {

class TAVIReader {
 public:
  TAVIReader() = default;
  ~TAVIReader() { Close(); }
  TAVIReader(const TAVIReader&) = delete;
  TAVIReader& operator=(const TAVIReader&) = delete;

  // Shows "Reader: Unable to Open <name>" or the no-streams message on failure.
  bool Open(const std::string& name);
  // The frame stays owned by the frame getter and is valid until the next request.
  bool GetFrame(int32_t frame, image::TPackedDIB& picture);
  void Close();

  platform::AVIFILEINFO FileInfo{};
  platform::AVISTREAMINFO VideoInfo{};
  platform::AVISTREAMINFO AudioInfo{};
  platform::AviStreamRef VideoStream;
  platform::AviStreamRef AudioStream;
  bool HasVideo = false;
  bool HasAudio = false;
  bool Opened = false;
  int32_t FrameCount = 0;

 private:
  platform::AviFileRef file_;
  std::unique_ptr<platform::GetFrame> getter_;
};

}  // namespace engine

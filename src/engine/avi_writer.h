// Writing the output AVI: a table of stream slots, one call per file-service operation, and the
// build's writer with its policy (compression choice, palette changes, messages).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/build_settings.h"
#include "image/packed_dib.h"
#include "platform/avifile/avifile.h"

namespace engine {

class TAVIStreams {
 public:
  static constexpr int kSlots = 16;
  TAVIStreams() = default;
  TAVIStreams(const TAVIStreams&) = delete;
  TAVIStreams& operator=(const TAVIStreams&) = delete;

  platform::AviStreamRef& Plain(int slot) { return slots_.at(static_cast<size_t>(slot)).plain; }
  platform::AviStreamRef& Compressed(int slot) {
    return slots_.at(static_cast<size_t>(slot)).compressed;
  }
  // The slot's options record, allocated on first use.
  platform::AVICOMPRESSOPTIONS& Options(int slot);
  bool HasOptions(int slot) const {
    return slots_.at(static_cast<size_t>(slot)).options != nullptr;
  }
  // Releases the slot's compressed stream, if any.
  void ReleaseCompressed(int slot);
  // Releases every stream, each compressed one before the plain one it writes to.
  void ReleaseAll();

 private:
  struct Slot {
    // Declared so that the compressed stream goes before the plain one it writes to.
    platform::AviStreamRef plain;
    platform::AviStreamRef compressed;
    std::unique_ptr<platform::AVICOMPRESSOPTIONS> options;
  };
  std::array<Slot, kSlots> slots_{};
};

class TAVIWriter {
 public:
  TAVIWriter() = default;
  TAVIWriter(const TAVIWriter&) = delete;
  TAVIWriter& operator=(const TAVIWriter&) = delete;

  bool OpenFile(const std::string& name);
  // Releases the streams and the file, then removes the file when it is still the one OpenFile
  // created (no other file put in its place since).
  void DiscardFile();
  bool CreateVideoStream(int slot, int32_t width, int32_t rate, int32_t height);
  bool CreateStream(int slot, platform::AVISTREAMINFO info);
  bool SetFormat(int slot, const image::TPackedDIB& picture);
  bool SetCompressedFormat(int slot, const image::TPackedDIB& picture);
  bool SetStreamFormat(int slot, int32_t position, const void* format, int32_t size);
  bool WriteSample(int slot, const image::TPackedDIB& picture);
  bool WriteCompressedSample(int slot, const image::TPackedDIB& picture);
  void DefaultOptions(int slot);
  void SetCompressorOptions(int slot, const std::string& code, int32_t quality);
  // False when there is no stream to ask about; cancelled tells whether the user cancelled.
  bool AskOptions(platform::Window* owner, bool& cancelled);
  bool MakeCompressed(int slot);
  // Extends the slot's plain stream with empty frames so that it holds `length` frames.
  bool ExtendTo(int slot, int32_t length);

  platform::AVISTREAMINFO StreamInfo{};
  platform::HRESULT LastResult = 0;
  // What the codec said when the last call failed because it refused ("" when it said nothing).
  std::string LastReason;
  int32_t LastBytes = 0;
  int64_t BytesWritten = 0;
  int32_t Position = 0;
  uint32_t WriteFlags = platform::AVIIF_KEYFRAME;
  TAVIStreams& Streams() { return streams_; }

 private:
  bool SetFormatOn(platform::PAVISTREAM stream, const image::TPackedDIB& picture);
  bool WriteOn(platform::PAVISTREAM stream, const image::TPackedDIB& picture);
  bool Result(platform::HRESULT r, std::string reason = {}) {
    LastResult = r;
    LastReason = r == platform::AVIERR_OK ? std::string() : std::move(reason);
    return r == platform::AVIERR_OK;
  }

  // The file OpenFile created: its name and identity on disk.
  struct Created {
    std::string name;
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  std::optional<Created> created_;
  // Declared before the streams so that they are released first and the file last, which
  // finishes it on disk.
  platform::AviFileRef file_;
  TAVIStreams streams_;
};

class TWriteVideo {
 public:
  explicit TWriteVideo(const TBuildProgress& progress);
  // Finishes the file. The video is first padded with empty frames up to Position, so the last
  // image stays on screen for its whole flip count. A file that got no frame holds no usable
  // video and is removed.
  ~TWriteVideo();
  TWriteVideo(const TWriteVideo&) = delete;
  TWriteVideo& operator=(const TWriteVideo&) = delete;

  bool Open(const std::string& aviName, const image::TPackedDIB& first, bool& cancelled);
  bool WriteFrame(const image::TPackedDIB& picture, bool paletteChanged);
  void SetPosition(int32_t n) { writer_.Position = n; }
  void AddFlips(int32_t n) { writer_.Position += n; }
  int32_t Position() const { return writer_.Position; }
  bool WroteFrame() const { return wroteFrame_; }
  bool WriteAudio(const std::string& fileName);

  TAVIWriter& Writer() { return writer_; }
  TBuildSettings Settings;
  TBuildProgress Progress;

 private:
  bool Compressing() const { return Settings.AskForCompression || Settings.UseCompressorCode; }
  // The message, then what the codec said about it to the diagnostics.
  void Fail(const std::string& message);
  TAVIWriter writer_;
  bool wroteFrame_ = false;
};

}  // namespace engine

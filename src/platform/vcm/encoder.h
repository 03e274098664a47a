// One libavcodec video encoder fed with DIB pictures, one packet out per picture in.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/avi_types.h"
#include "platform/vcm/av_ptr.h"

namespace platform {

struct CompressorEntry;
struct DibLayout;
class LibavLogCapture;

struct EncoderSettings {
  uint32_t rate = 25;  // frames per second as rate / scale
  uint32_t scale = 1;
  int32_t quality = -1;         // 0..10000; -1 leaves the codec's default
  uint32_t keyFrameEvery = 0;   // 0: the codec's default interval
  uint32_t bytesPerSecond = 0;  // 0: no data rate; otherwise it replaces the quality
  int threads = 0;              // for one picture's slices and conversion; 0: as suits its size
};

struct EncodedFrame {
  std::vector<uint8_t> data;
  bool keyFrame = false;
};

class VideoEncoder {
 public:
  // Opens the encoder for pictures of this format (BITMAPINFOHEADER and colour table,
  // BI_RGB at 8, 16, 24 or 32 bits). AVIERR_UNSUPPORTED when the codec refuses it; reason (when
  // given) then tells why in libav's words: what libav logged meanwhile, one line each, and the
  // error code's text.
  static HRESULT Open(const AVCodec* codec, FOURCC fourcc, std::span<const uint8_t> format,
                      const EncoderSettings& settings, std::unique_ptr<VideoEncoder>* out,
                      std::string* reason = nullptr);
  ~VideoEncoder();

  // BITMAPINFOHEADER with the FOURCC, followed by the codec's extradata.
  const std::vector<uint8_t>& OutputFormat() const { return outputFormat_; }
  // A new colour table for 8-bit input (same size and depth otherwise).
  HRESULT ChangeInputFormat(std::span<const uint8_t> format);
  // Pictures from one key frame up to the next one: 0 when the codec decides alone.
  int KeyFrameInterval() const;
  // Compresses one bottom-up picture of the input format.
  HRESULT Encode(std::span<const uint8_t> pixels, bool forceKeyFrame, EncodedFrame* out);

 private:
  VideoEncoder() = default;
  HRESULT Init(const AVCodec* codec, FOURCC fourcc, std::span<const uint8_t> format,
               const EncoderSettings& settings, LibavLogCapture& log, std::string& failure);
  void LoadPalette(const DibLayout& layout);

  av::CodecContextPtr ctx_;
  av::SwsPtr sws_;
  av::FramePtr input_;
  av::FramePtr frame_;
  av::PacketPtr packet_;
  int width_ = 0, height_ = 0, bits_ = 0;
  int srcFormat_ = 0;
  size_t srcStride_ = 0;
  bool topDown_ = false;
  uint32_t palette_[256] = {};
  int64_t pts_ = 0;
  std::vector<uint8_t> outputFormat_;
};

}  // namespace platform

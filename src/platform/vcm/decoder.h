// One libavcodec video decoder for an AVI stream's format, handing out packed DIBs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/avi_types.h"
#include "platform/vcm/av_ptr.h"

namespace platform {

struct DibLayout;

class VideoDecoder {
 public:
  // A decoder for this format block (BITMAPINFOHEADER, colour table or codec data): RLE4/RLE8
  // or any FOURCC libavcodec decodes. nullptr when there is none or the format is unusable.
  static std::unique_ptr<VideoDecoder> Open(std::span<const uint8_t> format);
  ~VideoDecoder();

  // A new colour table; it travels with the next sample.
  void SetPalette(std::span<const RGBQUAD> palette);
  // Feeds the sample of a stream position. False when the decoder rejects it.
  bool Send(int32_t position, std::span<const uint8_t> sample);
  // No more samples follow (before asking for the last pictures).
  void SendEnd();
  // The next picture: a packed DIB (24-bit, or 8-bit with the decoder's palette), bottom-up,
  // and the stream position it shows. False when no picture is ready.
  bool Receive(std::vector<uint8_t>* dib, int32_t* position);
  // Forgets everything fed so far, to start again at a key frame.
  void Reset();
  // Pictures may come out later than their sample, in another order than the samples.
  bool Delays() const { return delays_; }

 private:
  VideoDecoder() = default;
  bool OpenContext(const AVCodec* codec, const DibLayout& layout);
  bool ToDib(const AVFrame* f, std::vector<uint8_t>* dib);

  av::CodecContextPtr ctx_;
  av::PacketPtr packet_;
  av::FramePtr frame_;
  av::SwsPtr sws_;
  av::FramePtr rgb_;  // the converted picture, top row first
  int swsW_ = 0, swsH_ = 0, swsFormat_ = -1;
  std::vector<uint8_t> format_;  // the stream's format block, to open the codec afresh
  bool damaged_ = false;         // the codec refused a sample or failed to decode one
  bool delays_ = false;          // may hold pictures back or reorder them
  std::deque<int32_t> positions_;
  std::vector<uint32_t> palette_;
  bool paletteDue_ = false;
};

}  // namespace platform

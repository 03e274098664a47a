// Frame decompression: the pictures of a video stream as packed DIBs.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/avifile/avifile.h"

namespace platform {

class VideoDecoder;

// One open frame getter. Uncompressed BI_RGB streams come out in their own format; RLE and
// every codec libavcodec decodes come out as 24-bit pictures, or 8-bit with the decoder's
// palette. Every picture is bottom-up.
class GetFrame {
 public:
  ~GetFrame();
  GetFrame(const GetFrame&) = delete;
  GetFrame& operator=(const GetFrame&) = delete;

  // Frame pos: header, colour table and pixels in one block, empty when the frame cannot be
  // decoded. The block is the caller's to read and write until the next call (which may hand
  // out the same memory again, with what the caller wrote, for the same picture).
  std::span<uint8_t> Frame(int32_t pos);

 private:
  friend std::unique_ptr<GetFrame> AVIStreamGetFrameOpen(PAVISTREAM, const BITMAPINFOHEADER*);
  GetFrame() = default;
  bool Init(PAVISTREAM stream);
  bool ReadSample(int32_t pos, std::vector<uint8_t>* data);
  std::span<uint8_t> RawFrame(int32_t sample, int32_t pos);
  std::span<uint8_t> DecodedFrame(int32_t sample);

  AviStreamRef stream_;
  int32_t start_ = 0, end_ = 0;
  int32_t width_ = 0, height_ = 0;
  bool raw_ = false;
  std::unique_ptr<VideoDecoder> decoder_;
  std::vector<RGBQUAD> sentPalette_;
  int32_t nextSend_ = -1;  // next sample for the decoder; -1: start again
  bool ended_ = false;     // the decoder was told that no more samples follow
  int32_t shownSample_ = -1;
  std::vector<uint8_t> picture_;
  std::vector<uint8_t> spare_;  // decoded into, then swapped with picture_
  std::vector<uint8_t> scratch_;
};

// `wanted` must be nullptr: the decompressor picks the format. nullptr when the stream's
// format cannot be decoded. The getter keeps a reference to the stream; destroying it is
// closing it.
std::unique_ptr<GetFrame> AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted);
// getter->Frame(pos); empty for no getter.
std::span<uint8_t> AVIStreamGetFrame(GetFrame* getter, int32_t pos);

}  // namespace platform

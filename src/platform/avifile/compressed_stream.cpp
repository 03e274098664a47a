/*
 * Puts an encoder in front of a plain video stream, so that pictures written to it are stored as
 * compressed samples. AVIMakeCompressedStream checks the options, tries the codec on the stream's
 * frame size and builds the wrapper. The first SetFormat then opens the working encoder and passes
 * the codec's format down; Write needs that to have succeeded. Reads, lengths and sample searches
 * go straight to the plain stream, so they see compressed data.
 */
#include "platform/avifile/compressed_stream.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/vcm/compressors.h"
#include "platform/vcm/dib_format.h"
#include "platform/vcm/encoder.h"

namespace platform {

namespace {

class CompressedStream final : public AviStream {
 public:
  CompressedStream(PAVISTREAM plain, const CompressorEntry& entry, const EncoderSettings& s)
      : plain_(AviStreamRef::Share(plain)), entry_(entry), settings_(s) {}

  HRESULT Info(AVISTREAMINFO& info) override {
    const HRESULT hr = plain_->Info(info);
    // The caller's copy names the compressor; the plain stream's own header is not changed here.
    if (hr == AVIERR_OK) info.fccHandler = entry_.fourcc;
    return hr;
  }

  HRESULT SetFormat(int32_t pos, const void* format, int32_t size) override {
    if (!format || size <= 0) return AVIERR_BADPARAM;
    std::span<const uint8_t> bytes(static_cast<const uint8_t*>(format), static_cast<size_t>(size));
    // Later formats only bring a new colour table for the pictures still to come.
    if (encoder_) return encoder_->ChangeInputFormat(bytes);
    // The encoder is opened by the format at position 0, so a first format for a later position is
    // refused.
    if (pos != 0) return AVIERR_BADPARAM;
    const HRESULT hr =
        VideoEncoder::Open(entry_.codec, entry_.fourcc, bytes, settings_, &encoder_, &lastError_);
    if (hr != AVIERR_OK) return hr;
    const auto& out = encoder_->OutputFormat();
    const HRESULT set = plain_->SetFormat(0, out.data(), static_cast<int32_t>(out.size()));
    // Samples must not follow a format the plain stream refused. Dropping the encoder makes Write
    // answer AVIERR_BADFORMAT and lets another SetFormat at 0 try again.
    if (set != AVIERR_OK) encoder_.reset();
    return set;
  }

  HRESULT ReadFormat(int32_t pos, void* format, int32_t* size) override {
    return plain_->ReadFormat(pos, format, size);
  }

  HRESULT Write(int32_t pos, int32_t samples, const void* buf, int32_t size, uint32_t flags,
                int32_t* samplesWritten, int32_t* bytesWritten) override {
    if (!encoder_) return AVIERR_BADFORMAT;
    if (samples != 1 || !buf || size <= 0) return AVIERR_BADPARAM;
    EncodedFrame packet;
    // The caller's key frame flag is passed to the encoder as a request; the flag stored with the
    // sample comes from the packet, so it tells what was really produced.
    const HRESULT hr =
        encoder_->Encode({static_cast<const uint8_t*>(buf), static_cast<size_t>(size)},
                         (flags & AVIIF_KEYFRAME) != 0, &packet);
    if (hr != AVIERR_OK) return hr;
    return plain_->Write(pos, 1, packet.data.data(), static_cast<int32_t>(packet.data.size()),
                         packet.keyFrame ? AVIIF_KEYFRAME : 0, samplesWritten, bytesWritten);
  }

  HRESULT Read(int32_t pos, int32_t samples, void* buf, int32_t size, int32_t* bytes,
               int32_t* samplesRead) override {
    return plain_->Read(pos, samples, buf, size, bytes, samplesRead);
  }
  int32_t Start() override { return plain_->Start(); }
  int32_t Length() override { return plain_->Length(); }
  HRESULT SampleInfo(int32_t pos, AviSampleInfo& info) override {
    return plain_->SampleInfo(pos, info);
  }
  int32_t FindSample(int32_t pos, uint32_t flags) override {
    return plain_->FindSample(pos, flags);
  }
  std::string LastError() const override { return lastError_; }
  const CompressorEntry& Entry() const { return entry_; }
  const EncoderSettings& Settings() const { return settings_; }

 private:
  AviStreamRef plain_;
  // A reference, so the entry must outlive the stream.
  const CompressorEntry& entry_;
  EncoderSettings settings_;
  // Null until SetFormat succeeds, which is how SetFormat tells a first format from a later one.
  std::unique_ptr<VideoEncoder> encoder_;
  std::string lastError_;  // of the last encoder that would not open
};

}  // namespace

HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM plain,
                                const AVICOMPRESSOPTIONS* options, void* handler,
                                std::string* reason) {
  (void)handler;
  if (reason) reason->clear();
  if (!out) return AVIERR_BADPARAM;
  *out = nullptr;
  if (!plain || !options) return AVIERR_BADPARAM;
  AVISTREAMINFO info;
  if (plain->Info(info) != AVIERR_OK) return AVIERR_BADHANDLE;
  if (info.fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  // "Full frames" asks for no compression: the plain stream serves as it is.
  if (UpperFourCC(options->fccHandler) == kUncompressedHandler) {
    *out = AviStreamRef::Share(plain).detach();
    return AVIERR_OK;
  }
  const CompressorEntry* entry = FindCompressor(options->fccHandler);
  if (!entry) return AVIERR_NOCOMPRESSOR;

  EncoderSettings s;
  s.rate = info.dwRate;
  s.scale = info.dwScale;
  // Values up to 10000 pass unchanged, so 7500 stays 7500; a larger one, such as 0xFFFFFFFF,
  // becomes -1.
  s.quality = options->dwQuality > 10000 ? -1 : static_cast<int32_t>(options->dwQuality);
  // Without its flag the option is ignored and the default of EncoderSettings stays.
  if (options->dwFlags & AVICOMPRESSF_KEYFRAMES) s.keyFrameEvery = options->dwKeyFrameEvery;
  if (options->dwFlags & AVICOMPRESSF_DATARATE) s.bytesPerSecond = options->dwBytesPerSecond;

  // Refuse at once a frame size the compressor cannot take, so callers can fall back.
  const int32_t w = info.rcFrame.right - info.rcFrame.left;
  const int32_t h = info.rcFrame.bottom - info.rcFrame.top;
  // Sizes outside these bounds are not tried here; SetFormat still has to open an encoder for the
  // real format.
  if (w > 0 && h > 0 && w <= kMaxPictureDimension && h <= kMaxPictureDimension) {
    BITMAPINFOHEADER probe{};
    probe.biSize = sizeof(probe);
    probe.biWidth = w;
    probe.biHeight = h;
    probe.biPlanes = 1;
    // The input format is not known yet, so a 24-bit one stands in for it. This encoder is
    // destroyed at the end of the block, and SetFormat opens another.
    probe.biBitCount = 24;
    std::unique_ptr<VideoEncoder> enc;
    if (VideoEncoder::Open(entry->codec, entry->fourcc,
                           {reinterpret_cast<const uint8_t*>(&probe), sizeof(probe)}, s, &enc,
                           reason) != AVIERR_OK)
      return AVIERR_UNSUPPORTED;
  }
  *out = new CompressedStream(plain, *entry, s);
  return AVIERR_OK;
}

bool CompressedStreamSettings(PAVISTREAM compressed, const CompressorEntry** entry,
                              EncoderSettings* settings) {
  // The cast gives null for a null pointer as well as for another kind of stream; both outputs are
  // then left untouched.
  const auto* s = dynamic_cast<const CompressedStream*>(compressed);
  if (!s) return false;
  *entry = &s->Entry();
  *settings = s->Settings();
  return true;
}

}  // namespace platform

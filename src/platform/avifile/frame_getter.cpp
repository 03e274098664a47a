#include "platform/avifile/frame_getter.h"

#include <algorithm>
#include <cstring>

#include "platform/vcm/decoder.h"
#include "platform/vcm/dib_format.h"

namespace platform {

namespace {

// Samples a delaying decoder may need past the wanted one before it shows it.
constexpr int32_t kMaxLookAhead = 16;

bool RawLayout(const DibLayout& d) {
  const uint16_t b = d.header.biBitCount;
  return d.header.biCompression == BI_RGB &&
         (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32);
}

}  // namespace

GetFrame::~GetFrame() = default;

bool GetFrame::ReadSample(int32_t pos, std::vector<uint8_t>* data) {
  int32_t bytes = 0, samples = 0;
  if (stream_->Read(pos, 1, nullptr, 0, &bytes, &samples) != AVIERR_OK || bytes < 0 ||
      static_cast<uint64_t>(bytes) > kMaxPixelBlockBytes)
    return false;
  data->resize(static_cast<size_t>(bytes));  // the read fills it
  if (bytes == 0) return true;
  int32_t got = 0;
  if (stream_->Read(pos, 1, data->data(), bytes, &got, &samples) != AVIERR_OK) return false;
  data->resize(static_cast<size_t>(std::max(got, 0)));
  return true;
}

bool GetFrame::Init(PAVISTREAM stream) {
  stream_ = AviStreamRef::Share(stream);
  AVISTREAMINFO info;
  if (stream_->Info(info) != AVIERR_OK || info.fccType != streamtypeVIDEO) return false;
  start_ = stream_->Start();
  end_ = start_ + stream_->Length();
  std::vector<uint8_t> format;
  if (!ReadWholeFormat(stream_.get(), start_, &format)) return false;
  DibLayout layout;
  if (!ParseDibFormat(format, &layout)) return false;
  raw_ = RawLayout(layout);
  if (raw_) return true;
  width_ = layout.width;
  height_ = layout.height;
  decoder_ = VideoDecoder::Open(format);
  sentPalette_ = layout.palette;
  return decoder_ != nullptr;
}

std::span<uint8_t> GetFrame::Frame(int32_t pos) {
  if (pos < start_ || pos >= end_) return {};
  // An empty frame shows the picture of the last sample before it.
  const int32_t sample = stream_->FindSample(pos, FIND_PREV | FIND_ANY);
  if (sample < start_) return {};
  return raw_ ? RawFrame(sample, pos) : DecodedFrame(sample);
}

std::span<uint8_t> GetFrame::RawFrame(int32_t sample, int32_t pos) {
  std::vector<uint8_t> format;
  DibLayout d;
  // The colours in effect at the wanted position, so palette changes apply from theirs on.
  if (!ReadWholeFormat(stream_.get(), pos, &format) || !ParseDibFormat(format, &d) || !RawLayout(d))
    return {};
  std::vector<RGBQUAD> palette = d.palette;
  if (d.header.biBitCount <= 8) palette.resize(DeclaredColours(d.header), RGBQUAD{0, 0, 0, 0});
  MakePackedDibIn(picture_, d.width, d.height, d.header.biBitCount, palette);  // memory reused
  uint8_t* px = picture_.data() + PackedDibPixelOffset(picture_);
  int32_t bytes = 0, samples = 0;
  if (stream_->Read(sample, 1, nullptr, 0, &bytes, &samples) != AVIERR_OK || bytes < 0 ||
      static_cast<uint64_t>(bytes) < d.imageBytes)
    return {};
  if (!d.topDown && static_cast<uint64_t>(bytes) == d.imageBytes) {
    // A bottom-up picture of the exact size goes straight to its place.
    int32_t got = 0;
    if (stream_->Read(sample, 1, px, bytes, &got, &samples) != AVIERR_OK || got != bytes) return {};
    shownSample_ = sample;
    return picture_;
  }
  if (!ReadSample(sample, &scratch_) || scratch_.size() < d.imageBytes) return {};
  if (d.topDown) {
    for (int32_t y = 0; y < d.height; ++y)
      std::memcpy(px + static_cast<size_t>(d.height - 1 - y) * d.stride,
                  scratch_.data() + static_cast<size_t>(y) * d.stride, d.stride);
  } else {
    std::memcpy(px, scratch_.data(), d.imageBytes);
  }
  shownSample_ = sample;
  return picture_;
}

std::span<uint8_t> GetFrame::DecodedFrame(int32_t sample) {
  if (sample == shownSample_ && !picture_.empty()) return picture_;
  int32_t key = stream_->FindSample(sample, FIND_PREV | FIND_KEY);
  if (key < start_) key = start_;
  // Pictures of a reordering codec are numbered by the order they come out in, which is only
  // known when decoding from the start: such streams restart there and otherwise go on.
  // Others go on from where the decoder is unless a key frame lies closer to the sample.
  const bool reorders = decoder_->Delays();
  if (reorders) key = start_;
  const bool ahead = nextSend_ >= 0 && !ended_ && shownSample_ < sample;
  const bool goOn = ahead && (reorders || key <= nextSend_);
  if (!goOn) {
    decoder_->Reset();
    nextSend_ = key;
    ended_ = false;
    shownSample_ = -1;
  }
  std::vector<uint8_t>& dib = spare_;  // the picture before last, its memory reused
  std::vector<uint8_t> format;
  while (true) {
    int32_t shows = -1;
    while (decoder_->Receive(&dib, &shows)) {
      if (shows > sample) break;
      // A damaged sample may claim another picture size; such a picture is no frame of ours.
      BITMAPINFOHEADER bi;
      std::memcpy(&bi, dib.data(), sizeof(bi));
      if (bi.biWidth != width_ || bi.biHeight != height_) {
        if (shows == sample) break;
        continue;
      }
      shownSample_ = shows;
      picture_.swap(dib);
      if (shows == sample) return picture_;
    }
    if (shows > sample) break;  // the wanted sample gave no picture
    if (nextSend_ >= 0 && nextSend_ < end_ && nextSend_ <= sample + kMaxLookAhead) {
      const int32_t pos = nextSend_++;
      AviSampleInfo si;
      if (stream_->SampleInfo(pos, si) == AVIERR_OK && si.empty) continue;
      if (!ReadSample(pos, &scratch_) || scratch_.empty()) continue;
      DibLayout d;
      if (ReadWholeFormat(stream_.get(), pos, &format) && ParseDibFormat(format, &d) &&
          !d.palette.empty() &&
          (d.palette.size() != sentPalette_.size() ||
           std::memcmp(d.palette.data(), sentPalette_.data(), d.palette.size() * sizeof(RGBQUAD)) !=
               0)) {
        sentPalette_ = d.palette;
        decoder_->SetPalette(sentPalette_);
      }
      decoder_->Send(pos, scratch_);
    } else if (!ended_) {
      decoder_->SendEnd();
      ended_ = true;
    } else {
      break;
    }
  }
  // Nothing for this sample: start afresh next time.
  nextSend_ = -1;
  shownSample_ = -1;
  picture_.clear();
  return {};
}

std::unique_ptr<GetFrame> AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted) {
  if (!stream || wanted) return nullptr;
  std::unique_ptr<GetFrame> g(new GetFrame);
  if (!g->Init(stream)) return nullptr;
  return g;
}

std::span<uint8_t> AVIStreamGetFrame(GetFrame* getter, int32_t pos) {
  return getter ? getter->Frame(pos) : std::span<uint8_t>();
}

}  // namespace platform

/*
 * Turns the compressed samples of one AVI stream into packed bottom-up DIBs through libavcodec.
 * Open picks a codec from the format block, keeps a copy of that block and opens a context; after
 * that the caller alternates Send and Receive, and uses SendEnd to draw out the last pictures.
 * Stream positions wait in a queue beside the codec, one for each accepted sample, and are handed
 * out again in the order they were fed. Reset returns the decoder to a state from which a key
 * frame can be sent, and reopens the codec from the kept format block if it has reported damage.
 */
#include "platform/vcm/decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include "platform/vcm/av_log.h"
#include "platform/vcm/compressors.h"
#include "platform/vcm/dib_format.h"

namespace platform {

namespace {

// The code is looked up first as the header stores it and then upper-cased, so a file carrying
// "xvid" also matches an entry "XVID". The tag list handed to libavformat ends with a null
// pointer.
AVCodecID CodecFor(const BITMAPINFOHEADER& h) {
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) return AV_CODEC_ID_MSRLE;
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  AVCodecID id = av_codec_get_id(tags, h.biCompression);
  if (id == AV_CODEC_ID_NONE) id = av_codec_get_id(tags, UpperFourCC(h.biCompression));
  return id;
}

}  // namespace

VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(std::span<const uint8_t> format) {
  QuietLibav();
  DibLayout layout;
  if (!ParseDibFormat(format, &layout)) return nullptr;
  const BITMAPINFOHEADER& h = layout.header;
  const AVCodecID id = CodecFor(h);
  if (id == AV_CODEC_ID_NONE) return nullptr;
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return nullptr;

  std::unique_ptr<VideoDecoder> d(new VideoDecoder);
  d->format_.assign(format.begin(), format.end());
  d->packet_.reset(av_packet_alloc());
  d->frame_.reset(av_frame_alloc());
  if (!d->packet_ || !d->frame_ || !d->OpenContext(codec, layout)) return nullptr;
  const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
  // Either sign is enough: the codec itself buffers pictures, or its format allows them to be
  // reordered. Receive then keeps waiting positions when no picture is ready instead of dropping
  // them.
  d->delays_ =
      (codec->capabilities & AV_CODEC_CAP_DELAY) || (desc && (desc->props & AV_CODEC_PROP_REORDER));
  if (h.biBitCount <= 8 && !layout.palette.empty()) d->SetPalette(layout.palette);
  return d;
}

// Builds a fresh context from the layout and from format_, which must already be filled. Reset
// runs it a second time, so everything the codec needs has to be set here before avcodec_open2.
bool VideoDecoder::OpenContext(const AVCodec* codec, const DibLayout& layout) {
  const BITMAPINFOHEADER& h = layout.header;
  ctx_.reset(avcodec_alloc_context3(codec));
  if (!ctx_) return false;
  AVCodecContext* c = ctx_.get();
  c->width = layout.width;
  c->height = layout.height;
  c->codec_tag = h.biCompression;
  c->bits_per_coded_sample = h.biBitCount;
  // Frame threads would hold pictures back even for codecs that otherwise give one picture per
  // sample.
  c->thread_count = 1;
  // Damaged samples may claim any picture size; no picture may pass the pixel block limit.
  c->max_pixels = static_cast<int64_t>(kMaxPixelBlockBytes / 4);
  // Codec data sits between the 40-byte header and biSize; without a colour table it may also
  // simply follow the header.
  const std::span<const uint8_t> format = format_;
  // With biSize 56 in a 60-byte block the codec data is bytes 40 to 55, 16 in all. With biSize 40,
  // 24 bits and a 50-byte block it is the 10 bytes after the header. At 8 bits and biSize 40 there
  // is none, because what follows is the colour table.
  size_t extraEnd = std::min<size_t>(h.biSize, format.size());
  if (h.biSize <= sizeof(BITMAPINFOHEADER) && h.biBitCount > 8) extraEnd = format.size();
  if (extraEnd > sizeof(BITMAPINFOHEADER)) {
    const size_t n = extraEnd - sizeof(BITMAPINFOHEADER);
    // libavcodec frees this block with the context, so it must come from its own allocator. Bit
    // readers may run past the end, hence the zeroed padding, which extradata_size does not count.
    c->extradata = static_cast<uint8_t*>(av_mallocz(n + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c->extradata) return false;
    std::memcpy(c->extradata, format.data() + sizeof(BITMAPINFOHEADER), n);
    c->extradata_size = static_cast<int>(n);
  }
  damaged_ = false;
  return avcodec_open2(c, codec, nullptr) >= 0;
}

// Keeps the table as 256 opaque 0xAARRGGBB values, with black for entries the caller did not give.
// Nothing reaches the codec until the next Send attaches it to a packet.
void VideoDecoder::SetPalette(std::span<const RGBQUAD> palette) {
  palette_.assign(256, 0xFF000000u);
  for (size_t i = 0; i < palette.size() && i < 256; ++i)
    palette_[i] = 0xFF000000u | (uint32_t{palette[i].rgbRed} << 16) |
                  (uint32_t{palette[i].rgbGreen} << 8) | palette[i].rgbBlue;
  paletteDue_ = true;
}

bool VideoDecoder::Send(int32_t position, std::span<const uint8_t> sample) {
  // Samples refused here never reach the codec, so they do not count as damage.
  if (sample.empty() || sample.size() > kMaxPixelBlockBytes) return false;
  AVPacket* p = packet_.get();
  av_packet_unref(p);
  if (av_new_packet(p, static_cast<int>(sample.size())) < 0) return false;
  std::memcpy(p->data, sample.data(), sample.size());
  p->pts = p->dts = position;
  p->flags = 0;
  if (paletteDue_) {
    uint8_t* side = av_packet_new_side_data(p, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
    if (side) std::memcpy(side, palette_.data(), AVPALETTE_SIZE);
    paletteDue_ = false;
  }
  const int r = avcodec_send_packet(ctx_.get(), p);
  av_packet_unref(p);
  if (r < 0) {
    // EAGAIN only says that finished pictures must be fetched first; the codec's state is still
    // good.
    if (r != AVERROR(EAGAIN)) damaged_ = true;
    return false;
  }
  // Queued only after the codec took the sample, so a rejected one leaves no position behind to
  // shift later pictures.
  positions_.push_back(position);
  return true;
}

// A null packet starts draining: Receive can then fetch the held pictures, and the codec takes no
// more samples until Reset flushes it.
void VideoDecoder::SendEnd() {
  avcodec_send_packet(ctx_.get(), nullptr);
}

bool VideoDecoder::Receive(std::vector<uint8_t>* dib, int32_t* position) {
  while (true) {
    const int r = avcodec_receive_frame(ctx_.get(), frame_.get());
    if (r < 0) {
      if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) damaged_ = true;
      // A decoder that keeps nothing back gives one picture per sample or none for it.
      if (!delays_) positions_.clear();
      return false;
    }
    // The oldest waiting position goes to the next picture, whatever timestamp the frame carries.
    // Samples fed as 4, 5, 6 therefore label the pictures 4, 5, 6 in the order they come out, even
    // if the codec reordered them.
    const int32_t pos = positions_.empty() ? -1 : positions_.front();
    if (!positions_.empty()) positions_.pop_front();
    const bool ok = ToDib(frame_.get(), dib);
    av_frame_unref(frame_.get());
    // A picture that cannot be converted, or that has no position waiting, is dropped and the next
    // one is tried.
    if (!ok || pos < 0) continue;
    *position = pos;
    return true;
  }
}

void VideoDecoder::Reset() {
  // Some decoders keep what a damaged sample's headers said through a flush and then refuse
  // every good sample: those start over from the format.
  DibLayout layout;
  if (damaged_ && ParseDibFormat(format_, &layout)) {
    av::CodecContextPtr old = std::move(ctx_);
    // If reopening fails the old context is put back, so ctx_ is still there for the flush below.
    if (!OpenContext(old->codec, layout)) ctx_ = std::move(old);
  }
  avcodec_flush_buffers(ctx_.get());
  positions_.clear();
  // The flush may discard the codec's colours, so the table is sent again with the next sample.
  if (!palette_.empty()) paletteDue_ = true;
}

bool VideoDecoder::ToDib(const AVFrame* f, std::vector<uint8_t>* dib) {
  // The decoded size can differ from the one in the stream's header, so it is checked again before
  // any buffer is sized from it.
  if (f->width <= 0 || f->height <= 0 || f->width > kMaxPictureDimension ||
      f->height > kMaxPictureDimension || !f->data[0] ||
      static_cast<uint64_t>(f->width) * static_cast<uint64_t>(f->height) * 4 > kMaxPixelBlockBytes)
    return false;
  const int w = f->width, h = f->height;
  if (f->format == AV_PIX_FMT_PAL8) {
    if (!f->data[1]) return false;
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) {
      uint32_t v;
      std::memcpy(&v, f->data[1] + 4 * i, 4);
      pal[i] = RGBQUAD{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v >> 16), 0};
    }
    MakePackedDibIn(*dib, w, h, 8, pal);
    const size_t stride = DibStride(w, 8);
    // DIB rows run bottom-up while libav's first row is the top one: in a picture 4 rows high, row
    // 0 goes to DIB row 3. The two strides differ as well, so rows are copied one by one.
    uint8_t* px = dib->data() + PackedDibPixelOffset(*dib);
    for (int y = 0; y < h; ++y)
      std::memcpy(px + static_cast<size_t>(h - 1 - y) * stride,
                  f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], static_cast<size_t>(w));
    return true;
  }
  // The scaler and its target frame are kept between pictures and rebuilt only when size or pixel
  // format changes.
  if (!sws_ || swsW_ != w || swsH_ != h || swsFormat_ != f->format) {
    // The same conversion as ffmpeg's own default, so an imported frame has the pixels ffmpeg
    // shows (accurate rounding takes another path with other chroma interpolation).
    sws_ = av::MakeThreadedScaler(w, h, static_cast<AVPixelFormat>(f->format), AV_PIX_FMT_BGR24,
                                  SWS_BICUBIC);
    rgb_.reset(av_frame_alloc());
    swsW_ = w;
    swsH_ = h;
    swsFormat_ = f->format;
    if (!sws_ || !rgb_) return false;
    rgb_->format = AV_PIX_FMT_BGR24;
    rgb_->width = w;
    rgb_->height = h;
    // libav's own buffers are padded, so the converter may write past a row's end.
    if (av_frame_get_buffer(rgb_.get(), 0) < 0) {
      // The size and format are already noted as current, so without this the next picture would
      // skip the set-up and convert into a frame that has no buffer.
      sws_.reset();
      return false;
    }
  }
  if (sws_scale_frame(sws_.get(), rgb_.get(), f) < 0) return false;
  const size_t rowBytes = static_cast<size_t>(w) * 3;
  MakePackedDibIn(*dib, w, h, 24, {});
  const size_t stride = DibStride(w, 24);
  uint8_t* px = dib->data() + PackedDibPixelOffset(*dib);
  for (int y = 0; y < h; ++y)
    std::memcpy(px + static_cast<size_t>(h - 1 - y) * stride,
                rgb_->data[0] + static_cast<ptrdiff_t>(y) * rgb_->linesize[0], rowBytes);
  return true;
}

}  // namespace platform

/*
 * Compresses uncompressed DIB pictures with one libavcodec encoder and describes the result as an
 * AVI format block. Open runs Init, which maps the DIB depth to a pixel format, chooses the
 * codec's own format, sets rate, quality and threads, and only then opens the codec, since the
 * options must be in place by that time. Encode copies each picture top row first into input_,
 * converts it into frame_ and expects the packet back at once. For this reason the set-up turns
 * off whatever would make an encoder hold pictures back.
 */
#include "platform/vcm/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "platform/vcm/av_log.h"
#include "platform/vcm/dib_format.h"

namespace platform {

namespace {

bool HasPixelFormat(const AVCodec* codec, AVPixelFormat f) {
  if (!codec->pix_fmts) return false;
  for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == f) return true;
  return false;
}

// Codecs whose descriptor names both lossy and lossless modes count as lossy here, and so does a
// codec without a descriptor.
bool IsLosslessOnly(const AVCodec* codec) {
  const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
  return d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY);
}

// Lossy codecs get 4:2:0 where they offer it (what every player decodes); lossless ones the
// format that loses least.
AVPixelFormat ChooseCodecFormat(const AVCodec* codec, AVPixelFormat src) {
  if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
  // A codec that takes the DIB's own format gets it unchanged, ahead of the 4:2:0 preference
  // below.
  if (HasPixelFormat(codec, src)) return src;
  if (!IsLosslessOnly(codec)) {
    // MJPEG lists the full-range form first; it needs no unofficial-format switch.
    if (HasPixelFormat(codec, AV_PIX_FMT_YUVJ420P)) return AV_PIX_FMT_YUVJ420P;
    if (HasPixelFormat(codec, AV_PIX_FMT_YUV420P)) return AV_PIX_FMT_YUV420P;
  }
  // May still give AV_PIX_FMT_NONE, which Init turns into AVIERR_UNSUPPORTED.
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, src, 0, nullptr);
}

void SetPrivate(AVCodecContext* ctx, const char* name, const char* value) {
  av_opt_set(ctx->priv_data, name, value, 0);  // absent options are fine
}

// Options that make an encoder hand out one packet per picture, at once and in order.
void NoDelay(AVCodecContext* ctx, const AVCodec* codec) {
  // Has to run before avcodec_open2. Encode asks for a packet right after each picture, so an
  // encoder that looks ahead would make it fail.
  const std::string_view name = codec->name;
  if (name == "libx264" || name == "libx264rgb" || name == "libx265") {
    SetPrivate(ctx, "tune", "zerolatency");
  } else if (name.starts_with("libvpx")) {
    SetPrivate(ctx, "lag-in-frames", "0");
    SetPrivate(ctx, "deadline", "realtime");
    SetPrivate(ctx, "cpu-used", "8");
  } else if (name == "libaom-av1") {
    SetPrivate(ctx, "lag-in-frames", "0");
    SetPrivate(ctx, "usage", "realtime");
    SetPrivate(ctx, "cpu-used", "8");
  }
}

// Quality 0..10000 onto the codec's own scale; see "Compression quality" in README.md.
void ApplyQuality(AVCodecContext* ctx, const AVCodec* codec, int32_t quality) {
  // A negative quality keeps the codec's defaults, and a lossless codec has nothing to trade.
  if (quality < 0 || IsLosslessOnly(codec)) return;
  const double q = std::min(quality, 10000) / 10000.0;
  if (const AVOption* crf = av_opt_find(ctx->priv_data, "crf", nullptr, 0, 0)) {
    // The option's range is narrowed to 0..63 at most and then reversed, since a low crf means
    // high quality. On the full range, quality 10000 gives 0, quality 0 gives 63, and 7500 gives
    // 63 - 47.25 = 15.75, rounded to 16.
    const double lo = std::max(0.0, crf->min);
    const double hi = std::min(crf->max, 63.0);
    const double value = std::round(hi - q * (hi - lo));
    av_opt_set_double(ctx->priv_data, "crf", value, 0);
    // With a bit rate set, libvpx treats crf only as a bound; zero selects constant quality.
    if (std::string_view(codec->name).starts_with("libvpx")) ctx->bit_rate = 0;
    return;
  }
  // Quantiser scale 1 (best) .. 31 (smallest), the scale of the MPEG family and MJPEG.
  const int qscale = static_cast<int>(std::lround(1 + (1.0 - q) * 30));
  // Quality 5000 gives scale 1 + 0.5 * 30 = 16. libavcodec expects it in lambda units, so it is
  // multiplied by FF_QP2LAMBDA.
  ctx->flags |= AV_CODEC_FLAG_QSCALE;
  ctx->global_quality = qscale * FF_QP2LAMBDA;
  // The default lower limit is above 1 and would keep the best quality out of reach.
  ctx->qmin = 1;
  ctx->qmax = 31;
}

}  // namespace

VideoEncoder::~VideoEncoder() = default;

// On failure *out stays empty and *reason, if wanted, holds the captured log lines followed by
// Init's own message, without a final newline. The reason may also be empty, for example when the
// format block is refused before libav is involved.
HRESULT VideoEncoder::Open(const AVCodec* codec, FOURCC fourcc, std::span<const uint8_t> format,
                           const EncoderSettings& settings, std::unique_ptr<VideoEncoder>* out,
                           std::string* reason) {
  out->reset();
  if (reason) reason->clear();
  std::unique_ptr<VideoEncoder> enc(new VideoEncoder);
  // Declared after enc, so it is destroyed first, while the context it watches still exists.
  LibavLogCapture log;
  std::string failure;
  const HRESULT hr = enc->Init(codec, fourcc, format, settings, log, failure);
  if (hr != AVIERR_OK) {
    if (reason) {
      for (const std::string& line : log.Lines()) *reason += line + "\n";
      if (!failure.empty()) *reason += failure + "\n";
      if (!reason->empty()) reason->pop_back();
    }
    return hr;
  }
  *out = std::move(enc);
  return AVIERR_OK;
}

HRESULT VideoEncoder::Init(const AVCodec* codec, FOURCC fourcc, std::span<const uint8_t> format,
                           const EncoderSettings& settings, LibavLogCapture& log,
                           std::string& failure) {
  DibLayout layout;
  if (!codec || !ParseDibFormat(format, &layout) || layout.header.biCompression != BI_RGB)
    return AVIERR_BADFORMAT;
  const int bits = layout.header.biBitCount;
  AVPixelFormat src = AV_PIX_FMT_NONE;
  switch (bits) {
    case 8: src = AV_PIX_FMT_PAL8; break;
    // BI_RGB at 16 bits means 5-5-5 with the top bit unused.
    case 16: src = AV_PIX_FMT_RGB555LE; break;
    case 24: src = AV_PIX_FMT_BGR24; break;
    case 32: src = AV_PIX_FMT_BGR0; break;
    default: return AVIERR_UNSUPPORTED;
  }
  width_ = layout.width;
  height_ = layout.height;
  bits_ = bits;
  srcFormat_ = src;
  srcStride_ = layout.stride;
  topDown_ = layout.topDown;
  LoadPalette(layout);

  ctx_.reset(avcodec_alloc_context3(codec));
  if (!ctx_) return AVIERR_MEMORY;
  AVCodecContext* c = ctx_.get();
  // Watching starts before any option is set, so messages from the set-up are caught too. The
  // private options are a logging object of their own and need a separate entry.
  log.Watch(c);
  log.Watch(c->priv_data);
  c->width = width_;
  c->height = height_;
  c->pix_fmt = ChooseCodecFormat(codec, src);
  if (c->pix_fmt == AV_PIX_FMT_NONE) return AVIERR_UNSUPPORTED;
  const uint32_t rate = settings.rate ? settings.rate : 25;
  const uint32_t scale = settings.scale ? settings.scale : 1;
  // One tick of the time base is one picture, so it is scale over rate: 30000 / 1001 frames per
  // second becomes 1001/30000. The clamp keeps large unsigned values from turning negative in the
  // cast.
  c->time_base = AVRational{static_cast<int>(std::min<uint32_t>(scale, INT32_MAX)),
                            static_cast<int>(std::min<uint32_t>(rate, INT32_MAX))};
  c->framerate = AVRational{c->time_base.den, c->time_base.num};
  // B-frames refer to later pictures, so the encoder would have to wait for them.
  c->max_b_frames = 0;
  // Slices of large pictures may be coded side by side (frame threads would hold pictures
  // back); small pictures only pay the slices' overhead.
  const int threads = settings.threads > 0 ? settings.threads : av::PictureThreads();
  // The threshold is 230400 pixels. The thread count is also passed to the scaler below, even when
  // the codec itself runs on one thread.
  if ((codec->capabilities & AV_CODEC_CAP_SLICE_THREADS) &&
      static_cast<int64_t>(width_) * height_ >= 640 * 360) {
    c->thread_count = threads;
    c->thread_type = FF_THREAD_SLICE;
  } else {
    c->thread_count = 1;
  }
  if (settings.keyFrameEvery > 0)
    c->gop_size = static_cast<int>(std::min<uint32_t>(settings.keyFrameEvery, 100000));
  // MPEG-2 holds a picture back unless asked for low delay.
  if (codec->id == AV_CODEC_ID_MPEG2VIDEO) c->flags |= AV_CODEC_FLAG_LOW_DELAY;
  // Video 1 counts its own key frame interval in keyint_min.
  if (codec->id == AV_CODEC_ID_MSVIDEO1) c->keyint_min = c->gop_size;
  NoDelay(c, codec);
  // Widened before the multiplication, so large byte rates do not overflow. ApplyQuality is
  // skipped here because its fixed quantiser or crf would compete with the rate.
  if (settings.bytesPerSecond > 0) {
    c->bit_rate = static_cast<int64_t>(settings.bytesPerSecond) * 8;
  } else {
    ApplyQuality(c, codec, settings.quality);
  }
  if (const int r = avcodec_open2(c, codec, nullptr); r < 0) {
    failure = std::string(codec->name) + ": could not open the encoder: " + LibavErrorText(r);
    return AVIERR_UNSUPPORTED;
  }

  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!frame_ || !packet_) return AVIERR_MEMORY;
  frame_->format = c->pix_fmt;
  frame_->width = width_;
  frame_->height = height_;
  if (av_frame_get_buffer(frame_.get(), 0) < 0) return AVIERR_MEMORY;
  // The input picture, top row first, in a buffer of libav's own (padded, so the converter may
  // read past a row's end).
  input_.reset(av_frame_alloc());
  if (!input_) return AVIERR_MEMORY;
  input_->format = src;
  input_->width = width_;
  input_->height = height_;
  if (av_frame_get_buffer(input_.get(), 0) < 0) return AVIERR_MEMORY;
  // Only palette to palette goes without a scaler. Encode relies on this: a null sws_ means that
  // both frames are 8-bit with a colour table.
  if (c->pix_fmt != AV_PIX_FMT_PAL8 || src != AV_PIX_FMT_PAL8) {
    sws_ = av::MakeThreadedScaler(width_, height_, src, c->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND,
                                  threads);
    if (!sws_) return AVIERR_UNSUPPORTED;
  }

  // Read after opening, because an encoder may set its depth and extradata only then.
  int outBits = c->bits_per_coded_sample;
  if (outBits <= 0) outBits = c->pix_fmt == AV_PIX_FMT_PAL8 ? 8 : 24;
  const size_t extra = c->extradata ? static_cast<size_t>(c->extradata_size) : 0;
  BITMAPINFOHEADER h{};
  // biSize counts the codec data but not the padding byte added below. With 5 bytes of extradata
  // biSize is 45 while the block is 46 bytes long, so a reader that goes by biSize gets exactly
  // the 5.
  h.biSize = static_cast<uint32_t>(sizeof(h) + extra);
  h.biWidth = width_;
  h.biHeight = height_;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(outBits);
  // Some encoders name their output by the picture format they chose (Ut Video's ULRG, ULY0...).
  h.biCompression = c->codec_tag ? c->codec_tag : fourcc;
  h.biSizeImage = static_cast<uint32_t>(
      (static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_) * outBits + 7) / 8);
  outputFormat_.resize(sizeof(h) + extra + (extra & 1), 0);
  std::memcpy(outputFormat_.data(), &h, sizeof(h));
  if (extra) std::memcpy(outputFormat_.data() + sizeof(h), c->extradata, extra);
  return AVIERR_OK;
}

// Entries the table lacks become opaque black, which also clears colours left from an earlier
// format.
void VideoEncoder::LoadPalette(const DibLayout& layout) {
  std::fill(std::begin(palette_), std::end(palette_), 0xFF000000u);
  for (size_t i = 0; i < layout.palette.size() && i < 256; ++i) {
    const RGBQUAD& q = layout.palette[i];
    palette_[i] =
        0xFF000000u | (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
  }
}

// The codec stays open and untouched. The new colours and row order take effect with the next
// Encode, which copies the palette for each 8-bit picture. A refused format leaves the old
// settings in place.
HRESULT VideoEncoder::ChangeInputFormat(std::span<const uint8_t> format) {
  DibLayout layout;
  if (!ParseDibFormat(format, &layout)) return AVIERR_BADFORMAT;
  if (layout.width != width_ || layout.height != height_ || layout.header.biBitCount != bits_ ||
      layout.header.biCompression != BI_RGB)
    return AVIERR_UNSUPPORTED;
  topDown_ = layout.topDown;
  LoadPalette(layout);
  return AVIERR_OK;
}

int VideoEncoder::KeyFrameInterval() const {
  return ctx_->gop_size > 0 ? ctx_->gop_size : 0;
}

HRESULT VideoEncoder::Encode(std::span<const uint8_t> pixels, bool forceKeyFrame,
                             EncodedFrame* out) {
  // Longer input is accepted and the surplus ignored.
  const uint64_t need = static_cast<uint64_t>(srcStride_) * static_cast<uint64_t>(height_);
  if (pixels.size() < need) return AVIERR_BADSIZE;
  // The encoder may still hold a reference to the previous picture; this gives frame_ a buffer of
  // its own in that case, so that picture is not overwritten.
  if (av_frame_make_writable(frame_.get()) < 0) return AVIERR_MEMORY;
  if (av_frame_make_writable(input_.get()) < 0) return AVIERR_MEMORY;
  // The DIB's padding and libav's padding differ, so only what fits both rows is copied.
  const size_t rowBytes = std::min<size_t>(srcStride_, static_cast<size_t>(input_->linesize[0]));
  for (int y = 0; y < height_; ++y) {
    // For a bottom-up picture 4 rows high, y = 0 reads from DIB row 3.
    const size_t from = static_cast<size_t>(topDown_ ? y : height_ - 1 - y) * srcStride_;
    std::memcpy(input_->data[0] + static_cast<ptrdiff_t>(y) * input_->linesize[0],
                pixels.data() + from, rowBytes);
  }
  if (input_->data[1] && srcFormat_ == AV_PIX_FMT_PAL8)
    std::memcpy(input_->data[1], palette_, sizeof(palette_));
  if (sws_) {
    if (sws_scale_frame(sws_.get(), frame_.get(), input_.get()) < 0) return AVIERR_COMPRESSOR;
  } else {
    for (int y = 0; y < height_; ++y)
      std::memcpy(frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0],
                  input_->data[0] + static_cast<ptrdiff_t>(y) * input_->linesize[0],
                  static_cast<size_t>(width_));
    std::memcpy(frame_->data[1], palette_, sizeof(palette_));
  }
  // Timestamps go up by one tick per picture. The counter is therefore 1 while the first picture
  // is being encoded, which the key frame test below uses.
  frame_->pts = pts_++;
  // Fixed-quantiser encoders read the quantiser of each picture from the frame.
  if (ctx_->flags & AV_CODEC_FLAG_QSCALE) frame_->quality = ctx_->global_quality;
  // The same frame serves every picture, so the type is written each time; NONE leaves the choice
  // to the encoder and clears an earlier forced key frame.
  frame_->pict_type = forceKeyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  frame_->key_frame = forceKeyFrame ? 1 : 0;
  if (avcodec_send_frame(ctx_.get(), frame_.get()) < 0) return AVIERR_COMPRESSOR;
  const int r = avcodec_receive_packet(ctx_.get(), packet_.get());
  if (r < 0) return AVIERR_COMPRESSOR;  // encoders are set up without delay
  // Copied out because the packet's buffer is released before returning.
  out->data.assign(packet_->data, packet_->data + packet_->size);
  // The first picture of a stream depends on nothing before it, whatever the codec says.
  out->keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0 || pts_ == 1;
  av_packet_unref(packet_.get());
  return AVIERR_OK;
}

}  // namespace platform

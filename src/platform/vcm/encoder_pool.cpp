#include "platform/vcm/encoder_pool.h"

#include <algorithm>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/vcm/dib_format.h"

namespace platform {

namespace {

// The encoders and the pictures waiting for them may take this much memory between them.
constexpr size_t kPoolBytes = size_t{384} << 20;
constexpr unsigned kMaxWorkers = 16;  // MJPEG at 720p: about 12 MB each

// Memory one encoder keeps for itself: libavcodec's FFV1 encoder holds a packet buffer of 148
// bytes per pixel, which it fills in part; others hold a few pictures.
size_t EncoderBytes(const AVCodec* codec, size_t pictureBytes, size_t pixels) {
  return codec->id == AV_CODEC_ID_FFV1 ? pixels * 148 : 2 * pictureBytes;
}

// Whether pictures coded by separate encoders, each run starting with a key frame, make the
// stream one encoder makes: codecs that code every picture on its own, and FFV1, which carries
// only its coder's state from a key frame to the pictures up to the next one. Rate control
// carries over from picture to picture, so a data rate keeps one encoder.
bool SharesOut(const AVCodec* codec, const EncoderSettings& settings) {
  if (settings.bytesPerSecond != 0) return false;
  if (codec->id == AV_CODEC_ID_FFV1) return true;
  const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
  return d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
}

}  // namespace

EncoderPool::Plan EncoderPool::PlanFor(const AVCodec* codec, const EncoderSettings& settings,
                                       int keyFrameInterval, size_t pictureBytes, size_t pixels,
                                       unsigned cores) {
  Plan plan;  // one encoder beside the reader, its own threads as for a picture of this size
  if (!codec || !SharesOut(codec, settings)) return plan;
  // On two cores one FFV1 encoder's slice threads keep both busy as well, in half the memory.
  if (cores < (codec->id == AV_CODEC_ID_FFV1 ? 4u : 2u)) return plan;
  // An FFV1 encoder takes each group from a key frame whole, and makes its key frames where a
  // single encoder would: at every multiple of the interval.
  const int32_t run = codec->id == AV_CODEC_ID_FFV1 ? std::max(keyFrameInterval, 1) : 1;
  const size_t queued = static_cast<size_t>(run) + 1;
  const size_t each = queued * pictureBytes + EncoderBytes(codec, pictureBytes, pixels);
  const size_t fit = kPoolBytes / std::max<size_t>(1, each);
  const unsigned workers =
      static_cast<unsigned>(std::min<size_t>({fit, cores, size_t{kMaxWorkers}}));
  if (workers < 2) return plan;
  plan.workers = workers;
  plan.run = run;
  plan.queued = queued;
  plan.threads = static_cast<int>(std::max(1u, cores / workers));
  return plan;
}

HRESULT EncoderPool::Open(const AVCodec* codec, FOURCC fourcc, std::span<const uint8_t> format,
                          const EncoderSettings& settings, unsigned cores,
                          std::unique_ptr<EncoderPool>* out, std::string* reason) {
  out->reset();
  DibLayout layout;
  if (!ParseDibFormat(format, &layout)) return AVIERR_BADFORMAT;
  // A first encoder tells the key frame interval the codec settles on.
  EncoderSettings probe = settings;
  probe.threads = 1;
  std::unique_ptr<VideoEncoder> first;
  HRESULT hr = VideoEncoder::Open(codec, fourcc, format, probe, &first, reason);
  if (hr != AVIERR_OK) return hr;
  std::unique_ptr<EncoderPool> pool(new EncoderPool);
  pool->plan_ =
      PlanFor(codec, settings, first->KeyFrameInterval(), layout.imageBytes,
              static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height), cores);
  EncoderSettings each = settings;
  each.threads = pool->plan_.threads;
  for (unsigned k = 0; k < pool->plan_.workers; ++k) {
    auto w = std::make_unique<Worker>();
    if (k == 0 && each.threads == 1) {
      w->encoder = std::move(first);
    } else {
      hr = VideoEncoder::Open(codec, fourcc, format, each, &w->encoder, reason);
      if (hr != AVIERR_OK) return hr;
    }
    w->format.assign(format.begin(), format.end());
    pool->workers_.push_back(std::move(w));
  }
  for (auto& w : pool->workers_) {
    Worker* worker = w.get();
    EncoderPool* self = pool.get();
    w->thread = std::thread([self, worker] { self->Work(*worker); });
  }
  *out = std::move(pool);
  return AVIERR_OK;
}

EncoderPool::~EncoderPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (auto& w : workers_)
    if (w->thread.joinable()) w->thread.join();
}

size_t EncoderPool::WorkerOf(int64_t number) const {
  if (plan_.run <= 0) return 0;
  return static_cast<size_t>((number / plan_.run) % static_cast<int64_t>(plan_.workers));
}

void EncoderPool::Work(Worker& w) {
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [&] { return stopping_ || !w.queue.empty(); });
    if (stopping_) return;
    Picture p = std::move(w.queue.front());
    w.queue.pop_front();
    room_.notify_all();
    Result r;
    r.ready = true;
    if (!sparePackets_.empty()) {
      r.packet.data = std::move(sparePackets_.back());
      sparePackets_.pop_back();
    }
    lock.unlock();
    try {
      if (p.format != w.format) {
        r.hr = w.encoder->ChangeInputFormat(p.format);
        w.format = p.format;
      }
      if (r.hr == AVIERR_OK) r.hr = w.encoder->Encode(p.pixels, p.key, &r.packet);
    } catch (const std::bad_alloc&) {
      r.hr = AVIERR_MEMORY;
    }
    lock.lock();
    spare_.push_back(std::move(p.pixels));
    results_[static_cast<size_t>(p.number - taken_)] = std::move(r);
    done_.notify_all();
  }
}

HRESULT EncoderPool::Submit(std::span<const uint8_t> format, std::span<const uint8_t> pixels,
                            bool forceKeyFrame) {
  std::unique_lock lock(mutex_);
  const int64_t number = submitted_;
  Worker& w = *workers_[WorkerOf(number)];
  room_.wait(lock, [&] { return w.queue.size() < plan_.queued; });
  Picture p;
  p.number = number;
  p.key = forceKeyFrame || number == 0 || (plan_.run > 0 && number % plan_.run == 0);
  if (!spare_.empty()) {
    p.pixels = std::move(spare_.back());
    spare_.pop_back();
  }
  // The copies are made unlocked: only this thread submits, so the queue keeps its room.
  lock.unlock();
  try {
    p.pixels.assign(pixels.begin(), pixels.end());
    p.format.assign(format.begin(), format.end());
  } catch (const std::bad_alloc&) {
    return AVIERR_MEMORY;
  }
  lock.lock();
  w.queue.push_back(std::move(p));
  results_.emplace_back();
  ++submitted_;
  work_.notify_all();
  return AVIERR_OK;
}

HRESULT EncoderPool::Take(EncodedFrame* out) {
  std::unique_lock lock(mutex_);
  if (taken_ == submitted_) return AVIERR_BADPARAM;
  done_.wait(lock, [&] { return results_.front().ready; });
  Result r = std::move(results_.front());
  results_.pop_front();
  ++taken_;
  // The caller's last packet becomes room for a later one, so packets reuse their memory.
  std::swap(out->data, r.packet.data);
  out->keyFrame = r.packet.keyFrame;
  sparePackets_.push_back(std::move(r.packet.data));
  return r.hr;
}

size_t EncoderPool::Outstanding() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(submitted_ - taken_);
}

}  // namespace platform

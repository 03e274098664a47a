// Several encoders of one compressor on worker threads: pictures go in in order and their
// packets come out in the same order, while the caller reads the next pictures.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcm/encoder.h"

namespace platform {

class EncoderPool {
 public:
  // How the pictures are shared out, from the codec and the picture size (see the .cpp).
  struct Plan {
    unsigned workers = 1;
    int32_t run = 0;    // consecutive pictures one encoder takes, from a key frame; 0: all
    size_t queued = 2;  // pictures waiting for one encoder at most
    int threads = 0;    // EncoderSettings::threads of each encoder
  };
  static Plan PlanFor(const AVCodec* codec, const EncoderSettings& settings, int keyFrameInterval,
                      size_t pictureBytes, size_t pixels, unsigned cores);

  // Opens plan.workers encoders for pictures of `format` (as VideoEncoder::Open).
  static HRESULT Open(const AVCodec* codec, FOURCC fourcc, std::span<const uint8_t> format,
                      const EncoderSettings& settings, unsigned cores,
                      std::unique_ptr<EncoderPool>* out, std::string* reason = nullptr);
  ~EncoderPool();  // pictures not encoded yet are dropped
  EncoderPool(const EncoderPool&) = delete;
  EncoderPool& operator=(const EncoderPool&) = delete;

  const std::vector<uint8_t>& OutputFormat() const {
    return workers_.front()->encoder->OutputFormat();
  }
  const Plan& Shares() const { return plan_; }

  // Queues (from one thread only) a copy of one bottom-up picture with its format (header and
  // colour table, for a changed colour table); waits while its encoder has plan.queued pictures
  // waiting. The first picture of the stream and of every run is a key frame, others when
  // forceKeyFrame.
  HRESULT Submit(std::span<const uint8_t> format, std::span<const uint8_t> pixels,
                 bool forceKeyFrame);
  // The packet of the oldest picture not taken yet, waiting for it; what *out held is kept
  // for a later packet.
  HRESULT Take(EncodedFrame* out);
  // Pictures submitted and not taken.
  size_t Outstanding() const;
  // Outstanding pictures that keep every encoder busy; more only hold memory.
  size_t Window() const { return plan_.workers * (plan_.queued + 1); }

 private:
  struct Picture {
    int64_t number = 0;
    std::vector<uint8_t> format, pixels;
    bool key = false;
  };
  struct Result {
    bool ready = false;
    HRESULT hr = AVIERR_OK;
    EncodedFrame packet;
  };
  struct Worker {
    std::unique_ptr<VideoEncoder> encoder;
    std::vector<uint8_t> format;  // the one the encoder has
    std::deque<Picture> queue;
    std::thread thread;
  };
  EncoderPool() = default;
  void Work(Worker& w);
  size_t WorkerOf(int64_t number) const;

  Plan plan_;
  mutable std::mutex mutex_;
  std::condition_variable work_, room_, done_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::deque<Result> results_;                      // from picture taken_ on
  std::vector<std::vector<uint8_t>> spare_;         // pixel buffers to reuse
  std::vector<std::vector<uint8_t>> sparePackets_;  // packet buffers to reuse
  int64_t submitted_ = 0, taken_ = 0;
  bool stopping_ = false;
};

}  // namespace platform

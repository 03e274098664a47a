#include "engine/parallel_frames.h"

#include <memory>

#include "image/packed_dib.h"
#include "platform/avifile/avifile.h"
#include "platform/avifile/frame_getter.h"

namespace engine {

using namespace platform;

bool EveryFrameIsKey(void* stream, int32_t count) {
  auto* s = static_cast<PAVISTREAM>(stream);
  for (int32_t i = 0; i < count; ++i) {
    AviSampleInfo info;
    if (s->SampleInfo(i, info) != AVIERR_OK) return false;
    if (!info.empty && !(info.flags & AVIIF_KEYFRAME)) return false;
  }
  return true;
}

TParallelFrames::TParallelFrames(const std::string& aviName, int32_t count, unsigned threads)
    : name_(aviName), count_(count), threads_(threads), slots_(kWindow) {
  for (unsigned k = 0; k < threads_; ++k) workers_.emplace_back([this, k] { Work(k); });
}

TParallelFrames::~TParallelFrames() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void TParallelFrames::Work(unsigned k) {
  AviFileRef file;
  AviStreamRef stream;
  std::unique_ptr<GetFrame> getter;
  if (AVIFileOpen(file.put(), name_, OF_READ) == AVIERR_OK &&
      AVIFileGetStream(file.get(), stream.put(), streamtypeVIDEO, 0) == AVIERR_OK)
    getter = AVIStreamGetFrameOpen(stream.get(), nullptr);
  for (int32_t i = static_cast<int32_t>(k); i < count_; i += static_cast<int32_t>(threads_)) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return stopping_ || i < taken_ + kWindow; });
      if (stopping_) break;
    }
    Slot result;
    image::TPackedDIB picture;
    if (getter) {
      result.ok =
          picture.Attach(AVIStreamGetFrame(getter.get(), i)) && picture.SaveToStream(result.bmp);
      picture.Detach();
    }
    result.ready = true;
    std::lock_guard lock(mutex_);
    slots_[static_cast<size_t>(i % kWindow)] = std::move(result);
    ready_.notify_all();
  }
}

bool TParallelFrames::Take(int32_t i, std::vector<uint8_t>& bmp) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[static_cast<size_t>(i % kWindow)];
  ready_.wait(lock, [&] { return slot.ready; });
  bool ok = slot.ok;
  bmp = std::move(slot.bmp);
  slot = Slot{};
  taken_ = i + 1;
  room_.notify_all();
  return ok;
}

}  // namespace engine

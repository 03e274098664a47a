/*
 * Spreads the frames of a video stream over worker threads and returns them in order through a
 * ring of slots. Each worker opens the file for itself, decodes every threads_-th frame and waits
 * when its next one lies too far ahead. Take waits for a frame's slot, empties it and so makes
 * room for a later frame. One mutex guards the slots, the count of frames taken, the stop flag and
 * the workers' failures.
 */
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
    // An empty sample passes whatever its flags say; a sample whose details cannot be read counts
    // as no key frame.
    if (!info.empty && !(info.flags & AVIIF_KEYFRAME)) return false;
  }
  return true;
}

TParallelFrames::TParallelFrames(const std::string& aviName, int32_t count, unsigned threads,
                                 TWorkerProbe probe)
    : name_(aviName),
      count_(count),
      threads_(threads),
      probe_(std::move(probe)),
      slots_(kWindow),
      ended_(threads) {
  // The threads start in the body, once the slots and the failure list they use have been built.
  for (unsigned k = 0; k < threads_; ++k) workers_.emplace_back([this, k] { Work(k); });
}

TParallelFrames::~TParallelFrames() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Wakes the workers waiting for room. One that is decoding finishes and stores its frame, then
  // sees the flag before the next.
  room_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void TParallelFrames::Work(unsigned k) {
  if (std::exception_ptr failure = CatchAll([&] { Decode(k); })) {
    std::lock_guard lock(mutex_);
    ended_[k] = failure;
    ready_.notify_all();
  }
}

void TParallelFrames::Decode(unsigned k) {
  if (probe_) probe_(-1);
  AviFileRef file;
  AviStreamRef stream;
  std::unique_ptr<GetFrame> getter;
  if (AVIFileOpen(file.put(), name_, OF_READ) == AVIERR_OK &&
      AVIFileGetStream(file.get(), stream.put(), streamtypeVIDEO, 0) == AVIERR_OK)
    getter = AVIStreamGetFrameOpen(stream.get(), nullptr);
  // Without a getter the loop still runs and marks each frame as failed, so Take does not wait for
  // a frame that would never come.
  for (int32_t i = static_cast<int32_t>(k); i < count_; i += static_cast<int32_t>(threads_)) {
    {
      std::unique_lock lock(mutex_);
      // With nothing taken, frames 0 to 15 may start. Frame 16 would use slot 0 again and must
      // wait until frame 0 has been taken.
      room_.wait(lock, [&] { return stopping_ || i < taken_ + kWindow; });
      if (stopping_) break;
    }
    Slot result;
    // A frame that throws fails alone; the worker goes on with its next one.
    result.failure = CatchAll([&] {
      if (probe_) probe_(i);
      image::TPackedDIB picture;  // attached pictures are only forgotten, also when unwinding
      if (getter) {
        result.ok =
            picture.Attach(AVIStreamGetFrame(getter.get(), i)) && picture.SaveToStream(result.bmp);
        picture.Detach();
      }
    });
    if (result.failure) result.ok = false;
    result.ready = true;
    std::lock_guard lock(mutex_);
    slots_[static_cast<size_t>(i % kWindow)] = std::move(result);
    ready_.notify_all();
  }
}

bool TParallelFrames::Take(int32_t i, std::vector<uint8_t>& bmp, std::exception_ptr* failure) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_[static_cast<size_t>(i % kWindow)];
  // Frame i belongs to worker i % threads_: with 4 threads, frame 6 is worker 2's. If that worker
  // has ended, the wait below ends too, but a frame it had already finished is still used.
  const std::exception_ptr& ended = ended_[static_cast<size_t>(i) % threads_];
  ready_.wait(lock, [&] { return slot.ready || ended; });
  bool ok = slot.ready && slot.ok;
  if (failure) *failure = slot.ready ? slot.failure : ended;
  bmp = std::move(slot.bmp);
  // The slot must be cleared before taken_ moves on, since that lets a worker fill it with frame i
  // + kWindow.
  slot = Slot{};
  taken_ = i + 1;
  room_.notify_all();
  return ok;
}

}  // namespace engine

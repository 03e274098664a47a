// Decodes the frames of a video stream whose every frame is a key frame on several threads at
// once, each with its own view of the file, and hands them out in order as BMP file data.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/worker_failure.h"

namespace engine {

class TParallelFrames {
 public:
  // Starts `threads` decoders on aviName's first video stream for frames 0..count-1; probe is
  // called on them with each frame's number.
  TParallelFrames(const std::string& aviName, int32_t count, unsigned threads,
                  TWorkerProbe probe = {});
  ~TParallelFrames();
  TParallelFrames(const TParallelFrames&) = delete;
  TParallelFrames& operator=(const TParallelFrames&) = delete;

  // Frame i (taken in increasing order) as BMP file data; false when it could not be decoded.
  // When its decoder threw, *failure (if given) gets the exception.
  bool Take(int32_t i, std::vector<uint8_t>& bmp, std::exception_ptr* failure = nullptr);

 private:
  struct Slot {
    bool ready = false;
    bool ok = false;
    std::vector<uint8_t> bmp;
    std::exception_ptr failure;
  };
  void Work(unsigned k);                  // a worker's entry point
  void Decode(unsigned k);                // frames k, k + threads_, ...
  static constexpr int32_t kWindow = 16;  // frames decoded ahead at most

  std::string name_;
  int32_t count_;
  unsigned threads_;
  TWorkerProbe probe_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<Slot> slots_;  // ring of kWindow
  int32_t taken_ = 0;        // frames handed out so far
  bool stopping_ = false;
  // Per worker: what ended it before its last frame; the frames it left fail with it.
  std::vector<std::exception_ptr> ended_;
  std::vector<std::thread> workers_;
};

// True when every frame of the stream is a key frame, so frames decode independently.
bool EveryFrameIsKey(void* stream, int32_t count);

}  // namespace engine

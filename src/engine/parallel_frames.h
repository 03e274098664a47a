// Decodes the frames of a video stream whose every frame is a key frame on several threads at
// once, each with its own view of the file, and hands them out in order as BMP file data.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class TParallelFrames {
 public:
  // Starts `threads` decoders on aviName's first video stream for frames 0..count-1.
  TParallelFrames(const std::string& aviName, int32_t count, unsigned threads);
  ~TParallelFrames();
  TParallelFrames(const TParallelFrames&) = delete;
  TParallelFrames& operator=(const TParallelFrames&) = delete;

  // Frame i (taken in increasing order) as BMP file data; false when it could not be decoded.
  bool Take(int32_t i, std::vector<uint8_t>& bmp);

 private:
  struct Slot {
    bool ready = false;
    bool ok = false;
    std::vector<uint8_t> bmp;
  };
  void Work(unsigned k);
  static constexpr int32_t kWindow = 16;  // frames decoded ahead at most

  std::string name_;
  int32_t count_;
  unsigned threads_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<Slot> slots_;  // ring of kWindow
  int32_t taken_ = 0;        // frames handed out so far
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// True when every frame of the stream is a key frame, so frames decode independently.
bool EveryFrameIsKey(void* stream, int32_t count);

}  // namespace engine

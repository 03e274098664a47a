// Loads the next images of a build on worker threads while the writer stays in order. Only the
// pixels are made ahead; labels, effects, palette decisions and the cancel check stay with the
// build loop on its own thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/dib_object.h"
#include "image/packed_dib.h"

namespace engine {

// Loads name into dib as a build does: with convert, in the frame format (width and height of 0
// take the picture's size and report it back), else as the file holds it. A file that vanished
// or cannot be read since it was listed is a failed load.
bool LoadBuildPicture(image::TDIBObject& dib, const std::string& name, bool convert, int bits,
                      int32_t& width, int32_t& height);

class TFramePrefetcher {
 public:
  struct Format {
    bool convert = true;  // to bits and the frame size; off: as the file holds it
    int bits = 24;
    int32_t width = 0;
    int32_t height = 0;
  };
  struct Result {
    bool loaded = false;
    bool jpeg = false;  // decoded from a JPEG file (the loop shows its status texts)
    image::TPackedDIB picture;
  };

  // threads: workers to start; 0 loads nothing ahead (Take then loads on the caller's thread).
  // The JPEG options are taken as they are now, so the workers never read the program's.
  TFramePrefetcher(std::vector<std::string> names, Format format, unsigned threads,
                   const image::TImageContext& images);
  ~TFramePrefetcher();
  TFramePrefetcher(const TFramePrefetcher&) = delete;
  TFramePrefetcher& operator=(const TFramePrefetcher&) = delete;

  // The picture of names[index]; indexes are taken in increasing order, any may be skipped.
  Result Take(size_t index);

  // Workers for a machine: one core stays with the writer; none on a single core.
  static unsigned DefaultThreads();

 private:
  struct Job {
    size_t index = 0;
    bool done = false;
    Result result;
  };
  Result LoadOne(const std::string& name) const;
  void Work();
  void Refill();  // queues jobs up to the look-ahead; called with the lock held

  std::vector<std::string> names_;
  Format format_;
  image::TJPEGSettings jpeg_;
  image::TImageContext images_;  // the program's, with jpeg_ for its JPEG options
  size_t ahead_;
  size_t nextToQueue_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<std::shared_ptr<Job>> queue_;     // not started yet
  std::deque<std::shared_ptr<Job>> inFlight_;  // queued or running, in index order
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine

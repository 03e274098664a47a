// Loads the next images of a build on worker threads while the writer stays in order. Only the
// pixels are made ahead; labels, effects, palette decisions and the cancel check stay with the
// build loop on its own thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/dib_object.h"
#include "image/jpeg.h"
#include "image/packed_dib.h"

namespace engine {

// Loads name into dib as a build does: with convert, in the frame format (width and height of 0
// take the picture's size and report it back), else as the file holds it. A file that vanished
// or cannot be read since it was listed is a failed load. For the build's own image object, on
// the build's thread.
bool LoadBuildPicture(image::TDIBObject& dib, const std::string& name, bool convert, int bits,
                      int32_t& width, int32_t& height);

class TFramePrefetcher {
 public:
  // Every picture is brought to this format; one that already has it comes as the file holds it.
  struct Format {
    int bits = 24;
    int32_t width = 0;
    int32_t height = 0;
    image::TJPEGDecodeSettings jpeg;  // a copy: the workers never read a record someone may edit
  };
  struct Result {
    bool loaded = false;
    bool jpeg = false;  // decoded from a JPEG file (the loop shows its status texts)
    const char* jpegFailure = image::kDecodeJPEGFailedText;  // why a JPEG file did not load
    image::TPixelSource source = image::TPixelSource::None;
    image::TPackedDIB picture;
    std::exception_ptr failure;  // what the load threw; the picture then did not load
  };
  // Makes one picture, filling spare's pixel block where it can; may throw, on any thread.
  using Loader = std::function<Result(const std::string& name, const Format& format,
                                      image::TSpareBlock spare)>;

  // threads: workers to start; 0 loads nothing ahead (Take then loads on the caller's thread).
  // At most two pictures a worker are loaded ahead of the one taken last.
  TFramePrefetcher(std::vector<std::string> names, Format format, unsigned threads,
                   Loader loader = LoadPicture);
  ~TFramePrefetcher();
  TFramePrefetcher(const TFramePrefetcher&) = delete;
  TFramePrefetcher& operator=(const TFramePrefetcher&) = delete;

  // The picture of names[index]; indexes are taken in increasing order, any may be skipped. What
  // a load threw comes back in failure, never on a worker's stack.
  Result Take(size_t index);

  // A picture the caller is done with: its pixel block serves a later picture of the same size.
  void Recycle(image::TPackedDIB picture);

  // The build's picture of a file without an image object: in the format, with no effect.
  static Result LoadPicture(const std::string& name, const Format& format,
                            image::TSpareBlock spare);

  // Workers for a machine: one a core, at most six; none on a single core. The writer needs
  // little of a core (it hands finished pictures to the file), so on two cores two workers
  // decode while it waits.
  static unsigned DefaultThreads();

 private:
  struct Job {
    size_t index = 0;
    bool done = false;
    Result result;
  };
  Result LoadCaught(const std::string& name, image::TSpareBlock spare) const noexcept;
  image::TSpareBlock TakeSpare();  // called with the lock held
  void Work();
  void Refill();  // queues jobs up to the look-ahead; called with the lock held

  std::vector<std::string> names_;
  Format format_;
  Loader loader_;
  size_t ahead_;
  size_t nextToQueue_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<std::shared_ptr<Job>> queue_;     // not started yet
  std::deque<std::shared_ptr<Job>> inFlight_;  // queued or running, in index order
  std::vector<image::TSpareBlock> spares_;     // recycled pixel blocks, at most the look-ahead
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine

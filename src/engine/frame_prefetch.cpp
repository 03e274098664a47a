#include "engine/frame_prefetch.h"

#include <algorithm>

#include "image/frame_loader.h"
#include "image/picture_kind.h"
#include "platform/base/cores.h"
#include "platform/base/files.h"

namespace engine {

unsigned TFramePrefetcher::DefaultThreads() {
  unsigned cores = platform::UsableCores();
  if (cores <= 1) return 0;
  return std::min(cores, 6u);
}

TFramePrefetcher::TFramePrefetcher(std::vector<std::string> names, Format format, unsigned threads,
                                   Loader loader)
    : names_(std::move(names)),
      format_(std::move(format)),
      loader_(std::move(loader)),
      ahead_(threads * 2) {
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  std::lock_guard lock(mutex_);
  Refill();
}

TFramePrefetcher::~TFramePrefetcher() {
  {
    // Jobs not yet started are dropped, but a picture already being loaded is finished before join
    // returns.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool LoadBuildPicture(image::TDIBObject& dib, const std::string& name, bool convert, int bits,
                      int32_t& width, int32_t& height) {
  try {
    // Without conversion, bits, width and height are neither used nor changed. Exceptions other
    // than FileError reach the caller.
    return convert ? dib.LoadFrame(name, bits, width, height) : dib.Load(name);
  } catch (const platform::FileError&) {
    return false;
  }
}

TFramePrefetcher::Result TFramePrefetcher::LoadPicture(const std::string& name,
                                                       const Format& format,
                                                       image::TSpareBlock spare) {
  Result r;
  r.jpeg = image::IsJpegName(name);  // as the image object decides
  // One surface per picture, never shared between threads.
  platform::Bitmap surface;
  int32_t w = format.width, h = format.height;
  try {
    r.source = image::LoadFramePicture(name, format.jpeg, format.bits, w, h, surface, r.picture,
                                       std::move(spare));
  } catch (const platform::FileError&) {
    r.source = image::TPixelSource::None;  // vanished or unreadable since it was listed
  }
  r.loaded = r.source != image::TPixelSource::None;
  if (r.jpeg && !r.loaded) r.jpegFailure = image::JPEGFailureText(name);  // here, off the loop
  return r;
}

// An exception leaving a thread's function would end the program, so it travels inside the Result
// to whoever takes the picture.
TFramePrefetcher::Result TFramePrefetcher::LoadCaught(const std::string& name,
                                                      image::TSpareBlock spare) const noexcept {
  try {
    return loader_(name, format_, std::move(spare));
  } catch (...) {  // memory or anything else: this picture fails, the build goes on
    Result r;
    r.failure = std::current_exception();
    return r;
  }
}

// Call with mutex_ held.
image::TSpareBlock TFramePrefetcher::TakeSpare() {
  if (spares_.empty()) return {};
  image::TSpareBlock spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

void TFramePrefetcher::Recycle(image::TPackedDIB picture) {
  image::TSpareBlock spare = picture.ReleaseBits();  // freed after the lock when not kept
  if (!spare.block) return;
  std::lock_guard lock(mutex_);
  // The cap keeps unused blocks from piling up; without workers ahead_ is 0, and one block is
  // still kept.
  if (spares_.size() < std::max<size_t>(ahead_, 1)) spares_.push_back(std::move(spare));
}

// Call with mutex_ held. A job sits in queue_ until a worker starts it and in inFlight_ until it
// is taken or skipped, so finished pictures count towards the limit too: 3 workers mean at most 6.
void TFramePrefetcher::Refill() {
  while (!workers_.empty() && inFlight_.size() < ahead_ && nextToQueue_ < names_.size()) {
    auto job = std::make_shared<Job>();
    job->index = nextToQueue_++;
    queue_.push_back(job);
    inFlight_.push_back(job);
    wake_.notify_one();  // one job, one worker: the others sleep on
  }
}

void TFramePrefetcher::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    const std::string& name = names_[job->index];
    image::TSpareBlock spare = TakeSpare();
    lock.unlock();
    Result r = LoadCaught(name, std::move(spare));
    lock.lock();
    job->result = std::move(r);
    job->done = true;
    finished_.notify_all();
  }
}

TFramePrefetcher::Result TFramePrefetcher::Take(size_t index) {
  std::unique_lock lock(mutex_);
  if (workers_.empty()) {
    image::TSpareBlock spare = TakeSpare();
    lock.unlock();
    return LoadCaught(names_.at(index), std::move(spare));
  }
  // Jobs for skipped indexes are dropped; their workers finish them unseen.
  while (!inFlight_.empty() && inFlight_.front()->index < index) {
    // Also taken out of queue_, so that a skipped job no worker has started is never loaded.
    auto& q = queue_;
    q.erase(std::remove(q.begin(), q.end(), inFlight_.front()), q.end());
    inFlight_.pop_front();
  }
  // With 3 workers and jobs 2..7 in flight, Take(50) empties the list, and Refill then queues
  // 50..55.
  if (inFlight_.empty() && nextToQueue_ <= index) {
    nextToQueue_ = index;  // everything before it was skipped: go on from here
    Refill();
  }
  // Reached when going back to an index already handed out or skipped; past the last name, at()
  // throws.
  if (inFlight_.empty() || inFlight_.front()->index != index) {
    image::TSpareBlock spare = TakeSpare();
    lock.unlock();
    return LoadCaught(names_.at(index), std::move(spare));
  }
  std::shared_ptr<Job> job = inFlight_.front();
  // The wait releases the mutex, which workers need to store their results.
  finished_.wait(lock, [&] { return job->done; });
  inFlight_.pop_front();
  Refill();
  return std::move(job->result);
}

}  // namespace engine

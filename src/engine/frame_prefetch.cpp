#include "engine/frame_prefetch.h"

#include <algorithm>

#include "platform/base/cores.h"
#include "platform/base/files.h"

namespace engine {

unsigned TFramePrefetcher::DefaultThreads() {
  unsigned cores = platform::UsableCores();
  if (cores <= 1) return 0;
  return std::min(cores - 1, 6u);
}

TFramePrefetcher::TFramePrefetcher(std::vector<std::string> names, Format format, unsigned threads,
                                   const image::TImageContext& images)
    : names_(std::move(names)),
      format_(format),
      jpeg_(images.JPEG),
      images_{images.TempFiles, jpeg_, images.Random},
      ahead_(threads * 2) {
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  std::lock_guard lock(mutex_);
  Refill();
}

TFramePrefetcher::~TFramePrefetcher() {
  {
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
    return convert ? dib.LoadFrame(name, bits, width, height) : dib.Load(name);
  } catch (const platform::FileError&) {
    return false;
  }
}

TFramePrefetcher::Result TFramePrefetcher::LoadOne(const std::string& name) const {
  Result r;
  r.jpeg = image::UpperExtension(name) == ".JPG";  // as the image object decides
  image::TDIBObject dib(images_);  // one per image: its surface and state are never shared
  int32_t w = format_.width, h = format_.height;
  r.loaded = LoadBuildPicture(dib, name, format_.convert, format_.bits, w, h);
  if (r.loaded) r.picture = std::move(dib.Image);
  return r;
}

void TFramePrefetcher::Refill() {
  while (!workers_.empty() && inFlight_.size() < ahead_ && nextToQueue_ < names_.size()) {
    auto job = std::make_shared<Job>();
    job->index = nextToQueue_++;
    queue_.push_back(job);
    inFlight_.push_back(job);
  }
  wake_.notify_all();
}

void TFramePrefetcher::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    const std::string& name = names_[job->index];
    lock.unlock();
    Result r = LoadOne(name);
    lock.lock();
    job->result = std::move(r);
    job->done = true;
    finished_.notify_all();
  }
}

TFramePrefetcher::Result TFramePrefetcher::Take(size_t index) {
  if (workers_.empty()) return LoadOne(names_.at(index));
  std::unique_lock lock(mutex_);
  // Jobs for skipped indexes are dropped; their workers finish them unseen.
  while (!inFlight_.empty() && inFlight_.front()->index < index) {
    auto& q = queue_;
    q.erase(std::remove(q.begin(), q.end(), inFlight_.front()), q.end());
    inFlight_.pop_front();
  }
  if (inFlight_.empty() && nextToQueue_ <= index) {
    nextToQueue_ = index;  // everything before it was skipped: go on from here
    Refill();
  }
  if (inFlight_.empty() || inFlight_.front()->index != index) {
    lock.unlock();
    return LoadOne(names_.at(index));
  }
  std::shared_ptr<Job> job = inFlight_.front();
  finished_.wait(lock, [&] { return job->done; });
  inFlight_.pop_front();
  Refill();
  return std::move(job->result);
}

}  // namespace engine

#include "engine/frame_import.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/parallel_frames.h"
#include "engine/worker_failure.h"
#include "image/dib_object.h"
#include "image/picture_kind.h"
#include "platform/base/cores.h"
#include "platform/base/files.h"
#include "platform/services/diagnostics.h"

namespace engine {
namespace {

// Writes the imported frames on a thread of its own while the next ones are decoded. Frames wait
// in a short queue, so memory stays bounded however long the AVI is.
class TFrameSaver {
 public:
  // probe is called on the writing thread with each frame's index.
  TFrameSaver(const image::TJPEGEncodeSettings& jpeg, TWorkerProbe probe)
      : jpeg_(jpeg), probe_(std::move(probe)), thread_([this] { Run(); }) {}
  ~TFrameSaver() { Finish(); }

  // The BMP file data of one frame, to be written under name (as JPEG for a ".JPG" name). Once
  // the writing thread has ended by a failure, frames are no longer saved.
  void Save(size_t index, std::string name, std::vector<uint8_t> bmp) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return endedBy_ || queue_.size() < kQueued; });
    if (endedBy_) {
      failures_.push_back({index, endedBy_});
      return;
    }
    queue_.push_back({index, std::move(name), std::move(bmp)});
    work_.notify_one();
  }
  // Waits for every queued frame; then Saved() tells which were written.
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      if (done_) return;
      done_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  const std::vector<bool>& Saved() const { return saved_; }
  // The frames (by index) whose writing threw, or that the thread left when it ended by a
  // failure, with the exception; in the order they failed.
  const std::vector<std::pair<size_t, std::exception_ptr>>& Failures() const { return failures_; }

 private:
  static constexpr size_t kQueued = 4;
  struct Item {
    size_t index;
    std::string name;
    std::vector<uint8_t> bmp;
  };

  bool Write(const Item& item) const {
    try {
      if (image::IsJpegName(item.name)) {
        std::vector<uint8_t> jpeg;
        if (!image::EncodeJPEGStream(item.bmp, jpeg, jpeg_)) return false;
        platform::WriteWholeFile(item.name, jpeg);
      } else {
        platform::WriteWholeFile(item.name, item.bmp);
      }
      return true;
    } catch (const platform::FileError&) {
      return false;  // a frame that cannot be saved is skipped
    }
  }

  // The thread's entry point.
  void Run() {
    if (std::exception_ptr failure = CatchAll([&] { WriteQueued(); })) {
      std::lock_guard lock(mutex_);
      endedBy_ = failure;
      for (const Item& item : queue_) failures_.push_back({item.index, failure});
      queue_.clear();
      room_.notify_all();
    }
  }

  void WriteQueued() {
    if (probe_) probe_(-1);
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return done_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Item item = std::move(queue_.front());
      queue_.pop_front();
      room_.notify_one();
      lock.unlock();
      bool ok = false;
      // A frame that throws is not saved; the next ones still are.
      std::exception_ptr failure = CatchAll([&] {
        if (probe_) probe_(static_cast<int32_t>(item.index));
        ok = Write(item);
      });
      lock.lock();
      if (saved_.size() <= item.index) saved_.resize(item.index + 1, false);
      saved_[item.index] = ok;
      if (failure) failures_.push_back({item.index, failure});
    }
  }

  const image::TJPEGEncodeSettings jpeg_;  // a copy: the thread never reads the program's
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Item> queue_;
  std::vector<bool> saved_;
  std::vector<std::pair<size_t, std::exception_ptr>> failures_;
  bool done_ = false;
  std::exception_ptr endedBy_;  // the failure that ended the thread before it was done
  TWorkerProbe probe_;
  std::thread thread_;
};

}  // namespace

int TFrameImport::ImportFrames(const std::string& aviName, TFrameList& list) {
  image::ShowStatus(&controls_.Label3, "File: Opening " + aviName + " ... ");
  image::ShowStatus(&controls_.Label1, "Importing Image: ?");
  image::ShowStatus(&controls_.Label2, "Total Images: ?");
  controls_.Caption.SetCaption("Importing");
  names_.clear();
  std::vector<std::string> tried;
  std::vector<int32_t> frameOf;  // the frame number of each tried name
  // A worker's failure is a frame that was not imported, as a frame that does not decode or
  // cannot be written; its reason goes to the diagnostics, here, on the import's own thread.
  auto report = [&](int32_t frame, const std::exception_ptr& failure) {
    platform::diagnostics().Report("Frame " + std::to_string(frame + 1) + " of " + aviName +
                                   " was not imported: " + FailureText(failure));
  };
  {
    TFrameSaver saver(jpeg_, Probes.write);
    if (reader_.Open(aviName) && reader_.HasVideo) {
      image::ShowStatus(&controls_.Label3, "File: " + aviName);
      image::ShowStatus(&controls_.Label2, "Total Images: " + std::to_string(reader_.FrameCount));
      // Frames that depend on no other decode side by side; the rest in order, here.
      std::unique_ptr<TParallelFrames> ahead;
      unsigned threads = std::min(platform::UsableCores(), 5u);
      if (threads > 1 && EveryFrameIsKey(reader_.VideoStream.get(), reader_.FrameCount))
        ahead = std::make_unique<TParallelFrames>(aviName, reader_.FrameCount, threads - 1,
                                                  Probes.decode);
      for (int32_t i = 0; i < reader_.FrameCount; ++i) {
        int percent = static_cast<int>(static_cast<double>(i + 1) / reader_.FrameCount * 100);
        if (percent > 0) controls_.Gauge1.SetProgress(percent);
        std::string name = tempFiles_.MakeTempFileName();
        image::ShowStatus(&controls_.Label1, "Importing Image: " + std::to_string(i + 1));
        image::TPackedDIB picture;
        std::vector<uint8_t> bmp;
        std::exception_ptr failure;
        bool got = ahead ? ahead->Take(i, bmp, &failure)
                         : reader_.GetFrame(i, picture) && picture.SaveToStream(bmp);
        if (failure) report(i, failure);
        if (got) {
          saver.Save(tried.size(), name, std::move(bmp));
          tried.push_back(name);
          frameOf.push_back(i);
        }
        platform::services().ProcessMessages();
        if (Cancelled) break;
      }
    }
    saver.Finish();
    for (const auto& [k, failure] : saver.Failures()) report(frameOf[k], failure);
    for (size_t k = 0; k < tried.size(); ++k)
      if (k < saver.Saved().size() && saver.Saved()[k]) names_.push_back(tried[k]);
  }
  reader_.Close();
  for (const std::string& name : names_) list.AppendFrame(name);
  return static_cast<int>(names_.size());
}

}  // namespace engine

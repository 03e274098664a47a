// The read-ahead of builds and imports: items come back in list order however the workers
// finish, an item whose work throws fails alone, and an object dropped early waits only for the
// work under way, frees what was made ahead and never hangs. Every test sets its own worker
// count, so the workers run side by side on a machine of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame_prefetch.h"
#include "engine/parallel_frames.h"
#include "engine/worker_failure.h"
#include "platform/avifile/avifile.h"
#include "support/bmp_fixtures.h"
#include "support/test_support.h"

using engine::FailureText;
using engine::TFramePrefetcher;
using engine::TParallelFrames;

namespace {

// Items the workers reached, in the order they reached them, for the test thread to wait on; and
// a gate that holds workers back until the test opens it. A wait that is never answered fails the
// test after a while instead of hanging it, and the waits after it give up at once.
class TLog {
 public:
  void Add(int64_t item) {
    std::lock_guard lock(mutex_);
    items_.push_back(item);
    changed_.notify_all();
  }
  void AwaitItem(int64_t item) {
    Await([&] { return std::find(items_.begin(), items_.end(), item) != items_.end(); },
          "item " + std::to_string(item));
  }
  void AwaitCount(size_t count) {
    Await([&] { return items_.size() >= count; }, std::to_string(count) + " items");
  }
  std::vector<int64_t> Items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void AwaitOpen() {
    Await([&] { return open_; }, "the gate");
  }

 private:
  template <class Ready>
  void Await(Ready ready, const std::string& what) {
    std::unique_lock lock(mutex_);
    if (broken_ || changed_.wait_for(lock, std::chrono::seconds(20), ready)) return;
    broken_ = true;
    ADD_FAILURE() << "waited in vain for " << what;
  }
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int64_t> items_;
  bool open_ = false;
  bool broken_ = false;
};

size_t Position(const std::vector<int64_t>& items, int64_t item) {
  return static_cast<size_t>(std::find(items.begin(), items.end(), item) - items.begin());
}

// A failure holding a share of a token, so that a test sees when the last copy is gone.
struct TTokenError : std::runtime_error {
  TTokenError(const std::string& what, std::shared_ptr<int> share)
      : std::runtime_error(what), token(std::move(share)) {}
  std::shared_ptr<int> token;
};

// A worker failure's text, "" for none.
std::string Text(const std::exception_ptr& failure) {
  return failure ? FailureText(failure) : "";
}

// An AVI of uncompressed 8x4 24-bit key frames; every pixel byte of frame i is Shade(i).
constexpr int32_t kFrameBytes = 8 * 4 * 3;
uint8_t Shade(int32_t i) {
  return static_cast<uint8_t>(i * 29 + 7);
}

std::string WriteAvi(const testing_support::TempDir& dir, int32_t frames) {
  using namespace platform;
  const std::string path = dir.File("frames.avi");
  AviFileRef file;
  EXPECT_EQ(AVIFileOpen(file.put(), path, OF_WRITE | OF_CREATE), AVIERR_OK);
  AVISTREAMINFO info;
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 25;
  info.rcFrame = RECT{0, 0, 8, 4};
  AviStreamRef stream;
  EXPECT_EQ(AVIFileCreateStream(file.get(), stream.put(), &info), AVIERR_OK);
  BITMAPINFOHEADER format{40, 8, 4, 1, 24, BI_RGB, kFrameBytes, 0, 0, 0, 0};
  EXPECT_EQ(AVIStreamSetFormat(stream.get(), 0, &format, sizeof format), AVIERR_OK);
  for (int32_t i = 0; i < frames; ++i) {
    const std::vector<uint8_t> pixels(kFrameBytes, Shade(i));
    EXPECT_EQ(AVIStreamWrite(stream.get(), i, 1, pixels.data(), kFrameBytes, AVIIF_KEYFRAME,
                             nullptr, nullptr),
              AVIERR_OK);
  }
  return path;  // the stream, then the file, are released here: headers and index written
}

// BMP file data holding frame i of that AVI.
bool IsFrame(const std::vector<uint8_t>& bmp, int32_t i) {
  return bmp.size() == 54 + kFrameBytes &&
         std::all_of(bmp.begin() + 54, bmp.end(), [&](uint8_t b) { return b == Shade(i); });
}

TFramePrefetcher::Result Picture(int32_t width) {
  TFramePrefetcher::Result r;
  r.loaded = true;
  r.picture.Width = width;
  return r;
}

}  // namespace

TEST(ReadAhead, PicturesComeBackInListOrderHoweverTheLoadsFinish) {
  // In each run of `threads` neighbours the loads finish last to first: a load waits until the
  // next one of its run has finished. Some loads throw, after the same wait.
  auto fails = [](size_t i) { return i % 7 == 3; };
  for (unsigned threads : {2u, 3u, 4u}) {
    SCOPED_TRACE(threads);
    const size_t count = 4 * threads + 2;
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(std::to_string(i));
    TLog finished;
    auto loader = [&](const std::string& name, const TFramePrefetcher::Format&,
                      image::TSpareBlock) {
      const size_t i = std::stoul(name);
      if ((i + 1) % threads != 0 && i + 1 < count) finished.AwaitItem(static_cast<int64_t>(i + 1));
      finished.Add(static_cast<int64_t>(i));
      if (fails(i)) throw std::runtime_error("load " + name);
      return Picture(static_cast<int32_t>(i));
    };
    {
      TFramePrefetcher ahead(names, {}, threads, loader);
      for (size_t i = 0; i < count; ++i) {
        TFramePrefetcher::Result r = ahead.Take(i);
        EXPECT_EQ(r.loaded, !fails(i)) << i;
        EXPECT_EQ(Text(r.failure), fails(i) ? "load " + names[i] : "") << i;
        if (r.loaded) {
          EXPECT_EQ(r.picture.Width, static_cast<int32_t>(i));
        }
      }
    }
    const std::vector<int64_t> order = finished.Items();
    ASSERT_EQ(order.size(), count);  // each picture loaded once
    for (size_t i = 0; i + 1 < count; ++i) {
      if ((i + 1) % threads != 0) {
        EXPECT_LT(Position(order, static_cast<int64_t>(i + 1)),
                  Position(order, static_cast<int64_t>(i)))
            << i;
      }
    }
  }
}

TEST(ReadAhead, DecodedFramesComeBackInOrderHoweverTheDecodersFinish) {
  testing_support::TempDir dir;
  const int32_t count = 30;
  const std::string avi = WriteAvi(dir, count);
  auto fails = [](int32_t i) { return i % 7 == 3; };
  for (unsigned threads : {2u, 3u, 4u}) {
    SCOPED_TRACE(threads);
    // Decoder k takes frames k, k + t, k + 2t, ... A decoder other than the last starts on its
    // frame i only once the next decoder finished frame i + 1 and went on to its next frame, so
    // in each round the frames are done last to first. Some frames throw, after the same wait.
    const int32_t t = static_cast<int32_t>(threads);
    TLog started;
    auto probe = [&](int32_t i) {
      if (i < 0) return;  // a decoder starting
      started.Add(i);
      if (i % t != t - 1 && i + 1 + t < count) started.AwaitItem(i + 1 + t);
      if (fails(i)) throw std::runtime_error("frame " + std::to_string(i));
    };
    TParallelFrames ahead(avi, count, threads, probe);
    for (int32_t i = 0; i < count; ++i) {
      std::vector<uint8_t> bmp;
      std::exception_ptr failure;
      EXPECT_EQ(ahead.Take(i, bmp, &failure), !fails(i)) << i;
      EXPECT_EQ(Text(failure), fails(i) ? "frame " + std::to_string(i) : "") << i;
      if (!fails(i)) {
        EXPECT_TRUE(IsFrame(bmp, i)) << i;
      }
    }
    EXPECT_EQ(started.Items().size(), static_cast<size_t>(count));  // each frame decoded once
  }
}

TEST(ReadAhead, ADecoderThatCannotStartLosesItsOwnFramesOnly) {
  testing_support::TempDir dir;
  const int32_t count = 12;
  const std::string avi = WriteAvi(dir, count);
  const unsigned threads = 3;
  // The first decoder to start throws; which one that is, is up to the scheduler.
  std::atomic<int> starts{0};
  auto probe = [&](int32_t i) {
    if (i < 0 && starts++ == 0) throw std::runtime_error("no decoder");
  };
  TParallelFrames ahead(avi, count, threads, probe);
  std::vector<int32_t> lost;
  for (int32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> bmp;
    std::exception_ptr failure;
    if (ahead.Take(i, bmp, &failure)) {
      EXPECT_TRUE(IsFrame(bmp, i)) << i;
      EXPECT_FALSE(failure) << i;
    } else {
      EXPECT_EQ(Text(failure), "no decoder") << i;
      lost.push_back(i);
    }
  }
  // Exactly the frames of one decoder: k, k + 3, k + 6, k + 9.
  ASSERT_EQ(lost.size(), 4u);
  for (size_t k = 0; k < lost.size(); ++k)
    EXPECT_EQ(lost[k], lost[0] + static_cast<int32_t>(k * threads));

  // A file that went away: every frame fails, none with an exception, and nothing waits forever.
  TParallelFrames gone(dir.File("gone.avi"), 5, 2);
  for (int32_t i = 0; i < 5; ++i) {
    std::vector<uint8_t> bmp;
    std::exception_ptr failure;
    EXPECT_FALSE(gone.Take(i, bmp, &failure)) << i;
    EXPECT_FALSE(failure) << i;
  }
}

// Dropping the object is how a build or an import stops early. Its destructor must wait for the
// work under way (it uses the object's state) and no more, and free every item made ahead.
struct TStopCase {
  const char* what;
  int64_t taken;  // items taken before the object is dropped
  bool held;      // items from `taken` on wait at the gate until the object is being dropped
};
const TStopCase kStopCases[] = {
    {"work under way", 4, true},
    {"items made and not taken", 0, false},
};

// Drops `object` on a thread of its own. Held work is let go only after a pause, so a destructor
// that did not wait for it would return first and show; one that waits passes either way. Every
// item started must have finished by the time the destructor returns; the items started, sorted.
template <class T>
std::vector<int64_t> DropAndExpectNothingLeftRunning(std::unique_ptr<T>& object, bool held,
                                                     TLog& gate, TLog& started, TLog& finished) {
  std::vector<int64_t> done;
  std::thread drop([&] {
    object.reset();
    done = finished.Items();
  });
  if (held) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
  }
  drop.join();
  std::vector<int64_t> began = started.Items();
  std::sort(began.begin(), began.end());
  std::sort(done.begin(), done.end());
  EXPECT_EQ(done, began) << "work still ran after the destructor returned";
  return began;
}

TEST(ReadAhead, APrefetcherDroppedEarlyWaitsForTheLoadsUnderWayAndFreesTheRest) {
  const unsigned threads = 3;
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back(std::to_string(i));
  fixtures::BmpSpec spec;
  spec.width = 64;
  spec.height = 64;
  spec.pixels.assign(64 * 64 * 3, 0x5a);
  const std::vector<uint8_t> bmp = fixtures::MakeBmp(spec);
  for (const TStopCase& c : kStopCases) {
    SCOPED_TRACE(c.what);
    TLog started, finished, gate;
    auto token = std::make_shared<int>(0);
    // Even pictures fail holding a share of the token, odd ones hold a pixel block of their own.
    auto loader = [&](const std::string& name, const TFramePrefetcher::Format&,
                      image::TSpareBlock) {
      const int64_t i = std::stoll(name);
      started.Add(i);
      if (c.held && i >= c.taken) gate.AwaitOpen();
      finished.Add(i);
      if (i % 2 == 0) throw TTokenError("made ahead", token);
      TFramePrefetcher::Result r;
      r.loaded = r.picture.LoadFromStream(bmp);
      return r;
    };
    auto ahead =
        std::make_unique<TFramePrefetcher>(names, TFramePrefetcher::Format{}, threads, loader);
    for (int64_t i = 0; i < c.taken; ++i)
      EXPECT_EQ(ahead->Take(static_cast<size_t>(i)).loaded, i % 2 == 1) << i;
    // Every worker busy (held at the gate) or done with a picture nobody took.
    (c.held ? started : finished).AwaitCount(static_cast<size_t>(c.taken) + threads);
    const std::vector<int64_t> began =
        DropAndExpectNothingLeftRunning(ahead, c.held, gate, started, finished);
    // Workers load at most two pictures each ahead of the last one taken.
    EXPECT_LE(began.size(), static_cast<size_t>(c.taken) + 2 * threads);
    EXPECT_EQ(token.use_count(), 1) << "a failure made ahead was kept";
  }
}

TEST(ReadAhead, ParallelFramesDroppedEarlyWaitForTheFramesUnderWayAndFreeTheRest) {
  testing_support::TempDir dir;
  const int32_t count = 200;
  const std::string avi = WriteAvi(dir, count);
  const unsigned threads = 3;
  for (const TStopCase& c : kStopCases) {
    SCOPED_TRACE(c.what);
    TLog started, finished, gate;
    auto token = std::make_shared<int>(0);
    // Even frames fail holding a share of the token.
    auto probe = [&](int32_t i) {
      if (i < 0) return;
      started.Add(i);
      if (c.held && i >= c.taken) gate.AwaitOpen();
      finished.Add(i);
      if (i % 2 == 0) throw TTokenError("decoded ahead", token);
    };
    auto ahead = std::make_unique<TParallelFrames>(avi, count, threads, probe);
    for (int32_t i = 0; i < c.taken; ++i) {
      std::vector<uint8_t> bmp;
      EXPECT_EQ(ahead->Take(i, bmp), i % 2 == 1) << i;
    }
    (c.held ? started : finished).AwaitCount(static_cast<size_t>(c.taken) + threads);
    const std::vector<int64_t> began =
        DropAndExpectNothingLeftRunning(ahead, c.held, gate, started, finished);
    // The decoders stay within 16 frames of the last one taken.
    EXPECT_LT(began.back(), c.taken + 16);
    EXPECT_EQ(token.use_count(), 1) << "a failure decoded ahead was kept";
  }
}

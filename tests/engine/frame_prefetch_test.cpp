// The build's read-ahead: pictures made on worker threads without image objects.
#include "engine/frame_prefetch.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>

#include "build_fixture.h"
#include "image/jpeg.h"
#include "support/bmp_fixtures.h"

using namespace engine_testing;
using engine::TFramePrefetcher;
using image::TPixelSource;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// A different colour in every pixel of a 16 x 8 picture, so that a lost or turned row shows.
uint32_t Varied(int x, int y, int seed) {
  return testing_support::Pack({static_cast<uint8_t>(x * 16 + y + seed),
                                static_cast<uint8_t>(255 - y * 20 - seed),
                                static_cast<uint8_t>(x * y * 3 + 2 * seed)});
}

// The same picture as a top-down 24-bit BMP file.
std::string TopDownBmp(int seed) {
  fixtures::BmpSpec s;
  s.width = 16;
  s.height = -8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t v = Varied(x, y, seed);
      for (int k = 0; k < 3; ++k) s.pixels.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
  return fixtures::AsString(fixtures::MakeBmp(s));
}

// And as an uncompressed 24-bit Targa file, bottom row first.
std::string Targa(int seed) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 16;
  t[14] = 8;
  t[16] = 24;
  for (int y = 7; y >= 0; --y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t v = Varied(x, y, seed);
      for (int k = 0; k < 3; ++k) t += static_cast<char>(v >> (8 * k));
    }
  return t;
}

}  // namespace

TEST_F(BuildTest, FramesAlreadyInTheStreamFormatGoStraightFromTheFileAndMakeTheSameFile) {
  REQUIRE_JUDGE("ffmpeg", "ffprobe");
  // Three pictures in four forms: 24-bit bottom-up BMP files are the frames as they stand; 32-bit
  // ones go through the surface; top-down and Targa files are rearranged.
  struct Form {
    const char* name;
    TPixelSource source;
  } forms[] = {{"rows", TPixelSource::FileRows},
               {"surface", TPixelSource::Converted},
               {"top-down", TPixelSource::Decoded},
               {"targa", TPixelSource::Decoded}};
  std::string reference;
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    const std::string form = f.name;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      std::string path = dir.File(form + std::to_string(i) + (form == "targa" ? ".tga" : ".bmp"));
      if (form == "rows" || form == "surface")
        testing_support::WriteBmp(path, 16, 8, form == "rows" ? 24 : 32,
                                  [i](int x, int y) { return Varied(x, y, i); });
      else
        WriteFile(path, form == "targa" ? Targa(i) : TopDownBmp(i));
      names.push_back(path);
    }
    {
      TFramePrefetcher ahead(names, {24, 16, 8, {}}, 2);
      for (size_t i = 0; i < names.size(); ++i) {
        TFramePrefetcher::Result r = ahead.Take(i);
        EXPECT_TRUE(r.loaded);
        EXPECT_EQ(r.source, f.source) << i;
      }
    }
    settings.BitsPerPixel = 24;
    settings.FrameWidth = settings.FrameHeight = 0;
    ListBuild(names, {1, 2, 1});
    ASSERT_FALSE(session.BuildCancelled);
    const std::string avi = ReadFile(Avi());
    if (reference.empty()) {
      reference = avi;
      EXPECT_EQ(testing_support::ProbeErrors(Avi()), "");
      auto frames = testing_support::DecodeFrames(Avi(), 16, 8);
      ASSERT_FALSE(frames.empty());
      const uint32_t corner = Varied(15, 7, 2);  // the last picture's bottom right pixel
      EXPECT_EQ(frames.back()[8 * 16 - 1],
                (Rgb{static_cast<uint8_t>(corner >> 16), static_cast<uint8_t>(corner >> 8),
                     static_cast<uint8_t>(corner)}));
    } else {
      EXPECT_TRUE(avi == reference) << "the AVI differs from the one of the file's own rows";
    }
  }
}

TEST_F(BuildTest, ReadAheadWorkersNeverCreateNorDeleteTheScratchFile) {
  REQUIRE_JUDGE("ffprobe");
  const std::string scratch = program.tempFiles.WindowsTempBitmapPath();
  WriteFile(scratch, "sentinel");
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    names.push_back(Solid("solid" + n + ".bmp", i % 2 ? kRed : kBlue, i % 2 ? 8 : 24));
    names.push_back(dir.File("targa" + n + ".TGA"));
    WriteFile(names.back(), Targa(i));
    std::vector<uint8_t> jpeg;
    const std::string bmp = TopDownBmp(i);
    ASSERT_TRUE(image::EncodeJPEGStream(std::vector<uint8_t>(bmp.begin(), bmp.end()), jpeg, {}));
    names.push_back(dir.File("photo" + n + ".jpg"));
    WriteFile(names.back(), fixtures::AsString(jpeg));
  }
  // A frame size of 0 x 0 keeps each picture's own size.
  for (int32_t size : {32, 0})
    for (int bits : {24, 8}) {
      TFramePrefetcher ahead(names, {bits, size, size / 2, {}}, 4);
      for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(ahead.Take(i).loaded) << names[i];
    }
  EXPECT_EQ(ReadFile(scratch), "sentinel");

  // A whole build, with the read-ahead threads this machine gets.
  ListBuild(names, std::vector<int>(names.size(), 1));
  EXPECT_FALSE(session.BuildCancelled);
  EXPECT_EQ(testing_support::Probe(Avi(), "v:0", "nb_frames"), std::to_string(names.size()));
  EXPECT_EQ(ReadFile(scratch), "sentinel");
}

TEST(FramePrefetch, WhatALoadThrowsComesBackAsAFailedPicture) {
  const std::vector<std::string> names = {"ok", "memory", "ok", "error", "other", "ok", "ok"};
  auto loader = [](const std::string& name, const TFramePrefetcher::Format&, image::TSpareBlock) {
    if (name == "memory") throw std::bad_alloc();
    if (name == "error") throw std::runtime_error("broken");
    if (name == "other") throw 42;
    TFramePrefetcher::Result r;
    r.loaded = true;
    return r;
  };
  auto thrown = [](const std::exception_ptr& e) -> std::string {
    if (!e) return "";
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      return "memory";
    } catch (const std::runtime_error&) {
      return "error";
    } catch (...) {
      return "other";
    }
  };
  for (unsigned threads : {0u, 1u, 4u}) {
    SCOPED_TRACE(threads);
    TFramePrefetcher ahead(names, {}, threads, loader);
    for (size_t i = 0; i < names.size(); ++i) {
      TFramePrefetcher::Result r = ahead.Take(i);
      EXPECT_EQ(r.loaded, names[i] == "ok") << i;
      EXPECT_EQ(thrown(r.failure), names[i] == "ok" ? "" : names[i]) << i;
    }
  }
}

TEST_F(BuildTest, APictureDoneWithLendsItsPixelBlockToALaterOne) {
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) names.push_back(Solid("f" + std::to_string(i) + ".bmp", kGreen));
  // Each load waits until the test lets its index through, so the order of events is fixed.
  std::mutex m;
  std::condition_variable cv;
  size_t gate = 0;
  auto open = [&](size_t to) {
    std::lock_guard lock(m);
    gate = to;
    cv.notify_all();
  };
  auto loader = [&](const std::string& name, const TFramePrefetcher::Format& f,
                    image::TSpareBlock spare) {
    const size_t index =
        static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return gate >= index; });
    lock.unlock();
    return TFramePrefetcher::LoadPicture(name, f, std::move(spare));
  };
  // With one worker, the load of picture i + 2 starts after picture i was handed back; without
  // workers, the next load does.
  for (unsigned threads : {0u, 1u}) {
    SCOPED_TRACE(threads);
    open(threads ? 0 : names.size());
    TFramePrefetcher ahead(names, {24, 16, 8, {}}, threads, loader);
    struct Opener {
      std::function<void()> f;
      ~Opener() { f(); }
    } release{[&] { open(names.size()); }};  // never leaves a worker waiting
    std::vector<const uint8_t*> blocks;
    for (size_t i = 0; i < names.size(); ++i) {
      TFramePrefetcher::Result r = ahead.Take(i);
      ASSERT_TRUE(r.loaded);
      const size_t lent = threads ? 2 : 1;
      if (i >= lent) {
        EXPECT_EQ(r.picture.Bits, blocks[i - lent]) << i;
      }
      blocks.push_back(r.picture.Bits);
      ahead.Recycle(std::move(r.picture));
      if (threads) open(i + 1);
    }
  }
}

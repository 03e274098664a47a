// Writing 300 uncompressed 1280x720 24-bit frames through the AVI file services against writing
// the same frame bytes with one write() per frame, to the same folder.
// Usage: avi_write_bench FOLDER [ROUNDS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/avifile/avifile.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

// Writes the same in-memory frames by two routes and compares the median times. Each round deletes
// and rewrites both files, and a negative time from either writer ends the program with status 1.
// After the rounds the last AVI is opened again and its stream length checked, so a file with the
// wrong number of frames fails however quick it was. The exit status is 0 only when the AVI route
// reaches nine tenths of the plain speed.
constexpr int kW = 1280, kH = 720, kFrames = 300;
// Starting with size_t keeps the whole product in that type: 1280 * 720 * 3 = 2,764,800 bytes. A
// row is 3,840 bytes, a multiple of four, so the DIB rows need no padding.
constexpr size_t kFrameBytes = size_t{kW} * kH * 3;

static double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

static double WriteAvi(const std::string& path, std::vector<std::string>& frames) {
  unlink(path.c_str());
  const auto t0 = Clock::now();
  AviFileRef f;
  if (AVIFileOpen(f.put(), path, OF_WRITE | OF_CREATE) != AVIERR_OK) return -1;
  AVISTREAMINFO info;
  info.fccType = streamtypeVIDEO;
  // The frame rate is dwRate / dwScale, here 25 / 1 = 25 frames per second.
  info.dwScale = 1;
  info.dwRate = 25;
  info.rcFrame = RECT{0, 0, kW, kH};
  AviStreamRef s;
  if (AVIFileCreateStream(f.get(), s.put(), &info) != AVIERR_OK) return -1;
  BITMAPINFOHEADER bi{40, kW, kH, 1, 24, BI_RGB, static_cast<uint32_t>(kFrameBytes), 0, 0, 0, 0};
  if (AVIStreamSetFormat(s.get(), 0, &bi, sizeof(bi)) != AVIERR_OK) return -1;
  for (int k = 0; k < kFrames; ++k) {
    const std::string& frame = frames[static_cast<size_t>(k)];
    if (AVIStreamWrite(s.get(), k, 1, frame.data(), static_cast<int32_t>(frame.size()),
                       AVIIF_KEYFRAME, nullptr, nullptr) != AVIERR_OK)
      return -1;
  }
  // Both references are dropped before the clock is read, so the cost of finishing the file is
  // part of the result.
  s.reset();
  f.reset();  // finishes the file: headers and index
  return Seconds(t0, Clock::now());
}

static double WritePlain(const std::string& path, std::vector<std::string>& frames) {
  unlink(path.c_str());
  const auto t0 = Clock::now();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  for (const std::string& frame : frames) {
    // A short write counts as a failure and is not resumed, so one frame is exactly one call.
    if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return -1;
  }
  close(fd);
  return Seconds(t0, Clock::now());
}

static double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this takes the upper of the two middle values: index 2 of 4. The list must
  // not be empty, which the minimum of one round ensures.
  return v[v.size() / 2];
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  std::vector<std::string> frames;
  for (int k = 0; k < kFrames; ++k) {
    std::string f(kFrameBytes, '\0');
    // Touches one byte in each 4096, 675 per frame. As i is a multiple of 256, the cast leaves
    // only the low byte of k: frame 257 is marked with 1.
    for (size_t i = 0; i < f.size(); i += 4096) f[i] = static_cast<char>(k + i);
    frames.push_back(std::move(f));
  }
  const std::string avi = dir + "/bench.avi", raw = dir + "/bench.raw";
  std::vector<double> a, p;
  for (int r = 0; r < rounds; ++r) {  // alternate so both see the same disk state
    p.push_back(WritePlain(raw, frames));
    a.push_back(WriteAvi(avi, frames));
    if (a.back() < 0 || p.back() < 0) {
      std::fprintf(stderr, "a write failed\n");
      return 1;
    }
  }
  // The file must be a whole AVI of 300 frames.
  {
    AviFileRef f;
    AviStreamRef s;
    if (AVIFileOpen(f.put(), avi, OF_READ) != AVIERR_OK ||
        AVIFileGetStream(f.get(), s.put(), streamtypeVIDEO, 0) != AVIERR_OK ||
        AVIStreamLength(s.get()) != kFrames) {
      std::fprintf(stderr, "the AVI does not read back\n");
      return 1;
    }
  }
  unlink(avi.c_str());
  unlink(raw.c_str());
  const double mb = kFrames * static_cast<double>(kFrameBytes) / 1e6;
  const double ta = Median(a), tp = Median(p);
  std::printf("frames: %d x %zu bytes (%.0f MB), median of %d rounds\n", kFrames, kFrameBytes, mb,
              rounds);
  std::printf("AVI file services: %8.1f ms  %8.1f MB/s\n", ta * 1e3, mb / ta);
  std::printf("write() per frame: %8.1f ms  %8.1f MB/s\n", tp * 1e3, mb / tp);
  // Both routes write the same amount, so the size cancels out and the throughput ratio is the
  // times inverted: 0.9 s plain against 1.0 s for the AVI gives 0.900.
  std::printf("throughput ratio (AVI / write): %.3f (goal >= 0.90)\n", tp / ta);
  return tp / ta >= 0.9 ? 0 : 1;
}

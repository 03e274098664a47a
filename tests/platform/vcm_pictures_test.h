// Small DIB pictures made in code for the codec and AVI service tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/base/avi_types.h"

namespace vcm_test {

using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

struct Rgb {
  int r, g, b;
};

inline size_t Stride(int w, int bits) {
  return static_cast<size_t>(((w * bits + 31) / 32) * 4);
}

// Header and (for 8 bits) a smooth 256-colour table.
inline std::vector<uint8_t> Format(int w, int h, int bits, int paletteShift = 0) {
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof(bi);
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = static_cast<uint16_t>(bits);
  bi.biSizeImage = static_cast<uint32_t>(Stride(w, bits) * h);
  bi.biClrUsed = bits <= 8 ? (1u << bits) : 0;
  std::vector<uint8_t> f(sizeof(bi) + bi.biClrUsed * 4);
  std::memcpy(f.data(), &bi, sizeof(bi));
  for (uint32_t i = 0; i < bi.biClrUsed; ++i) {
    const int v = static_cast<int>(i * 255 / (bi.biClrUsed - 1));
    RGBQUAD q{static_cast<uint8_t>(255 - v), static_cast<uint8_t>((v + paletteShift) & 255),
              static_cast<uint8_t>(v), 0};
    std::memcpy(f.data() + sizeof(bi) + 4 * i, &q, 4);
  }
  return f;
}

// A smooth picture with a bright square whose place depends on `frame`.
inline Rgb Pattern(int x, int y, int w, int h, int frame) {
  const int sq = std::max(4, w / 4);
  const int sx = (frame * 7) % std::max(1, w - sq), sy = (frame * 5) % std::max(1, h - sq);
  if (x >= sx && x < sx + sq && y >= sy && y < sy + sq) return {240, 240, 40};
  return {x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 128};
}

// Pixels of a bottom-up DIB; y counts from the top of the picture.
inline std::vector<uint8_t> Pixels(int w, int h, int bits, int frame = 0) {
  const size_t stride = Stride(w, bits);
  std::vector<uint8_t> p(stride * h, 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = p.data() + (h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const Rgb c = Pattern(x, y, w, h, frame);
      switch (bits) {
        case 8: row[x] = static_cast<uint8_t>(c.r); break;  // the table above is smooth in r
        case 16: {
          const uint16_t v =
              static_cast<uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
          std::memcpy(row + 2 * x, &v, 2);
          break;
        }
        default: {
          uint8_t* px = row + x * (bits / 8);
          px[0] = static_cast<uint8_t>(c.b);
          px[1] = static_cast<uint8_t>(c.g);
          px[2] = static_cast<uint8_t>(c.r);
          if (bits == 32) px[3] = 0;
        }
      }
    }
  }
  return p;
}

// The colour at (x, y from the top) of a DIB given as format block and pixels.
inline Rgb At(std::span<const uint8_t> format, const uint8_t* pixels, int x, int y) {
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, format.data(), sizeof(bi));
  const int h = std::abs(bi.biHeight);
  const int row = bi.biHeight > 0 ? h - 1 - y : y;
  const uint8_t* r = pixels + row * Stride(bi.biWidth, bi.biBitCount);
  switch (bi.biBitCount) {
    case 8: {
      RGBQUAD q;
      std::memcpy(&q, format.data() + bi.biSize + 4 * r[x], 4);
      return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    case 16: {
      uint16_t v;
      std::memcpy(&v, r + 2 * x, 2);
      auto e = [](int c) { return (c << 3) | (c >> 2); };
      return {e((v >> 10) & 31), e((v >> 5) & 31), e(v & 31)};
    }
    default: {
      const uint8_t* px = r + x * (bi.biBitCount / 8);
      return {px[2], px[1], px[0]};
    }
  }
}

// A packed DIB's header block and pixels.
inline size_t PixelOffset(const uint8_t* dib) {
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, dib, sizeof(bi));
  uint32_t colours = bi.biClrUsed;
  if (!colours && bi.biBitCount <= 8) colours = 1u << bi.biBitCount;
  return bi.biSize + colours * 4;
}

// Mean absolute difference per channel between two pictures of the same size.
inline double MeanDifference(std::span<const uint8_t> fa, const uint8_t* pa,
                             std::span<const uint8_t> fb, const uint8_t* pb, int w, int h) {
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb a = At(fa, pa, x, y), b = At(fb, pb, x, y);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
  return sum / (3.0 * w * h);
}

inline double MeanDifference(const uint8_t* dib, std::span<const uint8_t> fb, const uint8_t* pb) {
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, dib, sizeof(bi));
  const size_t head = PixelOffset(dib);
  return MeanDifference({dib, head}, dib + head, fb, pb, bi.biWidth, std::abs(bi.biHeight));
}

}  // namespace vcm_test

// ---- ffmpeg and ffprobe as independent judges -------------------------------------------

#include <string>

#include "platform/vcm/compressors.h"
#include "support/test_support.h"

namespace vcm_test {

// The compressor of that code; when it is not installed the test is marked for it (skipped, or
// failed where codecs must be there) and goes on.
inline const platform::CompressorEntry* Need(const char* code) {
  const platform::CompressorEntry* e = platform::FindCompressor(platform::mmioStringToFOURCC(code));
  testing_support::Installed(e != nullptr, code);
  return e;
}

// ffprobe's complaints about a file at -v error (empty when it reads it cleanly).
inline std::string ProbeErrors(const std::string& path) {
  std::string out, err;
  const int rc = testing_support::RunProgram(
      {"ffprobe", "-v", "error", "-show_streams", "-show_format", path}, &out, &err);
  if (rc != 0 && err.empty()) err = "ffprobe exit " + std::to_string(rc);
  return err;
}

// Decoded video frames as framemd5 lists them (one per written sample): their count, and
// their time stamps (frame positions) when asked for.
inline int FfmpegFrameCount(const std::string& path, std::string* errors = nullptr,
                            std::vector<int>* pts = nullptr) {
  std::string out, err;
  testing_support::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-fps_mode",
                               "passthrough", "-f", "framemd5", "-"},
                              &out, &err);
  if (errors) *errors = err;
  int n = 0;
  size_t at = 0;
  while ((at = out.find('\n', at)) != std::string::npos) {
    ++at;
    if (at < out.size() && out[at] != '#') {
      ++n;
      // "stream, dts, pts, duration, size, md5"
      const size_t c1 = out.find(',', at), c2 = out.find(',', c1 + 1);
      if (pts && c2 != std::string::npos) pts->push_back(std::stoi(out.substr(c2 + 1)));
    }
  }
  return n;
}

// Every frame ffmpeg shows, as top-down BGR rows without padding: at constant rate one per
// frame position, or with `decoded` each decoded picture once, in display order.
inline std::vector<std::string> FfmpegBgrFrames(const std::string& path, int w, int h,
                                                bool decoded = false) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", path, "-map", "0:v"};
  if (decoded) {
    argv.push_back("-fps_mode");
    argv.push_back("passthrough");
  }
  for (const char* a : {"-f", "rawvideo", "-pix_fmt", "bgr24", "-"}) argv.push_back(a);
  std::string out, err;
  testing_support::RunProgram(argv, &out, &err);
  std::vector<std::string> frames;
  const size_t size = static_cast<size_t>(w) * h * 3;
  for (size_t at = 0; at + size <= out.size(); at += size) frames.push_back(out.substr(at, size));
  return frames;
}

// Mean difference per channel between a packed DIB and a top-down BGR frame.
inline double DifferenceToBgr(const uint8_t* dib, const std::string& bgr) {
  BITMAPINFOHEADER bi;
  std::memcpy(&bi, dib, sizeof(bi));
  const int w = bi.biWidth, h = std::abs(bi.biHeight);
  if (bgr.size() != static_cast<size_t>(w) * h * 3) return 1e9;
  const size_t head = PixelOffset(dib);
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb a = At({dib, head}, dib + head, x, y);
      const auto* p = reinterpret_cast<const uint8_t*>(bgr.data()) + (y * w + x) * 3;
      sum += std::abs(a.b - p[0]) + std::abs(a.g - p[1]) + std::abs(a.r - p[2]);
    }
  return sum / (3.0 * w * h);
}

}  // namespace vcm_test

// ---- writing small AVIs through the file services -----------------------------------------

#include "platform/avifile/avifile.h"

namespace vcm_test {

// A new AVI with one video stream; the file is finished when the object goes.
struct NewVideoAvi {
  platform::AviFileRef file;  // declared first: released after its stream
  platform::AviStreamRef stream;
  platform::PAVISTREAM plain = nullptr;  // the stream, borrowed
  platform::HRESULT result = platform::AVIERR_ERROR;

  NewVideoAvi(const std::string& path, int w, int h, uint32_t rate = 10) {
    using namespace platform;
    result = AVIFileOpen(file.put(), path, OF_WRITE | OF_CREATE);
    if (result != AVIERR_OK) return;
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = rate;
    info.rcFrame = {0, 0, w, h};
    result = AVIFileCreateStream(file.get(), stream.put(), &info);
    plain = stream.get();
  }
  NewVideoAvi(const NewVideoAvi&) = delete;
  NewVideoAvi& operator=(const NewVideoAvi&) = delete;
};

inline platform::HRESULT SetFormat(platform::PAVISTREAM s, int32_t pos,
                                   const std::vector<uint8_t>& format) {
  return platform::AVIStreamSetFormat(s, pos, format.data(), static_cast<int32_t>(format.size()));
}

inline platform::HRESULT WriteSample(platform::PAVISTREAM s, int32_t pos,
                                     const std::vector<uint8_t>& sample, uint32_t flags,
                                     int32_t* bytes = nullptr) {
  return platform::AVIStreamWrite(s, pos, 1, sample.data(), static_cast<int32_t>(sample.size()),
                                  flags, nullptr, bytes);
}

}  // namespace vcm_test

// Helpers for the AVI file service tests: handles that release themselves, formats made in code,
// and ffmpeg/ffprobe as the independent judges of what we write.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/md5.h>
}

#include "platform/avifile/avifile.h"
#include "support/test_support.h"

namespace avitest {

using namespace platform;

inline AviFileRef OpenFile(const std::string& path, uint32_t mode, HRESULT* result = nullptr) {
  AviFileRef f;
  const HRESULT r = AVIFileOpen(f.put(), path, mode);
  if (result) *result = r;
  return f;
}

inline AviStreamRef GetStream(AviFile* f, FOURCC type, int n = 0) {
  AviStreamRef s;
  if (AVIFileGetStream(f, s.put(), type, n) != AVIERR_OK) return {};
  return s;
}

// A BITMAPINFOHEADER with its colour table.
inline std::string BitmapFormat(int w, int h, int bits, const std::vector<RGBQUAD>& palette = {},
                                uint32_t compression = BI_RGB) {
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof(bi);
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = static_cast<uint16_t>(bits);
  bi.biCompression = compression;
  bi.biSizeImage = static_cast<uint32_t>(((w * bits + 31) / 32) * 4 * h);
  bi.biClrUsed = static_cast<uint32_t>(palette.size());
  std::string out(reinterpret_cast<const char*>(&bi), sizeof(bi));
  out.append(reinterpret_cast<const char*>(palette.data()), palette.size() * sizeof(RGBQUAD));
  return out;
}

inline AVISTREAMINFO VideoInfo(int w, int h, uint32_t rate) {
  AVISTREAMINFO i;
  i.fccType = streamtypeVIDEO;
  i.dwScale = 1;
  i.dwRate = rate;
  i.rcFrame = RECT{0, 0, w, h};
  return i;
}

// A video stream created and given its format, or nullptr with a test failure.
inline AviStreamRef CreateVideo(AviFile* f, const AVISTREAMINFO& info, const std::string& format) {
  AviStreamRef s;
  EXPECT_EQ(AVIFileCreateStream(f, s.put(), &info), AVIERR_OK);
  if (s) {
    EXPECT_EQ(AVIStreamSetFormat(s.get(), 0, format.data(), static_cast<int32_t>(format.size())),
              AVIERR_OK);
  }
  return s;
}

inline HRESULT WriteSample(AviStream* s, int32_t pos, const std::string& data, uint32_t flags,
                           int32_t* bytes = nullptr) {
  int32_t samples = 0, written = 0;
  const HRESULT r = AVIStreamWrite(s, pos, 1, data.data(), static_cast<int32_t>(data.size()), flags,
                                   &samples, &written);
  if (bytes) *bytes = written;
  return r;
}

inline std::string Md5Hex(const std::string& bytes) {
  uint8_t sum[16];
  av_md5_sum(sum, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : sum) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

struct FrameLine {
  int stream = 0;
  int64_t pts = 0;
  int64_t size = 0;
  std::string hash;
};

// ffmpeg's framemd5 of every decoded frame, each at its own time stamp; extra arguments go
// before the output (e.g. "-pix_fmt", "rgb24").
inline std::vector<FrameLine> FrameMd5(const std::string& path,
                                       const std::vector<std::string>& extra = {},
                                       std::string* errors = nullptr) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), {"-f", "framemd5", "-"});
  std::string out, err;
  testing_support::RunProgram(argv, &out, &err);
  if (errors) *errors = err;
  std::vector<FrameLine> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    FrameLine f;
    char hash[64] = {};
    long long dts = 0, pts = 0, duration = 0, size = 0;
    if (std::sscanf(line.c_str(), "%d , %lld , %lld , %lld , %lld , %63[0-9a-f]", &f.stream, &dts,
                    &pts, &duration, &size, hash) == 6) {
      f.pts = pts;
      f.size = size;
      f.hash = hash;
      lines.push_back(f);
    }
  }
  return lines;
}

// ffprobe's view of one stream entry, e.g. ProbeStream(path, "v:0", "nb_frames").
inline std::string ProbeStream(const std::string& path, const std::string& select,
                               const std::string& entry, std::string* errors = nullptr) {
  std::string out, err;
  testing_support::RunProgram(
      {"ffprobe", "-v", "error", "-select_streams", select, "-show_entries", "stream=" + entry,
       "-of", "default=noprint_wrappers=1:nokey=1", path},
      &out, &err);
  if (errors) *errors = err;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Everything ffprobe complains about while reading every packet of the file.
inline std::string ProbeErrors(const std::string& path) {
  std::string out, err;
  testing_support::RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_streams", path},
                              &out, &err);
  return err;
}

// Raw output of ffmpeg decoding one stream to a raw format (e.g. {"-map", "0:v", "-pix_fmt",
// "rgb24", "-f", "rawvideo"}).
inline std::string Decode(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", path};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("-");
  std::string out;
  testing_support::RunProgram(argv, &out);
  return out;
}

// A small RIFF file made in code: chunks and lists with their sizes and pad bytes.
inline std::string Chunk(const char* id, const std::string& data) {
  std::string out(id, 4);
  const auto n = static_cast<uint32_t>(data.size());
  out.append(reinterpret_cast<const char*>(&n), 4);
  out += data;
  if (n & 1) out.push_back('\0');
  return out;
}
inline std::string List(const char* id, const char* type, const std::string& children) {
  return Chunk(id, std::string(type, 4) + children);
}
template <typename T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof(v));
}
inline std::string U32(uint32_t v) {
  return Bytes(v);
}
inline std::string U64(uint64_t v) {
  return Bytes(v);
}

struct StrhOnDisk {
  FOURCC type, handler;
  uint32_t flags;
  uint16_t priority, language;
  uint32_t initial, scale, rate, start, length, buffer, quality, sampleSize;
  int16_t frame[4];
};
static_assert(sizeof(StrhOnDisk) == 56);

// An OpenDML file with three 2x2 24-bit frames (the second empty) indexed only by a super
// index and one standard index chunk named `ixName`.
inline std::string OpenDmlFile(const char* ixName) {
  const std::string frames[3] = {std::string(12, 'a'), std::string(), std::string(12, 'c')};
  std::string avih(56, '\0');
  StrhOnDisk strh{streamtypeVIDEO, 0, 0, 0, 0, 0, 1, 10, 0, 3, 12, 0, 0, {0, 0, 2, 2}};
  BITMAPINFOHEADER bi{40, 2, 2, 1, 24, BI_RGB, 12, 0, 0, 0, 0};
  // Layout: RIFF(12) hdrl list, then movi. Sizes are fixed, so offsets can be computed.
  auto build = [&](uint64_t ixOffset, uint64_t moviData) {
    std::string indx = Bytes(uint16_t{4}) + std::string(1, '\0') + std::string(1, '\0') + U32(1) +
                       "00db" + std::string(12, '\0') + U64(ixOffset) + U32(8 + 24 + 3 * 8) +
                       U32(3);
    std::string strl =
        List("LIST", "strl",
             Chunk("strh", Bytes(strh)) + Chunk("strf", Bytes(bi)) + Chunk("indx", indx));
    std::string hdrl = List("LIST", "hdrl", Chunk("avih", avih) + strl);
    std::string movi;
    std::vector<uint32_t> offsets;
    for (const std::string& f : frames) {
      offsets.push_back(static_cast<uint32_t>(movi.size() + 8));
      movi += Chunk("00db", f);
    }
    std::string ix = Bytes(uint16_t{2}) + std::string(1, '\0') + std::string(1, '\x01') + U32(3) +
                     "00db" + U64(moviData) + U32(0);
    for (int k = 0; k < 3; ++k) {
      const uint32_t notKey = k == 2 ? 0x80000000u : 0;
      ix += U32(offsets[static_cast<size_t>(k)]) +
            U32(static_cast<uint32_t>(frames[k].size()) | notKey);
    }
    const size_t ixAt = movi.size();
    movi += Chunk(ixName, ix);
    std::string body = hdrl + List("LIST", "movi", movi);
    return std::make_pair(List("RIFF", "AVI ", body), 12 + hdrl.size() + 12 + ixAt);
  };
  // First pass finds where the pieces land; the second writes the right offsets.
  auto first = build(0, 0);
  const uint64_t moviData = first.first.find("movi") + 4;
  return build(first.second, moviData).first;
}

}  // namespace avitest

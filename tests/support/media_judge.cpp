#include "support/media_judge.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/bmp_fixtures.h"
#include "support/test_support.h"

namespace testing_support {

// pixel gets y counted from the top. It returns a palette index at up to 8 bits, otherwise a
// colour whose lowest byte, blue, is stored first.
void WriteBmp(const std::string& path, int width, int height, int bits,
              const std::function<uint32_t(int, int)>& pixel, const std::vector<Rgb>& palette) {
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits make 72 bits, so 3 units or 12
  // bytes.
  const int stride = ((width * bits + 31) / 32) * 4;
  fixtures::BmpSpec spec{.width = width, .height = height, .bitCount = static_cast<uint16_t>(bits)};
  if (bits <= 8)
    for (const Rgb& c : palette) spec.table.push_back(Pack(c));
  spec.colorsUsed = static_cast<uint32_t>(spec.table.size());
  spec.pixels.assign(static_cast<size_t>(stride) * height, 0);
  for (int y = height - 1, row = 0; y >= 0; --y, ++row) {  // bottom-up
    uint8_t* out = spec.pixels.data() + static_cast<size_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t v = pixel(x, y);
      if (bits <= 8) {
        int bit = x * bits;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 1 starts at bit 4 and is
        // shifted by 8 - 4 - 4 = 0, the low half of the byte.
        out[bit / 8] |= static_cast<uint8_t>((v & ((1u << bits) - 1)) << (8 - bits - bit % 8));
      } else {
        uint8_t* p = out + static_cast<size_t>(x) * (bits / 8);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
      }
    }
  }
  WriteFile(path, fixtures::AsString(fixtures::MakeBmp(spec)));
}

std::string Probe(const std::string& file, const std::string& stream, const std::string& entry) {
  std::string out;
  RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
              "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", file},
             &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string ProbeErrors(const std::string& file) {
  std::string out, err;
  int rc =
      RunProgram({"ffprobe", "-v", "error", "-show_packets", "-show_streams", file}, &out, &err);
  // A tool that fails silently must not pass for one that found nothing wrong.
  if (rc != 0 && err.empty()) err = "ffprobe exit status " + std::to_string(rc);
  return err;
}

std::string DecodeErrors(const std::string& file) {
  std::string out, err;
  int rc = RunProgram({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"}, &out, &err);
  if (rc != 0 && err.empty()) err = "ffmpeg exit status " + std::to_string(rc);
  return out + err;
}

std::vector<DecodedFrame> FrameMd5(const std::string& file, const std::string& stream) {
  std::string out, err;
  // With passthrough ffmpeg neither repeats nor drops frames to even out the rate, so the lines
  // match the decoded frames.
  RunProgram({"ffmpeg", "-v", "error", "-i", file, "-map", "0:" + stream, "-fps_mode",
              "passthrough", "-f", "framemd5", "-"},
             &out, &err);
  std::vector<DecodedFrame> frames;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // stream, dts, pts, duration, size, md5
    std::vector<std::string> f;
    std::istringstream parts(line);
    for (std::string p; std::getline(parts, p, ',');)
      f.push_back(p.substr(p.find_first_not_of(' ')));
    if (f.size() >= 6) frames.push_back({std::stoll(f[2]), f[5]});
  }
  return frames;
}

std::string MediaInfoVideo(const std::string& file) {
  std::string out, err;
  RunProgram({"mediainfo", "--Inform=Video;%Width%x%Height% %Format%", file}, &out, &err);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string DiscoveredVideo(const std::string& file) {
  std::string out, err;
  RunProgram({"gst-discoverer-1.0", file}, &out, &err);
  if (out.find("Missing plugins") != std::string::npos) return "missing decoder";
  const size_t video = out.find("video #");
  if (video == std::string::npos) return {};
  auto value = [&](const std::string& key) {
    const size_t at = out.find(key, video);
    if (at == std::string::npos) return std::string();
    const size_t start = at + key.size();
    return out.substr(start, out.find('\n', start) - start);
  };
  return value("Width: ") + "x" + value("Height: ");
}

std::vector<std::vector<Rgb>> DecodeFrames(const std::string& file, int width, int height) {
  std::string out, err;
  RunProgram({"ffmpeg", "-v", "error", "-i", file, "-map", "0:v:0", "-fps_mode", "passthrough",
              "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
             &out, &err);
  const size_t frameBytes = static_cast<size_t>(width) * height * 3;
  std::vector<std::vector<Rgb>> frames;
  // A frame size of 0 would never advance, so it skips the loop. An incomplete frame at the end is
  // dropped.
  for (size_t at = 0; frameBytes && at + frameBytes <= out.size(); at += frameBytes) {
    std::vector<Rgb> f(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < f.size(); ++i)
      f[i] = {static_cast<uint8_t>(out[at + 3 * i]), static_cast<uint8_t>(out[at + 3 * i + 1]),
              static_cast<uint8_t>(out[at + 3 * i + 2])};
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace testing_support

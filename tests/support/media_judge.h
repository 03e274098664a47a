// Small fixtures and outside judges for the media the program writes: BMP files made in code,
// ffprobe for stream facts and ffmpeg for decoded frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A BMP file of bits 1, 4, 8 (with the palette given), 24 or 32 bits; pixel(x, y) gives a palette
// index or the colour, for y counted from the top.
void WriteBmp(const std::string& path, int width, int height, int bits,
              const std::function<uint32_t(int x, int y)>& pixel,
              const std::vector<Rgb>& palette = {});
inline uint32_t Pack(Rgb c) {
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// ffprobe -show_entries of one stream: key=value pairs, e.g. Probe(f, "v:0", "nb_frames").
std::string Probe(const std::string& file, const std::string& stream, const std::string& entry);
// What ffprobe prints at -v error while reading every packet; empty for a clean file.
std::string ProbeErrors(const std::string& file);
// What ffmpeg prints at -v error while decoding every stream of the file; empty when all of it
// decodes.
std::string DecodeErrors(const std::string& file);

// One decoded frame as ffmpeg's framemd5 lists it with -fps_mode passthrough.
struct DecodedFrame {
  int64_t pts = 0;
  std::string md5;
};
std::vector<DecodedFrame> FrameMd5(const std::string& file, const std::string& stream = "v:0");

// mediainfo's reading of the first video stream: "WIDTHxHEIGHT FORMAT", e.g. "37x13 RGB"; empty
// when it finds none.
std::string MediaInfoVideo(const std::string& file);
// What GStreamer's discoverer finds of the first video stream: "WIDTHxHEIGHT" when it has a
// decoder for it, "missing decoder" when it has none, empty when it finds no video.
std::string DiscoveredVideo(const std::string& file);

// Every decoded video frame as raw RGB, top row first (ffmpeg -pix_fmt rgb24).
std::vector<std::vector<Rgb>> DecodeFrames(const std::string& file, int width, int height);

}  // namespace testing_support

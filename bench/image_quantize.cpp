// Times the 24 -> 8 (and 4) bit read-back of a noisy 1280 x 720 frame, against ffmpeg's
// palettegen + paletteuse doing the same job, and prints the quality of both.
// Usage: image_quantize FRAME.bmp [RUNS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/packed_dib.h"

namespace {

// Draws a 24-bit frame into a bitmap once, then times reading it back at 8 and at 4 bits and rates
// each result against the source by its PSNR. ffmpeg then does the 8-bit job as a separate
// process, and the final ratio uses only the 8-bit median. Psnr averages the squared error over
// the three channels and walks the size of its first image, so the second must be at least as
// large. Identical images give infinity, and a mean squared error of 65.025 gives 30 dB. When
// ffmpeg cannot run, the program still ends with status 0.
double Psnr(const image::TPackedDIB& a, const image::TPackedDIB& b) {
  auto rgb = [](const image::TPackedDIB& p, int x, int y, int c) {
    const uint8_t* row = p.RowTable[y];
    if (p.BitCount == 24) return row[3 * x + c];
    // Any depth other than 24 or 8 is read as 4 bits, with the left pixel in the high half: byte
    // 0x3A gives index 3 at even x and 10 at odd x.
    const uint32_t index = p.BitCount == 8 ? row[x] : (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
    const platform::RGBQUAD& q = p.Colors()[index];
    // Blue comes first to match the byte order of 24-bit rows, so c means the same channel at
    // every depth.
    return c == 0 ? q.rgbBlue : c == 1 ? q.rgbGreen : q.rgbRed;
  };
  double sum = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = rgb(a, x, y, c) - rgb(b, x, y, c);
        sum += d * d;
      }
  return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * a.Width * a.Height)));
}

double Millis(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FRAME.bmp [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string frame = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  image::TPackedDIB source;
  if (!source.LoadFromFile(frame) || source.BitCount != 24) {
    std::fprintf(stderr, "%s: not a 24-bit BMP\n", frame.c_str());
    return 1;
  }
  platform::Bitmap surface;
  source.DrawToBitmap(surface);

  double ours8 = 0;
  for (int bits : {8, 4}) {
    std::vector<double> times;
    image::TPackedDIB result;
    for (int i = 0; i < runs; ++i) {
      // Released before the clock starts, so freeing the previous result is not timed.
      result.Release();
      const auto start = std::chrono::steady_clock::now();
      result.ReadFromBitmap(surface, bits);
      times.push_back(Millis(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    // Only this median is kept, since the peer writes 8-bit pictures.
    if (bits == 8) ours8 = median;
    std::printf("reelsmith %d-bit: median %.1f ms, best %.1f ms over %d runs, PSNR %.2f dB\n", bits,
                median, times.front(), runs, Psnr(source, result));
  }

  // The peer: one process per run, so its start-up is measured with a null run and subtracted.
  const std::string out = frame + ".peer.bmp";
  // The frame is split in two: one copy yields the palette, the other is mapped to it with
  // dithering. The thread options hold ffmpeg to one thread.
  const std::string peer = "ffmpeg -v error -y -threads 1 -filter_threads 1 -i '" + frame +
                           "' -filter_complex 'split[a][b];[a]palettegen=stats_mode=single[p];"
                           "[b][p]paletteuse=dither=floyd_steinberg' -frames:v 1 -pix_fmt pal8 '" +
                           out + "'";
  const std::string null =
      "ffmpeg -v error -y -threads 1 -i '" + frame + "' -frames:v 1 '" + out + ".copy.bmp'";
  // Gives the median of five runs, or -1 as soon as one fails; a real time is never negative, so
  // the caller can tell them apart.
  auto timeCommand = [&](const std::string& command) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (std::system(command.c_str()) != 0) return -1.0;
      times.push_back(Millis(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  const double peerTotal = timeCommand(peer);
  const double peerBase = timeCommand(null);
  if (peerTotal < 0 || peerBase < 0) {
    std::printf("ffmpeg peer not run (ffmpeg missing or failed)\n");
    return 0;
  }
  image::TPackedDIB peerResult;
  const bool loaded = peerResult.LoadFromFile(out) && peerResult.BitCount == 8;
  // A total of 180 ms less a base of 120 ms leaves 60 ms of work. The floor keeps timing noise
  // from making the divisor below zero or zero.
  const double peerWork = std::max(0.1, peerTotal - peerBase);
  // The PSNR text is cut to five characters, not rounded: 34.567890 shows as 34.56. It is left out
  // if the peer's file is not an 8-bit BMP.
  std::printf(
      "ffmpeg palettegen+paletteuse 8-bit: %.1f ms (process %.1f ms - start-up and BMP "
      "copy %.1f ms)%s\n",
      peerWork, peerTotal, peerBase,
      loaded ? (", PSNR " + std::to_string(Psnr(source, peerResult)).substr(0, 5) + " dB").c_str()
             : "");
  std::printf("ratio reelsmith / ffmpeg: %.2f\n", ours8 / peerWork);
  std::remove(out.c_str());
  std::remove((out + ".copy.bmp").c_str());
  return 0;
}

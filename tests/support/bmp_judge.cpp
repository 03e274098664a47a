#include "support/bmp_judge.h"

#include <bit>
#include <fstream>

#include "support/test_support.h"

namespace testing_support {

uint8_t ScaleField(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const uint64_t max = mask >> std::countr_zero(mask);
  return static_cast<uint8_t>((value * uint64_t{255} + max / 2) / max);
}

std::vector<std::array<uint32_t, 4>> ImageMagickFields(const std::string& bmp, int width,
                                                       int height, const BitMasks& masks) {
  std::string out, err;
  if (RunProgram({"convert", bmp, "-depth", "16", "rgba:-"}, &out, &err) != 0) return {};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (out.size() != count * 8) return {};
  std::vector<std::array<uint32_t, 4>> fields(count);
  for (size_t i = 0; i < count; ++i) {
    for (size_t c = 0; c < 4; ++c) {
      const size_t at = 8 * i + 2 * c;  // big-endian 16-bit samples
      const uint32_t sample =
          (uint32_t{static_cast<uint8_t>(out[at])} << 8) | static_cast<uint8_t>(out[at + 1]);
      const int bits = std::popcount(masks[c]);
      fields[i][c] = bits == 0 ? 0 : sample >> (16 - bits);
    }
  }
  return fields;
}

std::vector<Rgba> ImageMagickScaled(const std::string& bmp, int width, int height,
                                    const BitMasks& masks) {
  std::vector<Rgba> pixels;
  for (const auto& f : ImageMagickFields(bmp, width, height, masks))
    pixels.push_back({ScaleField(f[0], masks[0]), ScaleField(f[1], masks[1]),
                      ScaleField(f[2], masks[2]), ScaleField(f[3], masks[3])});
  return pixels;
}

std::string PillowPython() {
  static std::string found;  // asked once a run; a missing one is told to every test that asks
  if (!found.empty()) return found;
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    std::string out, err;
    // A python3 of its own (a virtual environment, pyenv) may lack the Debian package's module.
    if (HaveProgram(python) && RunProgram({python, "-c", "import PIL"}, &out, &err) == 0)
      return found = python;
  }
  Installed(false, "Pillow (python3 -c 'import PIL')");
  return {};
}

std::vector<Rgba> PillowRgb(const std::string& file, int width, int height) {
  const std::string python = PillowPython();
  if (python.empty()) return {};
  std::string out, err;
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\n";
  if (RunProgram({python, "-c", script, file}, &out, &err) != 0) return {};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (out.size() != count * 3) return {};
  std::vector<Rgba> pixels(count);
  for (size_t i = 0; i < count; ++i)
    pixels[i] = {static_cast<uint8_t>(out[3 * i]), static_cast<uint8_t>(out[3 * i + 1]),
                 static_cast<uint8_t>(out[3 * i + 2]), 255};
  return pixels;
}

void WritePam(const std::string& path, int width, int height, bool alpha,
              const std::function<Rgba(int x, int y)>& pixel) {
  std::string bytes = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                      "\nDEPTH " + (alpha ? "4" : "3") + "\nMAXVAL 255\nTUPLTYPE " +
                      (alpha ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba c = pixel(x, y);
      bytes += static_cast<char>(c.r);
      bytes += static_cast<char>(c.g);
      bytes += static_cast<char>(c.b);
      if (alpha) bytes += static_cast<char>(c.a);
    }
  WriteFile(path, bytes);
}

bool ImageMagickBmp(const std::string& source, const std::string& subtype,
                    const std::string& prefix, const std::string& out) {
  std::vector<std::string> argv = {"convert", source};
  if (!subtype.empty()) argv.insert(argv.end(), {"-define", "bmp:subtype=" + subtype});
  argv.push_back(prefix + out);
  std::string text, err;
  return RunProgram(argv, &text, &err) == 0 && std::ifstream(out).good();
}

}  // namespace testing_support

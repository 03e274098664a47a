#include "support/png_kinds.h"

#include <gtest/gtest.h>

#include "support/bmp_judge.h"
#include "support/test_support.h"

namespace testing_support {

namespace {

// Pillow's kinds, from an 8-bit RGBA pattern it makes itself (also the source "rgba8.png").
constexpr const char* kPillowScript = R"(
import sys
from PIL import Image
folder, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def at(name): return folder + '/' + name
rgba = Image.new('RGBA', (w, h))
rgba.putdata([((x * 37 + y * 3) % 256, (y * 50 + x) % 256, (x * y * 9) % 256, (x * 11 + y * 20) % 256)
              for y in range(h) for x in range(w)])
rgba.save(at('rgba8.png'))
rgba.convert('RGB').save(at('rgb8.png'))
rgba.convert('LA').save(at('greyalpha8.png'))
rgba.convert('L').save(at('grey8.png'))
rgba.convert('L').point(lambda v: 255 if v > 100 else 0).convert('1').save(at('grey1.png'))
palette = Image.new('P', (w, h))
palette.putpalette([(i * 53 + 17) % 256 for i in range(3 * 16)])
for bits in (1, 2, 4):
    palette.putdata([(x * 5 + y * 3) % (1 << bits) for y in range(h) for x in range(w)])
    palette.save(at('palette%d.png' % bits), bits=bits)
palette.save(at('palette4-trns.png'), bits=4, transparency=3)

# RGB and RGBA with every filter type in turn, row by row (Pillow picks its own), written here.
import struct, zlib
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
for mode, bpp, colour in (('RGB', 3, 2), ('RGBA', 4, 6)):
    raw = rgba.convert(mode).tobytes()
    stride, prior, out = w * bpp, bytes(w * bpp), b''
    for y in range(h):
        row, kind = raw[y * stride:(y + 1) * stride], y % 5
        left = lambda i: row[i - bpp] if i >= bpp else 0
        upleft = lambda i: prior[i - bpp] if i >= bpp else 0
        predict = [lambda i: 0, left, lambda i: prior[i], lambda i: (left(i) + prior[i]) // 2,
                   lambda i: paeth(left(i), prior[i], upleft(i))][kind]
        out += bytes([kind]) + bytes((row[i] - predict(i)) & 255 for i in range(stride))
        prior = row
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, colour, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(out)) + chunk(b'IEND', b''))
    open(at(mode.lower() + '8-every-filter.png'), 'wb').write(png)
)";

// A 16-bit RGBA picture as a PAM file, samples spread over the whole range so that the scaling to
// 8 bits meets its rounding boundaries.
std::string Pam16() {
  std::string pam = "P7\nWIDTH " + std::to_string(kPngKindWidth) + "\nHEIGHT " +
                    std::to_string(kPngKindHeight) +
                    "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int y = 0; y < kPngKindHeight; ++y)
    for (int x = 0; x < kPngKindWidth; ++x)
      for (int c = 0; c < 4; ++c) {
        const unsigned v = (x * 40503u + y * 9973u + c * 12345u + x * y * 77u) & 0xFFFF;
        pam += static_cast<char>(v >> 8);
        pam += static_cast<char>(v & 0xFF);
      }
  return pam;
}

struct MagickKind {
  const char* name;
  std::vector<std::string> options;  // between the source and the target
  const char* target;                // the target's name with its format prefix
};

}  // namespace

const std::vector<PngKind>& PngKinds() {
  static const std::vector<PngKind> kinds = {
      {"palette1.png", 1, 3, false, 1},
      {"palette2.png", 2, 3, false, 4},
      {"palette4.png", 4, 3, false, 4},
      {"palette4-trns.png", 4, 3, false, 4},
      {"palette8.png", 8, 3, false, 8},
      {"grey1.png", 1, 0, false, 8},
      {"grey4.png", 4, 0, false, 8},
      {"grey8.png", 8, 0, false, 8},
      {"grey16.png", 16, 0, false, 8},
      {"greyalpha8.png", 8, 4, false, 32},
      {"greyalpha16.png", 16, 4, false, 32},
      {"rgb8.png", 8, 2, false, 24},
      {"rgb16.png", 16, 2, false, 24},
      {"rgba8.png", 8, 6, false, 32},
      {"rgba16.png", 16, 6, false, 32},
      {"interlaced-rgb8.png", 8, 2, true, 24},
      {"interlaced-rgba8.png", 8, 6, true, 32},
      {"interlaced-grey16.png", 16, 0, true, 8},
      {"rgb8-every-filter.png", 8, 2, false, 24},
      {"rgba8-every-filter.png", 8, 6, false, 32},
  };
  return kinds;
}

bool MakePngKinds(const std::string& folder) {
  if (!HaveJudges({"convert"})) return false;
  const std::string python = PillowPython();
  if (python.empty()) return false;
  std::string err;
  if (RunProgram({python, "-c", kPillowScript, folder, std::to_string(kPngKindWidth),
                  std::to_string(kPngKindHeight)},
                 nullptr, &err) != 0) {
    ADD_FAILURE() << "Pillow: " << err;
    return false;
  }
  const std::string pam = folder + "/source16.pam";
  WriteFile(pam, Pam16());
  const auto type = [](const char* t) {
    return std::vector<std::string>{"-define", std::string("png:color-type=") + t};
  };
  const auto depth = [](const char* d) {
    return std::vector<std::string>{"-define", std::string("png:bit-depth=") + d};
  };
  const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> grey = {"-alpha", "off", "-colorspace", "Gray"};
  const std::vector<std::string> interlace = {"-interlace", "PNG"};
  const MagickKind magick[] = {
      {"palette8.png", {"-alpha", "off", "-colors", "100"}, "PNG8:"},
      {"grey4.png", join(join(join(grey, {"-depth", "4"}), type("0")), depth("4")), ""},
      {"grey16.png", join(join(grey, type("0")), depth("16")), ""},
      {"greyalpha16.png", join(join({"-colorspace", "Gray"}, type("4")), depth("16")), ""},
      {"rgb16.png", {"-alpha", "off"}, "PNG48:"},
      {"rgba16.png", {}, "PNG64:"},
      {"interlaced-rgb8.png", join({"-alpha", "off"}, interlace), "PNG24:"},
      {"interlaced-rgba8.png", interlace, "PNG32:"},
      {"interlaced-grey16.png", join(join(join(grey, interlace), type("0")), depth("16")), ""},
  };
  for (const MagickKind& k : magick) {
    std::vector<std::string> argv = join({"convert", pam}, k.options);
    argv.push_back(std::string(k.target) + folder + "/" + k.name);
    if (RunProgram(argv, nullptr, &err) != 0) {
      ADD_FAILURE() << "convert " << k.name << ": " << err;
      return false;
    }
  }
  bool ok = true;
  for (const PngKind& kind : PngKinds()) {
    const std::string head = ReadFile(folder + "/" + kind.name).substr(0, 29);
    const bool matches = head.size() == 29 && uint8_t(head[24]) == kind.depth &&
                         uint8_t(head[25]) == kind.colorType && (head[28] != 0) == kind.interlaced;
    if (!matches) {
      ADD_FAILURE() << kind.name << " was not made as the table says";
      ok = false;
    }
  }
  return ok;
}

std::vector<uint8_t> MagickPixels(const std::string& path, const std::string& map) {
  // ImageMagick's 16-bit samples, rounded to 8 bits here: its own "-depth 8" rounds down, and
  // its stream tool leaves grey samples of 1 to 4 bits unscaled.
  std::string out;
  if (RunProgram({"convert", path, "-depth", "16", "-endian", "MSB", map + ":-"}, &out) != 0)
    return {};
  std::vector<uint8_t> samples;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    const unsigned v = uint8_t(out[i]) << 8 | uint8_t(out[i + 1]);
    samples.push_back(static_cast<uint8_t>((v * 255u + 32767u) / 65535u));
  }
  return samples;
}

}  // namespace testing_support

// Reading the surface back at a bit count.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "platform/gdi/bitmap.h"

extern "C" {
#include <libimagequant.h>
}

namespace platform {
namespace {

struct LiqDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <typename T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

// The palette is chosen from a grid sample of about this many pixels: the colour distribution of
// a frame is kept (noise included, unlike an averaging downscale) at a fraction of the cost.
constexpr uint64_t kPaletteSamplePixels = 65536;
// libimagequant's effort for that sample (1 best .. 10 fastest); 7 is the fastest setting that
// keeps the input at full precision (8 and above drop a bit per channel).
constexpr int kPaletteSpeed = 7;

std::vector<uint8_t> ToRGBA(const Bitmap& source, int step) {
  const int w = (source.Width() + step - 1) / step;
  const int h = (source.Height() + step - 1) / step;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  uint8_t* out = rgba.data();
  for (int y = 0; y < source.Height(); y += step) {
    const uint8_t* row = source.Row(y);
    for (int x = 0; x < source.Width(); x += step, out += 4) {
      out[0] = row[3 * x + 2];
      out[1] = row[3 * x + 1];
      out[2] = row[3 * x];
      out[3] = 255;
    }
  }
  return rgba;
}

// A picture that already has few enough colours keeps them exactly, in order of appearance.
bool ExactColors(const Bitmap& source, int colors, std::span<RGBQUAD> table,
                 std::vector<uint8_t>& indices) {
  std::unordered_map<uint32_t, uint8_t> seen;
  indices.resize(static_cast<size_t>(source.Width()) * source.Height());
  uint8_t* out = indices.data();
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* row = source.Row(y);
    for (int x = 0; x < source.Width(); ++x) {
      const uint32_t key = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
      auto [it, added] = seen.try_emplace(key, static_cast<uint8_t>(seen.size()));
      if (added && seen.size() > static_cast<size_t>(colors)) return false;
      *out++ = it->second;
    }
  }
  std::fill(table.begin(), table.end(), RGBQUAD{0, 0, 0, 0});
  for (const auto& [key, index] : seen)
    table[index] = RGBQUAD{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                           static_cast<uint8_t>(key >> 16), 0};
  return true;
}

// Nearest palette entry of a colour, cached per cell of 64 x 64 x 64 levels (the cell's centre
// decides), with the search over entries sorted by green cut short once green alone is too far.
class NearestColor {
 public:
  explicit NearestColor(std::span<const RGBQUAD> palette) : cache_(1u << 18, -1) {
    for (size_t i = 0; i < palette.size(); ++i)
      entries_.push_back(
          {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue, static_cast<int>(i)});
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.g < b.g; });
  }

  int Find(int r, int g, int b) {
    const uint32_t cell = (static_cast<uint32_t>(r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
    int16_t& cached = cache_[cell];
    if (cached < 0) cached = static_cast<int16_t>(Search((r & ~3) + 2, (g & ~3) + 2, (b & ~3) + 2));
    return cached;
  }

 private:
  struct Entry {
    int r, g, b, index;
  };

  int Search(int r, int g, int b) const {
    // Start at the first entry not below g in green and widen both ways.
    const auto start = std::lower_bound(entries_.begin(), entries_.end(), g,
                                        [](const Entry& e, int v) { return e.g < v; });
    int best = 0, bestDistance = INT32_MAX;
    auto consider = [&](const Entry& e) {
      const int dr = e.r - r, dg = e.g - g, db = e.b - b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = e.index;
      }
    };
    auto up = start;
    auto down = start;
    while (up != entries_.end() || down != entries_.begin()) {
      bool progressed = false;
      if (up != entries_.end()) {
        const int dg = up->g - g;
        if (dg * dg < bestDistance) {
          consider(*up++);
          progressed = true;
        } else {
          up = entries_.end();
        }
      }
      if (down != entries_.begin()) {
        const int dg = g - (down - 1)->g;
        if (dg * dg < bestDistance) {
          consider(*--down);
          progressed = true;
        } else {
          down = entries_.begin();
        }
      }
      if (!progressed) break;
    }
    return best;
  }

  std::vector<Entry> entries_;
  std::vector<int16_t> cache_;
};

// Floyd-Steinberg error diffusion onto a fixed palette, passing on three quarters of each error:
// full-strength diffusion adds more noise than it removes banding on small palettes.
void Remap(const Bitmap& source, std::span<const RGBQUAD> palette, std::vector<uint8_t>& indices) {
  const int w = source.Width();
  const int h = source.Height();
  NearestColor nearest(palette);
  indices.resize(static_cast<size_t>(w) * h);
  // Errors of the current and the next row, 64 times their size (weights in sixteenths, strength
  // in quarters), three channels, one pixel of margin on each side.
  std::vector<int> cur(3 * (static_cast<size_t>(w) + 2), 0), next(cur.size(), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = source.Row(y);
    uint8_t* out = indices.data() + static_cast<size_t>(y) * w;
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < w; ++x) {
      int* e = &cur[3 * (x + 1)];
      const int r = std::clamp(row[3 * x + 2] + e[0] / 64, 0, 255);
      const int g = std::clamp(row[3 * x + 1] + e[1] / 64, 0, 255);
      const int b = std::clamp(row[3 * x] + e[2] / 64, 0, 255);
      const int index = nearest.Find(r, g, b);
      out[x] = static_cast<uint8_t>(index);
      const int err[3] = {3 * (r - palette[index].rgbRed), 3 * (g - palette[index].rgbGreen),
                          3 * (b - palette[index].rgbBlue)};
      int* n = &next[3 * x];
      for (int c = 0; c < 3; ++c) {
        e[3 + c] += err[c] * 7;
        n[c] += err[c] * 3;
        n[3 + c] += err[c] * 5;
        n[6 + c] += err[c];
      }
    }
    std::swap(cur, next);
  }
}

// A palette chosen for the picture from a grid sample, then every pixel remapped with error
// diffusion.
bool Quantize(const Bitmap& source, int colors, std::span<RGBQUAD> table,
              std::vector<uint8_t>& indices) {
  const int w = source.Width();
  const int h = source.Height();
  const uint64_t pixels = static_cast<uint64_t>(w) * h;
  int step = 1;
  while (pixels / (static_cast<uint64_t>(step) * step) > kPaletteSamplePixels) ++step;

  LiqPtr<liq_attr> attr(liq_attr_create());
  if (!attr) return false;
  liq_set_max_colors(attr.get(), colors);
  liq_set_speed(attr.get(), kPaletteSpeed);
  const std::vector<uint8_t> sample = ToRGBA(source, step);
  LiqPtr<liq_image> image(liq_image_create_rgba(attr.get(), sample.data(), (w + step - 1) / step,
                                                (h + step - 1) / step, 0));
  if (!image) return false;
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) return false;
  LiqPtr<liq_result> result(raw);
  const liq_palette* pal = liq_get_palette(result.get());
  std::fill(table.begin(), table.end(), RGBQUAD{0, 0, 0, 0});
  const size_t count = std::min<size_t>(pal->count, table.size());
  for (size_t i = 0; i < count; ++i)
    table[i] = RGBQUAD{pal->entries[i].b, pal->entries[i].g, pal->entries[i].r, 0};
  Remap(source, table.first(count), indices);
  return true;
}

// Black and white by Floyd-Steinberg diffusion of the luminance error.
void Monochrome(const Bitmap& source, std::span<uint8_t> bits, uint64_t stride) {
  const int w = source.Width();
  const int h = source.Height();
  std::vector<int> cur(static_cast<size_t>(w) + 2, 0), next(static_cast<size_t>(w) + 2, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = source.Row(y);
    uint8_t* out = bits.data() + static_cast<uint64_t>(h - 1 - y) * stride;
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < w; ++x) {
      const int luma = (row[3 * x + 2] * 299 + row[3 * x + 1] * 587 + row[3 * x] * 114) / 1000;
      const int value = luma + cur[x + 1] / 16;
      const bool white = value >= 128;
      if (white) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      const int err = value - (white ? 255 : 0);
      cur[x + 2] += err * 7;
      next[x] += err * 3;
      next[x + 1] += err * 5;
      next[x + 2] += err;
    }
    std::swap(cur, next);
  }
}

}  // namespace

bool ReadBitmapBits(const Bitmap& source, int bitCount, std::span<RGBQUAD> table,
                    std::span<uint8_t> bits, int colors) {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return false;
  const int w = source.Width();
  const int h = source.Height();
  const uint64_t stride = DibRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bitCount));
  if (bits.size() < stride * h) return false;
  if (bitCount <= 8 && table.size() < (1u << bitCount)) return false;
  std::fill(bits.begin(), bits.end(), 0);
  if (source.Empty()) return true;

  if (bitCount == 1) {
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};
    Monochrome(source, bits, stride);
    return true;
  }
  if (bitCount == 4 || bitCount == 8) {
    if (colors <= 0 || colors > 1 << bitCount) colors = 1 << bitCount;
    std::vector<uint8_t> indices;
    const std::span<RGBQUAD> full = table.first(1u << bitCount);
    if (!ExactColors(source, colors, full, indices) && !Quantize(source, colors, full, indices))
      return false;
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = indices.data() + static_cast<size_t>(y) * w;
      uint8_t* out = bits.data() + static_cast<uint64_t>(h - 1 - y) * stride;
      if (bitCount == 8) {
        std::copy_n(in, w, out);
      } else {
        for (int x = 0; x < w; ++x) out[x >> 1] |= static_cast<uint8_t>(in[x] << ((x & 1) ? 0 : 4));
      }
    }
    return true;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = source.Row(y);
    uint8_t* out = bits.data() + static_cast<uint64_t>(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const uint8_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
      if (bitCount == 16) {
        const uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        out[2 * x] = static_cast<uint8_t>(v);
        out[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      } else if (bitCount == 24) {
        std::copy_n(in + 3 * x, 3, out + 3 * x);
      } else {
        std::copy_n(in + 3 * x, 3, out + 4 * x);  // the fourth byte stays 0
      }
    }
  }
  return true;
}

}  // namespace platform

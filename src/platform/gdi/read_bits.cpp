// Reading the surface back at a bit count.
#include <algorithm>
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

// Palette for the picture, then every pixel remapped with error diffusion.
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
  liq_set_speed(attr.get(), 10);

  std::vector<uint8_t> full = ToRGBA(source, 1);
  std::vector<uint8_t> sample;
  int sw = w, sh = h;
  const uint8_t* sampleData = full.data();
  if (step > 1) {
    sample = ToRGBA(source, step);
    sw = (w + step - 1) / step;
    sh = (h + step - 1) / step;
    sampleData = sample.data();
  }
  LiqPtr<liq_image> small(liq_image_create_rgba(attr.get(), sampleData, sw, sh, 0));
  if (!small) return false;
  liq_result* raw = nullptr;
  if (liq_image_quantize(small.get(), attr.get(), &raw) != LIQ_OK || !raw) return false;
  LiqPtr<liq_result> result(raw);
  liq_set_dithering_level(result.get(), 1.0f);

  LiqPtr<liq_image> image(liq_image_create_rgba(attr.get(), full.data(), w, h, 0));
  if (!image) return false;
  indices.resize(static_cast<size_t>(pixels));
  if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) != LIQ_OK)
    return false;
  const liq_palette* pal = liq_get_palette(result.get());
  std::fill(table.begin(), table.end(), RGBQUAD{0, 0, 0, 0});
  for (unsigned i = 0; i < pal->count && i < table.size(); ++i)
    table[i] = RGBQUAD{pal->entries[i].b, pal->entries[i].g, pal->entries[i].r, 0};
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
                    std::span<uint8_t> bits) {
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
    std::vector<uint8_t> indices;
    const std::span<RGBQUAD> full = table.first(1u << bitCount);
    if (!ExactColors(source, 1 << bitCount, full, indices) &&
        !Quantize(source, 1 << bitCount, full, indices))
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

/*
 * Draws a DIB of any supported depth into a 24-bit top-down surface, scaled to the requested size.
 * DrawDib checks the header, sizes the target and expands each row to blue, green, red; when the
 * sizes match, that goes straight into the target, otherwise into a temporary bitmap that is then
 * stretched. The scaler works on one colour channel at a time, and a nearest-neighbour copy takes
 * over when it fails. Row addresses depend on the current size, so SetSize has to come before any
 * row is written.
 */
#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libswscale/swscale.h>
}

namespace platform {
namespace {

struct SwsDeleter {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

bool Drawable(const BITMAPINFOHEADER& h) {
  return h.biCompression == BI_RGB && IsDibBitCount(h.biBitCount);
}

// One DIB row expanded to blue, green, red.
void ExpandRow(const uint8_t* src, uint8_t* dst, int width, int bitCount,
               std::span<const RGBQUAD> colors) {
  // The table may be shorter than the bit count allows, so each index is checked before it is
  // used.
  auto put = [&](int x, uint32_t index) {
    uint8_t* p = dst + 3 * x;
    if (index < colors.size()) {
      p[0] = colors[index].rgbBlue;
      p[1] = colors[index].rgbGreen;
      p[2] = colors[index].rgbRed;
    } else {
      p[0] = p[1] = p[2] = 0;
    }
  };
  switch (bitCount) {
    case 1:
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
      for (int x = 0; x < width; ++x) put(x, (src[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 2:
      for (int x = 0; x < width; ++x) put(x, (src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
      break;
    case 4:
      for (int x = 0; x < width; ++x) put(x, (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
      break;
    case 8:
      for (int x = 0; x < width; ++x) put(x, src[x]);
      break;
    case 16:
      for (int x = 0; x < width; ++x) {
        const uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
        // The top bits are repeated at the bottom so that the full range is reached: 31 becomes
        // 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
        const auto five = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        dst[3 * x] = five(v & 31);
        dst[3 * x + 1] = five((v >> 5) & 31);
        dst[3 * x + 2] = five((v >> 10) & 31);
      }
      break;
    case 24: std::copy_n(src, static_cast<size_t>(width) * 3, dst); break;
    case 32:
      for (int x = 0; x < width; ++x) std::copy_n(src + 4 * x, 3, dst + 3 * x);
      break;
  }
}

// Nearest-neighbour stretch, used only when the scaler cannot handle the sizes.
void StretchNearest(const Bitmap& from, Bitmap& to) {
  for (int y = 0; y < to.Height(); ++y) {
    const uint8_t* src =
        from.Row(static_cast<int>(static_cast<int64_t>(y) * from.Height() / to.Height()));
    uint8_t* dst = to.Row(y);
    for (int x = 0; x < to.Width(); ++x) {
      // The product is 64-bit to avoid overflow. Going from 4 to 10 pixels, x = 7 reads 28 / 10 =
      // 2, and the result stays below the source width because x is below the target width.
      const int sx = static_cast<int>(static_cast<int64_t>(x) * from.Width() / to.Width());
      std::copy_n(src + 3 * sx, 3, dst + 3 * x);
    }
  }
}

// Each colour channel is scaled as its own grey plane, so no colour-space conversion (and no
// chroma subsampling) ever touches the pixels.
bool StretchPlanes(const Bitmap& from, Bitmap& to) {
  // Area averaging suits a picture that grows in neither direction; 200 x 40 to 100 x 50 grows in
  // height and gets bicubic.
  const bool shrinking = to.Width() <= from.Width() && to.Height() <= from.Height();
  SwsPtr ctx(sws_getContext(
      from.Width(), from.Height(), AV_PIX_FMT_GRAY8, to.Width(), to.Height(), AV_PIX_FMT_GRAY8,
      (shrinking ? SWS_AREA : SWS_BICUBIC) | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!ctx) return false;
  const size_t inPlane = static_cast<size_t>(from.Width()) * from.Height();
  const size_t outPlane = static_cast<size_t>(to.Width()) * to.Height();
  std::vector<uint8_t> in(inPlane), out(outPlane);
  for (int c = 0; c < 3; ++c) {
    for (int y = 0; y < from.Height(); ++y) {
      const uint8_t* row = from.Row(y);
      uint8_t* plane = in.data() + static_cast<size_t>(y) * from.Width();
      for (int x = 0; x < from.Width(); ++x) plane[x] = row[3 * x + c];
    }
    const uint8_t* srcSlice[1] = {in.data()};
    const int srcStride[1] = {from.Width()};
    uint8_t* dstSlice[1] = {out.data()};
    const int dstStride[1] = {to.Width()};
    // A partial result counts as failure; channels already copied do not matter, since the
    // fallback overwrites the whole target.
    if (sws_scale(ctx.get(), srcSlice, srcStride, 0, from.Height(), dstSlice, dstStride) !=
        to.Height())
      return false;
    for (int y = 0; y < to.Height(); ++y) {
      uint8_t* row = to.Row(y);
      const uint8_t* plane = out.data() + static_cast<size_t>(y) * to.Width();
      for (int x = 0; x < to.Width(); ++x) row[3 * x + c] = plane[x];
    }
  }
  return true;
}

}  // namespace

bool Bitmap::SetSize(int width, int height) {
  // Both checks come before any member changes, and negative sizes are refused before the unsigned
  // multiplication, where they would become huge.
  if (width < 0 || height < 0 || width > kMaxPictureDimension || height > kMaxPictureDimension)
    return false;
  if (static_cast<uint64_t>(width) * height * 3 > kMaxPixelBlockBytes) return false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height * 3, 0);
  return true;
}

bool DrawDib(Bitmap& target, const DibView& dib, int width, int height) {
  if (!dib.header || !Drawable(*dib.header)) return false;
  const BITMAPINFOHEADER& h = *dib.header;
  const int srcW = h.biWidth;
  const int srcH = h.biHeight;
  if (srcW <= 0 || srcH <= 0 || srcW > kMaxPictureDimension || srcH > kMaxPictureDimension)
    return false;
  const uint64_t stride = DibRowBytes(static_cast<uint64_t>(srcW), h.biBitCount);
  if (!target.SetSize(width, height)) return false;
  target.SetPalette(h.biBitCount <= 8 ? std::vector<RGBQUAD>(dib.colors.begin(), dib.colors.end())
                                      : std::vector<RGBQUAD>());
  if (width == 0 || height == 0) return true;

  Bitmap source;
  Bitmap* expanded = &target;
  if (srcW != width || srcH != height) {
    if (!source.SetSize(srcW, srcH)) return false;
    expanded = &source;
  }
  std::vector<uint8_t> padded(stride, 0);
  for (int y = 0; y < srcH; ++y) {
    // Missing bytes of a short pixel block draw as zero.
    const uint64_t offset = static_cast<uint64_t>(srcH - 1 - y) * stride;
    // Rows are stored bottom first: with 3 rows of 8 bytes, y = 0 starts at offset 16. A complete
    // row is used in place, and a cut one is copied into padded so that ExpandRow can read a full
    // stride.
    const uint8_t* row = padded.data();
    if (offset + stride <= dib.bits.size()) {
      row = dib.bits.data() + offset;
    } else {
      std::fill(padded.begin(), padded.end(), 0);
      if (offset < dib.bits.size())
        std::copy(dib.bits.begin() + static_cast<ptrdiff_t>(offset), dib.bits.end(),
                  padded.begin());
    }
    ExpandRow(row, expanded->Row(y), srcW, h.biBitCount, dib.colors);
  }
  if (expanded == &source && !StretchPlanes(source, target)) StretchNearest(source, target);
  return true;
}

}  // namespace platform

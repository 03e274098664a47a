#include "tools/print_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tools {

int TPageMetrics::GapX() const {
  return std::max(1, DpiX / 8);
}

int TPageMetrics::GapY() const {
  return std::max(1, DpiY / 8);
}

namespace {

// Width first, then height, each by whole gaps off both sides; no side drops below a pixel,
// which a very wide or tall picture would otherwise reach while the other side still shrinks.
TPrintSize ShrinkToPage(const TPageMetrics& page, int64_t W, int64_t H) {
  const int64_t gx = page.GapX();
  const int64_t gy = page.GapY();
  if (W > page.PageWidth) {
    const int64_t steps = (W - page.PageWidth + gx - 1) / gx;
    W -= steps * gx;
    H -= steps * gy;
  }
  if (H > page.PageHeight) {
    const int64_t steps = (H - page.PageHeight + gy - 1) / gy;
    W -= steps * gx;
    H -= steps * gy;
  }
  return {static_cast<int>(std::max<int64_t>(W, 1)), static_cast<int>(std::max<int64_t>(H, 1))};
}

}  // namespace

TPrintSize FitToPageSize(const TPageMetrics& page, int w, int h) {
  if (w <= 0 || h <= 0 || page.PageWidth <= 0 || page.PageHeight <= 0) return {};
  int64_t W = 0;
  int64_t H = 0;
  if (h < w) {
    const double ratio = static_cast<double>(page.PageWidth) / w;
    W = page.PageWidth;
    H = std::llround(ratio * h);
  } else {
    const double ratio = static_cast<double>(page.PageHeight) / h;
    H = page.PageHeight;
    W = std::llround(ratio * w);
  }
  return ShrinkToPage(page, W, H);
}

TPrintSize ScreenSizeOnPage(const TPageMetrics& page, int w, int h) {
  if (w <= 0 || h <= 0 || page.PageWidth <= 0 || page.PageHeight <= 0) return {};
  const int pageMax = std::max(page.PageWidth, page.PageHeight);
  const int screenMax = std::max({page.ScreenWidth, page.ScreenHeight, 1});
  const double ratio = static_cast<double>(pageMax) / screenMax;
  const int64_t W = static_cast<int64_t>(ratio * w);
  const int64_t H = static_cast<int64_t>(ratio * h);
  // A picture larger than the screen can overshoot the page many times over; shrinking both
  // sides by the same steps would then squash it flat (a 1280 x 720 picture on an 800-pixel
  // screen came out 2542 x 232). It is fitted to the page instead.
  if (W > page.PageWidth || H > page.PageHeight) return FitToPageSize(page, w, h);
  return ShrinkToPage(page, W, H);
}

TPagePoint CentreOnPage(const TPageMetrics& page, TPrintSize size) {
  const int x = static_cast<int>((page.PageWidth - size.W) * 0.5);
  const int y = static_cast<int>((page.PageHeight - size.H) * 0.5);
  return {std::max(x, 0), std::max(y, 0)};
}

TCellLayout CellLayout(const TPageMetrics& page, int w, int h) {
  const TPrintSize size = ScreenSizeOnPage(page, w, h);
  if (size.W <= 0 || size.H <= 0) return {};
  const int gx = page.GapX();
  const int gy = page.GapY();
  const int cw = size.W + gx;
  const int ch = size.H + gy;
  const int columns = page.PageWidth / cw;
  const int rows = page.PageHeight / (ch + gy);
  const int mx = std::max((page.PageWidth - columns * cw) / 2, 0);
  const int my = std::max((page.PageHeight - rows * ch) / 2, 0);
  return {size.W, size.H, mx, my};
}

}  // namespace tools

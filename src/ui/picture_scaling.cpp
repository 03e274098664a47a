#include "ui/picture_scaling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ui {

namespace {

// Averages blocks of factor x factor pixels of a 24-bit picture into one opaque pixel each;
// columns and rows past the last whole block are left out (less than one pixel of the result).
QImage BoxReduce(const QImage& source, int factor) {
  const int width = source.width() / factor;
  const int height = source.height() / factor;
  QImage reduced(width, height, QImage::Format_RGB32);
  std::vector<uint32_t> sums(static_cast<size_t>(width) * 3);
  const uint32_t area = static_cast<uint32_t>(factor) * static_cast<uint32_t>(factor);
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int row = y * factor; row < (y + 1) * factor; ++row) {
      const uchar* in = source.constScanLine(row);
      for (int x = 0; x < width; ++x) {
        uint32_t b = 0, g = 0, r = 0;
        for (int k = 0; k < factor; ++k, in += 3) {
          b += in[0];
          g += in[1];
          r += in[2];
        }
        sums[3 * x] += b;
        sums[3 * x + 1] += g;
        sums[3 * x + 2] += r;
      }
    }
    auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
    for (int x = 0; x < width; ++x)
      out[x] = qRgb(static_cast<int>(sums[3 * x + 2] / area),
                    static_cast<int>(sums[3 * x + 1] / area), static_cast<int>(sums[3 * x] / area));
  }
  return reduced;
}

}  // namespace

QImage ScaleDownSmooth(const QImage& source, QSize size) {
  if (source.isNull() || size.isEmpty()) return {};
  // Half the whole factor by boxes, so Qt's area averaging still spans two boxes or more: a box
  // filter alone beats with fine patterns (stripes, text) into visible bands.
  const int factor = std::min(source.width() / size.width(), source.height() / size.height()) / 2;
  QImage start = factor >= 2 && source.format() == QImage::Format_BGR888
                     ? BoxReduce(source, factor)
                     : source.convertToFormat(QImage::Format_RGB32);
  if (start.size() == size) return start;
  return start.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace ui

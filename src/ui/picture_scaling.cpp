#include "ui/picture_scaling.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace ui {

namespace {

// Averages blocks of factor x factor pixels of a 24-bit picture into rows [first, last) of
// reduced, one opaque pixel each.
// The rows are written through a pointer taken once: QImage's own writable access is not for
// several threads at a time.
void BoxReduceRows(const QImage& source, int factor, int first, int last, uchar* reduced,
                   qsizetype reducedStride, int width) {
  std::vector<uint32_t> sums(static_cast<size_t>(width) * 3);
  const uint32_t area = static_cast<uint32_t>(factor) * static_cast<uint32_t>(factor);
  for (int y = first; y < last; ++y) {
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
    auto* out = reinterpret_cast<QRgb*>(reduced + y * reducedStride);
    for (int x = 0; x < width; ++x)
      out[x] = qRgb(static_cast<int>(sums[3 * x + 2] / area),
                    static_cast<int>(sums[3 * x + 1] / area), static_cast<int>(sums[3 * x] / area));
  }
}

// The whole picture by blocks; columns and rows past the last whole block are left out (less
// than one pixel of the result). A large picture is shared among a few threads, each writing
// rows of its own; all have finished when this returns.
QImage BoxReduce(const QImage& source, int factor) {
  QImage reduced(source.width() / factor, source.height() / factor, QImage::Format_RGB32);
  const int rows = reduced.height();
  const int wanted = std::min<int>(4, static_cast<int>(std::thread::hardware_concurrency()));
  const int parts = std::clamp(
      static_cast<int>(static_cast<int64_t>(source.width()) * source.height() / (1 << 20)), 1,
      std::max(1, wanted));
  uchar* bits = reduced.bits();
  const qsizetype stride = reduced.bytesPerLine();
  const int width = reduced.width();
  std::vector<std::thread> helpers;
  for (int part = 1; part < parts; ++part)
    helpers.emplace_back(BoxReduceRows, std::cref(source), factor, rows * part / parts,
                         rows * (part + 1) / parts, bits, stride, width);
  BoxReduceRows(source, factor, 0, rows / parts, bits, stride, width);
  for (std::thread& helper : helpers) helper.join();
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

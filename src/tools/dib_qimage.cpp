#include "tools/dib_qimage.h"

#include <algorithm>
#include <cstring>

namespace tools {

namespace {

// The picture's row y (0 the top one) or null when its pixels fall short of it.
const uint8_t* TopDownRow(const image::TPackedDIB& dib, int y) {
  if (static_cast<int>(dib.RowTable.size()) == dib.Height && dib.RowTable[y])
    return dib.RowTable[y];
  const int64_t offset = static_cast<int64_t>(dib.Height - 1 - y) * dib.Stride;
  if (offset + dib.Stride > dib.BitsSize) return nullptr;
  return dib.Bits + offset;
}

QImage Indexed(const image::TPackedDIB& dib) {
  const int bits = dib.BitCount;
  QImage out(dib.Width, dib.Height, QImage::Format_Indexed8);
  if (out.isNull()) return out;
  // Indices past the table are black, as on a device that has no colour for them.
  QList<QRgb> table(256, qRgb(0, 0, 0));
  const auto colors = dib.ColorTable();
  for (size_t i = 0; i < std::min<size_t>(colors.size(), 256); ++i)
    table[static_cast<int>(i)] = qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
  out.setColorTable(table);
  const int perByte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int y = 0; y < dib.Height; ++y) {
    uint8_t* line = out.scanLine(y);
    const uint8_t* row = TopDownRow(dib, y);
    if (!row) {
      std::memset(line, 0, static_cast<size_t>(dib.Width));
      continue;
    }
    if (bits == 8) {
      std::memcpy(line, row, static_cast<size_t>(dib.Width));
      continue;
    }
    for (int x = 0; x < dib.Width; ++x) {
      const int shift = 8 - bits * (x % perByte + 1);
      line[x] = static_cast<uint8_t>((row[x / perByte] >> shift) & mask);
    }
  }
  return out;
}

QImage Direct(const image::TPackedDIB& dib, QImage::Format format, int bytesPerPixel) {
  QImage out(dib.Width, dib.Height, format);
  if (out.isNull()) return out;
  const size_t bytes = static_cast<size_t>(dib.Width) * bytesPerPixel;
  for (int y = 0; y < dib.Height; ++y) {
    const uint8_t* row = TopDownRow(dib, y);
    if (row)
      std::memcpy(out.scanLine(y), row, bytes);
    else
      std::memset(out.scanLine(y), 0, bytes);
  }
  // Qt wants the bit (16) or byte (32) the DIB leaves unused in a fixed state.
  if (format == QImage::Format_RGB555) {
    for (int y = 0; y < dib.Height; ++y) {
      auto* line = reinterpret_cast<uint16_t*>(out.scanLine(y));
      for (int x = 0; x < dib.Width; ++x) line[x] &= 0x7fff;
    }
  } else if (format == QImage::Format_RGB32) {
    for (int y = 0; y < dib.Height; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
      for (int x = 0; x < dib.Width; ++x) line[x] |= 0xff000000u;
    }
  }
  return out;
}

// 24-bit rows as 0xffRRGGBB words: the form a printer's document takes pictures in, so that it
// need not convert them once more itself.
QImage Widened(const image::TPackedDIB& dib) {
  QImage out(dib.Width, dib.Height, QImage::Format_RGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < dib.Height; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(out.scanLine(y));
    const uint8_t* row = TopDownRow(dib, y);
    if (!row) {
      std::fill(line, line + dib.Width, 0xff000000u);
      continue;
    }
    for (int x = 0; x < dib.Width; ++x, row += 3)
      line[x] = 0xff000000u | (uint32_t{row[2]} << 16) | (uint32_t{row[1]} << 8) | row[0];
  }
  return out;
}

}  // namespace

QImage DibToQImage(const image::TPackedDIB& dib) {
  if (dib.Empty() || !dib.Bits || dib.Width <= 0 || dib.Height <= 0) return {};
  switch (dib.BitCount) {
    case 1:
    case 2:
    case 4:
    case 8: return Indexed(dib);
    case 16:  // x1-r5-g5-b5, little-endian
      return Direct(dib, QImage::Format_RGB555, 2);
    case 24:  // blue, green, red bytes
      return Widened(dib);
    case 32:  // blue, green, red, unused: 0xXXRRGGBB words on this byte order
      return Direct(dib, QImage::Format_RGB32, 4);
    default: return {};
  }
}

}  // namespace tools

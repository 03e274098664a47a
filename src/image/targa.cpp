#include "image/targa.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/jpeg_bmp.h"
#include "platform/base/avi_types.h"

namespace image {

using bmp_detail::kHeadersSize;

namespace {

#pragma pack(push, 1)
struct TargaHeader {
  uint8_t idLength;
  uint8_t colorMapType;  // 0: none
  uint8_t imageType;
  uint16_t firstEntry;  // ignored: maps are taken to start at entry 0
  uint16_t colorMapLength;
  uint8_t colorMapEntryBits;
  uint16_t xOrigin;
  uint16_t yOrigin;
  uint16_t width;
  uint16_t height;
  uint8_t pixelDepth;
  uint8_t descriptor;  // 0x20: first stored row is the top row; 0x10: rows run right to left
};
#pragma pack(pop)
static_assert(sizeof(TargaHeader) == 18);

constexpr uint8_t kTopDown = 0x20;
constexpr uint8_t kRightToLeft = 0x10;

bool IsRunLength(uint8_t type) {
  return type == 9 || type == 10 || type == 11;
}
bool TypeAccepted(uint8_t type) {
  return (type >= 1 && type <= 3) || IsRunLength(type);
}
bool DepthAccepted(uint8_t depth) {
  return depth == 1 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}
bool MapEntryAccepted(uint8_t bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}
// Grey pictures of 16 bits hold a grey byte and an alpha byte per pixel; they become 8-bit grey.
bool IsGreyWithAlpha(const TargaHeader& h) {
  return (h.imageType == 3 || h.imageType == 11) && h.pixelDepth == 16;
}
// 15-bit entries are stored in two bytes like 16-bit ones.
unsigned MapEntryBytes(uint8_t bits) {
  return (bits + 7u) / 8u;
}

uint8_t Expand5(unsigned v) {
  return static_cast<uint8_t>(((v & 31) << 3) | ((v & 31) >> 2));
}

// Copies what the file holds of [offset, offset + n); the rest of dst is left as it was.
void CopyAvailable(std::span<const uint8_t> src, uint64_t offset, uint8_t* dst, size_t n) {
  if (offset >= src.size()) return;
  size_t got = static_cast<size_t>(std::min<uint64_t>(n, src.size() - offset));
  std::memcpy(dst, src.data() + offset, got);
}

// The table holds exactly the entries the info header announces. They start as an even grey
// ramp (black and white at depth 1), which is right for grey pictures without a map; entries of
// a map that the file really holds replace them.
void WriteColorTable(std::span<const uint8_t> src, const TargaHeader& h, uint32_t entries,
                     uint8_t* table) {
  for (uint32_t i = 0; i < entries; ++i) {
    auto level = static_cast<uint8_t>(entries > 1 ? i * 255 / (entries - 1) : 0);
    platform::RGBQUAD q{level, level, level, 0};
    std::memcpy(table + 4 * i, &q, 4);
  }
  if (h.colorMapType == 0) return;
  const unsigned entryBytes = MapEntryBytes(h.colorMapEntryBits);
  const uint64_t mapStart = sizeof(TargaHeader) + h.idLength;
  const uint32_t count = std::min<uint32_t>(entries, h.colorMapLength);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = mapStart + uint64_t{i} * entryBytes;
    if (at + entryBytes > src.size()) break;
    const uint8_t* e = src.data() + at;
    platform::RGBQUAD q{};
    if (entryBytes == 2) {
      // Little-endian word, five bits each of red, green and blue; bit 15 is an attribute.
      const unsigned w = e[0] | (e[1] << 8);
      q = {Expand5(w), Expand5(w >> 5), Expand5(w >> 10), 0};
    } else {
      q = {e[0], e[1], e[2], 0};  // stored blue, green, red already
    }
    std::memcpy(table + 4 * i, &q, 4);
  }
}

// Writes stored pixels in stored order into the BMP rows; the destination row of stored row k
// depends on the orientation. Pixels of a packet past width × height are dropped. Each pixel
// keeps its first keptBytes bytes (the grey byte of a grey pixel with alpha).
class RowSink {
 public:
  RowSink(uint8_t* bits, size_t stride, uint32_t width, uint32_t height, size_t keptBytes,
          bool topDown)
      : bits_(bits),
        stride_(stride),
        width_(width),
        height_(height),
        keptBytes_(keptBytes),
        topDown_(topDown) {
    SetRow();
  }
  bool Full() const { return row_ >= height_; }
  void Put(const uint8_t* pixel) {
    std::memcpy(dst_, pixel, keptBytes_);
    dst_ += keptBytes_;
    if (++column_ == width_) {
      column_ = 0;
      ++row_;
      if (!Full()) SetRow();
    }
  }

 private:
  void SetRow() {
    const size_t bmpRow = topDown_ ? height_ - 1 - row_ : row_;
    dst_ = bits_ + bmpRow * stride_;
  }
  uint8_t* bits_;
  size_t stride_;
  uint32_t width_, height_;
  size_t keptBytes_;
  bool topDown_;
  uint32_t row_ = 0, column_ = 0;
  uint8_t* dst_ = nullptr;
};

void ExpandRunLength(std::span<const uint8_t> src, uint64_t pos, RowSink& sink, size_t pixelBytes) {
  uint8_t pixel[4];
  while (!sink.Full() && pos < src.size()) {
    const uint8_t packet = src[pos++];
    const unsigned count = (packet & 0x7F) + 1u;
    if (packet & 0x80) {
      std::memset(pixel, 0, sizeof pixel);
      CopyAvailable(src, pos, pixel, pixelBytes);
      pos += pixelBytes;
      for (unsigned k = 0; k < count && !sink.Full(); ++k) sink.Put(pixel);
    } else {
      for (unsigned k = 0; k < count && !sink.Full(); ++k) {
        std::memset(pixel, 0, sizeof pixel);
        CopyAvailable(src, pos, pixel, pixelBytes);
        pos += pixelBytes;
        sink.Put(pixel);
      }
    }
  }
}

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Reverses the order of the first width pixels of a BMP row. At 1 bit the bytes and their bits
// are reversed, then the row moves left by the bits that followed the last pixel (they come
// back as zeros).
void MirrorRow(uint8_t* row, uint32_t width, unsigned bitCount) {
  if (bitCount == 1) {
    const size_t n = (size_t{width} + 7) / 8;
    std::reverse(row, row + n);
    for (size_t i = 0; i < n; ++i) row[i] = ReverseBits(row[i]);
    const unsigned pad = static_cast<unsigned>(n * 8 - width);
    if (pad == 0) return;
    for (size_t i = 0; i < n; ++i)
      row[i] = static_cast<uint8_t>(row[i] << pad | (i + 1 < n ? row[i + 1] >> (8 - pad) : 0));
    return;
  }
  const size_t n = bitCount / 8;
  for (uint32_t a = 0, b = width - 1; a < b; ++a, --b)
    std::swap_ranges(row + a * n, row + (a + 1) * n, row + b * n);
}

}  // namespace

bool TargaToBMP(std::span<const uint8_t> targa, std::vector<uint8_t>& bmpFile,
                const TSizeLimits& limits) {
  bmpFile.clear();
  TargaHeader h{};
  if (targa.size() < sizeof h) return false;
  std::memcpy(&h, targa.data(), sizeof h);
  if (!TypeAccepted(h.imageType) || !DepthAccepted(h.pixelDepth)) return false;
  if (h.colorMapType != 0 && h.colorMapLength != 0 && !MapEntryAccepted(h.colorMapEntryBits))
    return false;
  // Run-length packets hold whole bytes per pixel, which 1-bit pictures do not have.
  if (IsRunLength(h.imageType) && h.pixelDepth == 1) return false;
  const uint32_t width = h.width, height = h.height;
  if (width == 0 || height == 0) return false;
  if (!limits.SideFits(width) || !limits.SideFits(height)) return false;

  const bool greyAlpha = IsGreyWithAlpha(h);
  const unsigned bitCount = greyAlpha ? 8 : h.pixelDepth;
  const size_t pixelBytes = h.pixelDepth / 8;
  const size_t keptBytes = bitCount / 8;
  const size_t storedRow = h.pixelDepth == 1 ? (width + 7) / 8 : width * pixelBytes;
  const size_t stride = platform::DibRowBytes(width, bitCount);
  const uint64_t bitsSize = uint64_t{stride} * height;  // both factors below 2^18
  if (!limits.BlockFits(bitsSize)) return false;
  const uint32_t entries = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
  const size_t tableSize = 4 * size_t{entries};
  const uint64_t mapSize =
      h.colorMapType != 0 ? uint64_t{h.colorMapLength} * MapEntryBytes(h.colorMapEntryBits) : 0;
  const uint64_t pixelOffset = sizeof(TargaHeader) + h.idLength + mapSize;

  const size_t fileSize = kHeadersSize + tableSize + static_cast<size_t>(bitsSize);
  bmpFile.assign(fileSize, 0);
  bmp_detail::WriteBmpHeaders(bmpFile.data(), width, height, bitCount, entries, fileSize);
  TargaHeader tableHeader = h;
  if (greyAlpha) tableHeader.colorMapType = 0;  // grey levels, whatever map the file has
  WriteColorTable(targa, tableHeader, entries, bmpFile.data() + kHeadersSize);

  uint8_t* bits = bmpFile.data() + kHeadersSize + tableSize;
  const bool topDown = (h.descriptor & kTopDown) != 0;
  if (IsRunLength(h.imageType)) {
    RowSink sink(bits, stride, width, height, keptBytes, topDown);
    ExpandRunLength(targa, pixelOffset, sink, pixelBytes);
  } else if (!topDown && !greyAlpha && storedRow == stride) {
    CopyAvailable(targa, pixelOffset, bits, static_cast<size_t>(bitsSize));
  } else {
    std::vector<uint8_t> stored(greyAlpha ? storedRow : 0);
    for (uint32_t k = 0; k < height; ++k) {
      uint8_t* row = bits + (topDown ? height - 1 - k : k) * stride;
      const uint64_t at = pixelOffset + uint64_t{k} * storedRow;
      if (!greyAlpha) {
        CopyAvailable(targa, at, row, storedRow);
        continue;
      }
      std::fill(stored.begin(), stored.end(), 0);
      CopyAvailable(targa, at, stored.data(), storedRow);
      for (uint32_t x = 0; x < width; ++x) row[x] = stored[2 * size_t{x}];
    }
  }
  // Rows stored right to left: mirrored once they are in place.
  if (h.descriptor & kRightToLeft)
    for (uint32_t y = 0; y < height; ++y) MirrorRow(bits + y * stride, width, bitCount);
  return true;
}

}  // namespace image

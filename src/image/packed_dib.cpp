#include "image/packed_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/files.h"

namespace image {

using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

void FreeDeleter::operator()(uint8_t* p) const {
  std::free(p);
}

Block AllocateBlock(size_t bytes) {
  return Block(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
}

uint32_t ColorCount(uint32_t bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int32_t RowStride(int32_t width, uint32_t bitCount) {
  return static_cast<int32_t>(
      platform::DibRowBytes(static_cast<uint64_t>(std::max(width, 0)), bitCount));
}

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;  // OS/2: 16-bit sizes, 3-byte colour table entries
constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

// Bytes of data from offset on; what lies past the end reads as zero.
void CopyOut(std::span<const uint8_t> data, uint64_t offset, void* dst, size_t n) {
  std::memset(dst, 0, n);
  if (offset >= data.size()) return;
  std::memcpy(dst, data.data() + offset, std::min<uint64_t>(n, data.size() - offset));
}

// The same into a block that is already zero (fresh from AllocateBlock): only the bytes the data
// holds are written, so a short file claiming a huge picture touches no more memory than it has.
size_t CopyAvailable(std::span<const uint8_t> data, uint64_t offset, uint8_t* dst, size_t n) {
  if (offset >= data.size()) return 0;
  const size_t m = static_cast<size_t>(std::min<uint64_t>(n, data.size() - offset));
  std::memcpy(dst, data.data() + offset, m);
  return m;
}

uint16_t U16(std::span<const uint8_t> data, uint64_t offset) {
  uint8_t b[2];
  CopyOut(data, offset, b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t U32(std::span<const uint8_t> data, uint64_t offset) {
  uint8_t b[4];
  CopyOut(data, offset, b, 4);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Run-length data of 8- or 4-bit pixels into a zeroed bottom-up pixel block. Every step consumes
// input, and pixels outside the picture are dropped.
void DecodeRLE(std::span<const uint8_t> in, bool fourBit, uint8_t* bits, int32_t width,
               int32_t height, int32_t stride) {
  auto put = [&](int64_t x, int64_t y, uint8_t value) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    uint8_t* row = bits + y * stride;
    if (!fourBit) {
      row[x] = value;
    } else if (x & 1) {
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
    } else {
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | (value << 4));
    }
  };
  size_t p = 0;
  int64_t x = 0, y = 0;
  while (p + 1 < in.size() && y < height) {
    const uint8_t count = in[p];
    const uint8_t value = in[p + 1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i, ++x) {
        put(x, y, fourBit ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // move right and up
      if (p + 1 >= in.size()) break;
      x += in[p];
      y += in[p + 1];
      p += 2;
    } else {  // literal pixels, padded to a 16-bit boundary
      const size_t bytes = fourBit ? (value + 1u) / 2 : value;
      for (int i = 0; i < value; ++i, ++x) {
        const size_t at = p + (fourBit ? i / 2 : i);
        if (at >= in.size()) break;
        put(x, y, fourBit ? ((i & 1) ? in[at] & 0x0F : in[at] >> 4) : in[at]);
      }
      p += bytes + (bytes & 1);
    }
  }
}

bool StandardMasks(std::span<const uint8_t> data, uint64_t at, uint32_t bits) {
  const uint32_t r = U32(data, at), g = U32(data, at + 4), b = U32(data, at + 8);
  if (bits == 16) return r == 0x7C00 && g == 0x03E0 && b == 0x001F;
  if (bits == 32) return r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
  return false;
}

}  // namespace

TPackedDIB::~TPackedDIB() {
  Release();
}

TPackedDIB::TPackedDIB(TPackedDIB&& other) noexcept {
  *this = std::move(other);
}

TPackedDIB& TPackedDIB::operator=(TPackedDIB&& other) noexcept {
  if (this == &other) return *this;
  Release();
  Info = std::exchange(other.Info, nullptr);
  Bits = std::exchange(other.Bits, nullptr);
  InfoSize = std::exchange(other.InfoSize, 0);
  BitsSize = std::exchange(other.BitsSize, 0);
  Stride = std::exchange(other.Stride, 0);
  Width = std::exchange(other.Width, 0);
  Height = std::exchange(other.Height, 0);
  BitCount = std::exchange(other.BitCount, 0);
  Compression = std::exchange(other.Compression, 0);
  ColorsUsed = std::exchange(other.ColorsUsed, 0);
  ColorsImportant = std::exchange(other.ColorsImportant, 0);
  RowTable = std::move(other.RowTable);
  other.RowTable.clear();
  RowCount = std::exchange(other.RowCount, 0);
  ownedInfo_ = std::move(other.ownedInfo_);
  ownedBits_ = std::move(other.ownedBits_);
  attached_ = std::exchange(other.attached_, false);
  return *this;
}

RGBQUAD* TPackedDIB::Colors() const {
  return Info ? reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(Info) + kInfoHeaderSize)
              : nullptr;
}

std::span<const RGBQUAD> TPackedDIB::ColorTable() const {
  if (!Info) return {};
  return {Colors(), ColorsUsed};
}

void TPackedDIB::BuildRowTable() {
  RowTable.clear();
  RowCount = 0;
  if (!Bits || Height <= 0) return;
  RowTable.resize(static_cast<size_t>(Height));
  for (int32_t r = 0; r < Height; ++r)
    RowTable[static_cast<size_t>(r)] = Bits + static_cast<int64_t>(Stride) * (Height - 1 - r);
  RowCount = Height;
}

void TPackedDIB::TakeOwned(Block info, int32_t infoSize, Block bits, int32_t bitsSize) {
  ownedInfo_ = std::move(info);
  ownedBits_ = std::move(bits);
  Info = reinterpret_cast<BITMAPINFOHEADER*>(ownedInfo_.get());
  Bits = ownedBits_.get();
  InfoSize = infoSize;
  BitsSize = bitsSize;
  Width = Info->biWidth;
  Height = Info->biHeight;
  BitCount = Info->biBitCount;
  Compression = Info->biCompression;
  ColorsUsed = Info->biClrUsed;
  ColorsImportant = Info->biClrImportant;
  Stride = RowStride(Width, BitCount);
  attached_ = false;
  BuildRowTable();
}

bool TPackedDIB::LoadFromStream(std::span<const uint8_t> data) {
  if (!Empty()) Release();
  if (data.size() < 2 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = U32(data, 10);
  const uint32_t headerSize = U32(data, kFileHeaderSize);
  const bool core = headerSize == kCoreHeaderSize;
  if (headerSize < kInfoHeaderSize && !core) return false;
  BITMAPINFOHEADER h{};
  if (core) {
    h.biWidth = U16(data, kFileHeaderSize + 4);
    h.biHeight = U16(data, kFileHeaderSize + 6);
    h.biPlanes = U16(data, kFileHeaderSize + 8);
    h.biBitCount = U16(data, kFileHeaderSize + 10);
  } else {
    CopyOut(data, kFileHeaderSize, &h, sizeof h);
  }
  if (h.biPlanes != 1 || !platform::IsDibBitCount(h.biBitCount)) return false;
  if (h.biWidth <= 0 || h.biWidth > platform::kMaxPictureDimension || h.biHeight == 0) return false;
  const bool topDown = h.biHeight < 0;
  const int64_t height = topDown ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  if (height > platform::kMaxPictureDimension) return false;

  uint64_t tableStart = kFileHeaderSize + static_cast<uint64_t>(headerSize);
  uint32_t compression = h.biCompression;
  if (compression == platform::BI_BITFIELDS) {
    // The masks follow a 40-byte header and are part of the larger ones.
    const uint64_t masks = kFileHeaderSize + kInfoHeaderSize;
    if (headerSize == kInfoHeaderSize) tableStart += 12;
    if (StandardMasks(data, masks, h.biBitCount)) compression = platform::BI_RGB;
  }
  const bool rle = (compression == platform::BI_RLE8 && h.biBitCount == 8) ||
                   (compression == platform::BI_RLE4 && h.biBitCount == 4);
  if ((compression == platform::BI_RLE8 || compression == platform::BI_RLE4) && !rle) return false;

  const uint32_t colors = h.biClrUsed ? h.biClrUsed : ColorCount(h.biBitCount);
  if (colors > 256) return false;
  const uint32_t entryBytes = core ? 3 : 4;
  uint64_t pixelStart = tableStart + uint64_t{entryBytes} * colors;
  if (pixelOffset > pixelStart && pixelOffset < data.size()) pixelStart = pixelOffset;

  const int32_t stride = RowStride(h.biWidth, h.biBitCount);
  const uint64_t bitsSize = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
  if (bitsSize > platform::kMaxPixelBlockBytes) return false;

  const int32_t infoSize = static_cast<int32_t>(kInfoHeaderSize + 4 * colors);
  Block info = AllocateBlock(static_cast<size_t>(infoSize));
  Block bits = AllocateBlock(static_cast<size_t>(bitsSize));
  if (!info || !bits) return false;

  h.biSize = kInfoHeaderSize;
  h.biHeight = static_cast<int32_t>(height);
  h.biCompression = rle ? platform::BI_RGB : compression;
  h.biSizeImage = static_cast<uint32_t>(bitsSize);
  h.biClrUsed = colors;
  std::memcpy(info.get(), &h, sizeof h);
  for (uint32_t i = 0; i < colors; ++i)  // blue, green, red; the fourth byte stays zero
    CopyOut(data, tableStart + uint64_t{entryBytes} * i, info.get() + kInfoHeaderSize + 4 * i,
            entryBytes);

  if (rle) {
    const auto from = static_cast<size_t>(std::min<uint64_t>(pixelStart, data.size()));
    DecodeRLE(data.subspan(from), h.biBitCount == 4, bits.get(), h.biWidth,
              static_cast<int32_t>(height), stride);
  } else {
    const size_t copied =
        CopyAvailable(data, pixelStart, bits.get(), static_cast<size_t>(bitsSize));
    if (topDown) {
      // Rows past what the file held are zero: they need no swapping.
      const int64_t filled = static_cast<int64_t>((copied + stride - 1) / stride);
      std::vector<uint8_t> swap(static_cast<size_t>(stride));
      for (int64_t top = 0, bottom = height - 1; top < bottom && top < filled; ++top, --bottom) {
        uint8_t* a = bits.get() + top * stride;
        uint8_t* b = bits.get() + bottom * stride;
        if (bottom >= filled) {
          std::memcpy(b, a, swap.size());
          std::memset(a, 0, swap.size());
          continue;
        }
        std::memcpy(swap.data(), a, swap.size());
        std::memcpy(a, b, swap.size());
        std::memcpy(b, swap.data(), swap.size());
      }
    }
  }
  TakeOwned(std::move(info), infoSize, std::move(bits), static_cast<int32_t>(bitsSize));
  return true;
}

bool TPackedDIB::LoadFromFile(const std::string& name) {
  const std::vector<uint8_t> bytes = platform::ReadWholeFile(name);
  return LoadFromStream(bytes);
}

bool TPackedDIB::SaveToStream(std::vector<uint8_t>& out) const {
  if (!Info || !Bits) return false;
  const uint32_t fileSize = static_cast<uint32_t>(kFileHeaderSize + InfoSize + BitsSize);
  const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + InfoSize);
  uint8_t header[kFileHeaderSize] = {'B', 'M'};  // type "BM", reserved words 0
  for (int i = 0; i < 4; ++i) {
    header[2 + i] = static_cast<uint8_t>(fileSize >> (8 * i));  // file size
    header[10 + i] = static_cast<uint8_t>(offset >> (8 * i));   // pixel offset
  }
  out.clear();
  out.reserve(fileSize);
  out.insert(out.end(), header, header + kFileHeaderSize);
  const auto* info = reinterpret_cast<const uint8_t*>(Info);
  out.insert(out.end(), info, info + InfoSize);
  out.insert(out.end(), Bits, Bits + BitsSize);
  return true;
}

bool TPackedDIB::SaveToFile(const std::string& name) const {
  std::vector<uint8_t> bytes;
  if (!SaveToStream(bytes)) return false;
  platform::WriteWholeFile(name, bytes);
  return true;
}

bool TPackedDIB::Attach(std::span<uint8_t> packed) {
  if (packed.size() < kInfoHeaderSize) return false;
  auto* info = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
  BITMAPINFOHEADER& h = *info;
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > platform::kMaxPictureDimension ||
      h.biHeight > platform::kMaxPictureDimension || !platform::IsDibBitCount(h.biBitCount))
    return false;
  const uint32_t colors = h.biClrUsed ? h.biClrUsed : ColorCount(h.biBitCount);
  const int32_t stride = RowStride(h.biWidth, h.biBitCount);
  const uint64_t bitsSize = static_cast<uint64_t>(stride) * static_cast<uint64_t>(h.biHeight);
  if (colors > 256 || bitsSize > platform::kMaxPixelBlockBytes) return false;
  const int32_t infoSize = static_cast<int32_t>(kInfoHeaderSize + 4 * colors);
  if (static_cast<uint64_t>(infoSize) + bitsSize > packed.size()) return false;
  if (!Empty()) Release();
  h.biClrUsed = colors;
  Info = info;
  InfoSize = infoSize;
  Bits = packed.data() + InfoSize;
  Stride = stride;
  BitsSize = static_cast<int32_t>(bitsSize);
  Width = h.biWidth;
  Height = h.biHeight;
  BitCount = h.biBitCount;
  Compression = h.biCompression;
  ColorsUsed = h.biClrUsed;
  ColorsImportant = h.biClrImportant;
  attached_ = true;
  BuildRowTable();
  return true;
}

// Borrowed blocks are never held by the owning pointers, so forgetting them is a release.
void TPackedDIB::Detach() {
  Release();
}

void TPackedDIB::Release() {
  ownedInfo_.reset();
  ownedBits_.reset();
  Info = nullptr;
  Bits = nullptr;
  InfoSize = BitsSize = Stride = Width = Height = 0;
  BitCount = 0;
  Compression = ColorsUsed = ColorsImportant = 0;
  RowTable.clear();
  RowTable.shrink_to_fit();
  RowCount = 0;
  attached_ = false;
}

void TPackedDIB::ReplaceBits(Block bits) {
  if (!bits || !Bits) return;
  if (attached_) {
    std::memcpy(Bits, bits.get(), static_cast<size_t>(BitsSize));
  } else {
    ownedBits_ = std::move(bits);
    Bits = ownedBits_.get();
  }
  BuildRowTable();
}

bool TPackedDIB::ReadFromBitmap(const platform::Bitmap& bitmap, int bitCount) {
  if (!platform::IsDibBitCount(static_cast<uint32_t>(bitCount)) || bitCount == 2 || bitmap.Empty())
    return false;
  if (!Empty()) Release();
  BITMAPINFOHEADER h{};
  h.biSize = kInfoHeaderSize;
  h.biWidth = bitmap.Width();
  h.biHeight = bitmap.Height();  // bottom-up
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bitCount);
  h.biCompression = platform::BI_RGB;
  const int32_t stride = RowStride(h.biWidth, h.biBitCount);
  const uint64_t bitsSize = static_cast<uint64_t>(stride) * static_cast<uint64_t>(h.biHeight);
  if (bitsSize > platform::kMaxPixelBlockBytes) return false;
  h.biSizeImage = static_cast<uint32_t>(bitsSize);
  const uint32_t tableEntries = bitCount <= 15 ? 1u << bitCount : 0;
  const int32_t infoSize = static_cast<int32_t>(kInfoHeaderSize + 4 * tableEntries);
  Block info = AllocateBlock(static_cast<size_t>(infoSize));
  Block bits = AllocateBlock(static_cast<size_t>(bitsSize));
  if (!info || !bits) return false;
  auto* table = reinterpret_cast<RGBQUAD*>(info.get() + kInfoHeaderSize);
  // Failures of the read-back are not reported; the blocks then stay zero.
  platform::ReadBitmapBits(bitmap, bitCount, {table, tableEntries},
                           {bits.get(), static_cast<size_t>(bitsSize)});
  h.biClrUsed = ColorCount(static_cast<uint32_t>(bitCount));
  std::memcpy(info.get(), &h, sizeof h);
  TakeOwned(std::move(info), infoSize, std::move(bits), static_cast<int32_t>(bitsSize));
  return true;
}

void TPackedDIB::DrawToBitmap(platform::Bitmap& bitmap) const {
  if (!Info || !Bits) {
    bitmap.SetSize(0, 0);
    bitmap.SetPalette({});
    return;
  }
  platform::DibView view{Info, ColorTable(), {Bits, static_cast<size_t>(BitsSize)}};
  // A format the surface cannot draw leaves it black at the picture's size.
  if (!platform::DrawDib(bitmap, view, Width, Height)) bitmap.SetSize(Width, Height);
}

}  // namespace image

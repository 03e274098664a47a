#include "image/packed_dib.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/files.h"

namespace image {

using platform::BITMAPINFOHEADER;
using platform::RGBQUAD;

// The blocks come from calloc and malloc, so they must go back through free, not delete.
void FreeDeleter::operator()(uint8_t* p) const {
  std::free(p);
}

// Asks for at least one byte, so a null result means that memory ran out and not that the size was
// 0.
Block AllocateBlock(size_t bytes) {
  return Block(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
}

// The contents are indeterminate: the caller has to overwrite every byte or clear what it does not
// fill.
Block AllocateUnfilledBlock(size_t bytes) {
  return Block(static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)));
}

// The table size a format implies when the header gives no count; 0 for 16, 24 and 32 bits, whose
// pixels hold colours and not indexes.
uint32_t ColorCount(uint32_t bitCount) {
  switch (bitCount) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// A negative width counts as 0. The result is narrowed to 32 bits, so callers limit the width
// first.
int32_t RowStride(int32_t width, uint32_t bitCount) {
  return static_cast<int32_t>(
      platform::DibRowBytes(static_cast<uint64_t>(std::max(width, 0)), bitCount));
}

// The bytes of a BMP file, in memory or in an open file, read at offsets. Bytes past the end do
// not exist: the readers below turn them into zeros.
class BmpBytes {
 public:
  virtual ~BmpBytes() = default;
  virtual uint64_t Size() const = 0;
  // Copies what the data holds of [offset, offset + n) to dst; returns how many bytes that was.
  virtual size_t Read(uint64_t offset, uint8_t* dst, size_t n) const = 0;
  // Everything from offset on (empty past the end); holder may keep the bytes.
  virtual std::span<const uint8_t> Rest(uint64_t offset, std::vector<uint8_t>& holder) const = 0;
};

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;  // OS/2: 16-bit sizes, 3-byte colour table entries
constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr size_t kV3HeaderSize = 56;     // the first header that holds an alpha mask
constexpr size_t kOS2V2HeaderSize = 64;  // OS/2 2.x: the 40-byte fields, other compressions

class MemoryBytes final : public BmpBytes {
 public:
  // Keeps only a view, so the bytes must outlive this object.
  explicit MemoryBytes(std::span<const uint8_t> data) : data_(data) {}
  uint64_t Size() const override { return data_.size(); }
  size_t Read(uint64_t offset, uint8_t* dst, size_t n) const override {
    // Checked first because the unsigned subtraction below would wrap for an offset past the end.
    // With 100 bytes, offset 90 and n 20, 10 bytes are copied.
    if (offset >= data_.size()) return 0;
    const size_t m = static_cast<size_t>(std::min<uint64_t>(n, data_.size() - offset));
    std::memcpy(dst, data_.data() + offset, m);
    return m;
  }
  // Returns a view of the original data without copying, so holder stays unused.
  std::span<const uint8_t> Rest(uint64_t offset, std::vector<uint8_t>&) const override {
    return offset >= data_.size() ? std::span<const uint8_t>() : data_.subspan(offset);
  }

 private:
  std::span<const uint8_t> data_;
};

// A file read where it is needed: the headers from one small read at the start, the pixel rows
// straight into their block. Read errors throw platform::FileError; a file that shrinks while it is
// read ends where its data ends.
class FileBytes final : public BmpBytes {
 public:
  explicit FileBytes(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A folder opens too; only regular files are read.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      // The destructor does not run when a constructor throws, so the descriptor has to be closed
      // here.
      Close();
      throw platform::FileError("Cannot open file " + path);
    }
    size_ = static_cast<uint64_t>(st.st_size);
    head_.resize(static_cast<size_t>(std::min<uint64_t>(size_, kHeadBytes)));
    // The second resize cuts head_ to the bytes that were really read, so Read does not serve
    // filler zeros as file data.
    head_.resize(ReadFile(0, head_.data(), head_.size()));
  }
  ~FileBytes() override { Close(); }
  // A copy would share the descriptor, and both destructors would close it.
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  uint64_t Size() const override { return size_; }
  // Takes what it can from head_ and the rest from the file. In a 10000-byte file, 1000 bytes from
  // offset 4000 are 96 from head_ and 904 read at offset 4096. The size taken at opening stays the
  // limit even if the file grows.
  size_t Read(uint64_t offset, uint8_t* dst, size_t n) const override {
    if (offset >= size_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    size_t done = 0;
    if (offset < head_.size()) {
      done = static_cast<size_t>(std::min<uint64_t>(n, head_.size() - offset));
      std::memcpy(dst, head_.data() + offset, done);
    }
    if (done < n) done += ReadFile(offset + done, dst + done, n - done);
    return done;
  }
  std::span<const uint8_t> Rest(uint64_t offset, std::vector<uint8_t>& holder) const override {
    // Sized for what the file should hold, then cut to what Read delivered. The returned span
    // points into holder, which must stay alive and unchanged while the span is used.
    holder.resize(offset >= size_ ? 0 : static_cast<size_t>(size_ - offset));
    holder.resize(Read(offset, holder.data(), holder.size()));
    return holder;
  }

 private:
  // The headers, colour table and masks of every BMP file this program reads fit in here.
  static constexpr size_t kHeadBytes = 4096;

  // Loops because pread may deliver less than asked or be interrupted by a signal. A result of 0
  // is the end of the file and gives a short count, not an error. As pread leaves the file
  // position alone, the method can be const.
  size_t ReadFile(uint64_t offset, uint8_t* dst, size_t n) const {
    size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw platform::FileError("Cannot read file " + path_);
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second call do nothing, so a descriptor number that has since been reused is not
    // closed by mistake.
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  std::vector<uint8_t> head_;
};

// Bytes of data from offset on; what lies past the end reads as zero.
void CopyOut(const BmpBytes& data, uint64_t offset, void* dst, size_t n) {
  // Clearing comes first, so bytes that Read cannot supply stay zero and its count can be ignored.
  std::memset(dst, 0, n);
  data.Read(offset, static_cast<uint8_t*>(dst), n);
}

// BMP numbers are little-endian; putting them together byte by byte gives the same result on any
// host. The bytes 28 00 hex give 40.
uint16_t U16(const BmpBytes& data, uint64_t offset) {
  uint8_t b[2];
  CopyOut(data, offset, b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t U32(const BmpBytes& data, uint64_t offset) {
  uint8_t b[4];
  CopyOut(data, offset, b, 4);
  // The top byte is widened to unsigned first, since 0x80 or more shifted by 24 does not fit an
  // int.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Run-length data of 8- or 4-bit pixels into a zeroed bottom-up pixel block. Every step consumes
// input, and pixels outside the picture are dropped.
void DecodeRLE(std::span<const uint8_t> in, bool fourBit, uint8_t* bits, int32_t width,
               int32_t height, int32_t stride) {
  // Stores one pixel. In 4-bit rows an even x is the high half of its byte and an odd x the low
  // half: x = 5 goes to the low half of byte 2, and the other half is kept. The 64-bit coordinates
  // leave room for long runs and moves.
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
  // Each command takes two bytes, so a single byte left over is ignored. y never decreases, so
  // once it reaches height nothing more can be drawn.
  while (p + 1 < in.size() && y < height) {
    const uint8_t count = in[p];
    const uint8_t value = in[p + 1];
    p += 2;
    // A run. In 4-bit data the two halves of value alternate, starting with the high one: the
    // bytes 05 47 hex draw 4 7 4 7 4. x does not wrap at the row's end; pixels beyond it are
    // dropped until an end-of-line command.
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
      // The two distances are extra input bytes and may be cut off. They are unsigned, so a move
      // never goes left or down.
      if (p + 1 >= in.size()) break;
      x += in[p];
      y += in[p + 1];
      p += 2;
    } else {  // literal pixels, padded to a 16-bit boundary
      // Five 4-bit pixels take 3 bytes and three 8-bit pixels take 3 as well; in both cases p
      // advances by 4 to stay on a 16-bit boundary.
      const size_t bytes = fourBit ? (value + 1u) / 2 : value;
      for (int i = 0; i < value; ++i, ++x) {
        const size_t at = p + (fourBit ? i / 2 : i);
        // A literal cut off by the end of the data keeps the pixels drawn so far; p then lies past
        // the end and the outer loop stops.
        if (at >= in.size()) break;
        put(x, y, fourBit ? ((i & 1) ? in[at] & 0x0F : in[at] >> 4) : in[at]);
      }
      p += bytes + (bytes & 1);
    }
  }
}

// The colour masks of a bit-field picture; alpha is 0 where the file gives none.
struct TMasks {
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// Masks whose pixels are already the plain layout of their bit count: read as stored. The
// fourth byte of a 32-bit pixel is alpha with an alpha mask and whatever the file holds without.
bool PlainLayout(const TMasks& m, uint32_t bits) {
  const bool rgb888 = m.red == 0xFF0000 && m.green == 0xFF00 && m.blue == 0xFF;
  if (bits == 16) return m.red == 0x7C00 && m.green == 0x03E0 && m.blue == 0x001F && !m.alpha;
  if (bits == 24) return rgb888 && !m.alpha;
  if (bits == 32) return rgb888 && (!m.alpha || m.alpha == 0xFF000000);
  return false;
}

bool Contiguous(uint32_t mask) {
  if (mask == 0) return true;
  mask >>= std::countr_zero(mask);
  return (mask & (mask + 1)) == 0;
}

// The format's rules: each mask one run of bits inside the pixel, no bit in two masks, and some
// colour at all. A colour whose mask is zero reads as 0.
bool UsableMasks(const TMasks& m, uint32_t bits) {
  const uint64_t pixel = (uint64_t{1} << bits) - 1;
  if ((m.red | m.green | m.blue) == 0) return false;
  uint64_t taken = 0;
  for (uint32_t mask : {m.red, m.green, m.blue, m.alpha}) {
    if ((mask & ~pixel) != 0 || (mask & taken) != 0 || !Contiguous(mask)) return false;
    taken |= mask;
  }
  return true;
}

// One field of a bit-field pixel, scaled exactly to 8 bits: (v * 255 + max / 2) / max, so the
// largest value of every width is 255. Fields up to 16 bits wide are looked up.
class TField {
 public:
  explicit TField(uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_) {
    if (max_ > 0xFFFF) return;
    table_.resize(max_ + 1);
    for (uint32_t v = 0; v <= max_; ++v) table_[v] = Scale(v);
  }
  uint8_t operator()(uint32_t pixel) const {
    const uint32_t v = (pixel & mask_) >> shift_;
    return table_.empty() ? Scale(v) : table_[v];
  }

 private:
  uint8_t Scale(uint32_t v) const {
    if (max_ == 0) return 0;
    return static_cast<uint8_t>((uint64_t{v} * 255 + max_ / 2) / max_);
  }
  uint32_t mask_;
  int shift_;
  uint32_t max_;
  std::vector<uint8_t> table_;
};

// Rows of 16-, 24- or 32-bit bit-field pixels (in bytes each) as blue, green, red and, for
// out = 4, alpha (0 without an alpha mask). Row padding is zeroed.
template <int in, int out>
void DecodeFieldRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                     int32_t width, int64_t rows, bool topDown, int64_t height,
                     const TMasks& masks) {
  const TField red(masks.red), green(masks.green), blue(masks.blue), alpha(masks.alpha);
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + r * srcStride;
    uint8_t* d = dst + (topDown ? height - 1 - r : r) * dstStride;
    for (int32_t x = 0; x < width; ++x, s += in, d += out) {
      uint32_t p = s[0] | (uint32_t{s[1]} << 8);
      if constexpr (in >= 3) p |= uint32_t{s[2]} << 16;
      if constexpr (in == 4) p |= uint32_t{s[3]} << 24;
      d[0] = blue(p);
      d[1] = green(p);
      d[2] = red(p);
      if constexpr (out == 4) d[3] = alpha(p);
    }
    std::memset(d, 0, static_cast<size_t>(dstStride - int64_t{width} * out));
  }
}

void DecodeBitFields(const uint8_t* src, uint32_t srcBits, uint8_t* dst, uint32_t dstBits,
                     int32_t width, int64_t rows, bool topDown, int64_t height,
                     const TMasks& masks) {
  const int32_t srcStride = RowStride(width, srcBits), dstStride = RowStride(width, dstBits);
  const auto run = [&](auto decode) {
    decode(src, srcStride, dst, dstStride, width, rows, topDown, height, masks);
  };
  if (srcBits == 16 && dstBits == 24) run(DecodeFieldRows<2, 3>);
  if (srcBits == 16 && dstBits == 32) run(DecodeFieldRows<2, 4>);
  if (srcBits == 24 && dstBits == 24) run(DecodeFieldRows<3, 3>);
  if (srcBits == 24 && dstBits == 32) run(DecodeFieldRows<3, 4>);
  if (srcBits == 32 && dstBits == 32) run(DecodeFieldRows<4, 4>);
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
  // Frees this object's own blocks before its pointers are overwritten.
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
  // Moving the owners does not move the blocks themselves, so the raw pointers and the row
  // addresses taken from other stay valid here.
  RowTable = std::move(other.RowTable);
  other.RowTable.clear();
  RowCount = std::exchange(other.RowCount, 0);
  ownedInfo_ = std::move(other.ownedInfo_);
  ownedBits_ = std::move(other.ownedBits_);
  attached_ = std::exchange(other.attached_, false);
  return *this;
}

// The table starts right behind the header. The pointer is non-null even for a picture without a
// table, so ColorsUsed has to be checked before reading through it.
RGBQUAD* TPackedDIB::Colors() const {
  return Info ? reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(Info) + kInfoHeaderSize)
              : nullptr;
}

std::span<const RGBQUAD> TPackedDIB::ColorTable() const {
  if (!Info) return {};
  return {Colors(), ColorsUsed};
}

// Entry 0 is the top row, which is last in memory: with Height 3 and Stride 8 the entries are Bits
// + 16, Bits + 8 and Bits. Must run after Bits, Height and Stride are set.
void TPackedDIB::BuildRowTable() {
  RowTable.clear();
  RowCount = 0;
  if (!Bits || Height <= 0) return;
  RowTable.resize(static_cast<size_t>(Height));
  for (int32_t r = 0; r < Height; ++r)
    RowTable[static_cast<size_t>(r)] = Bits + static_cast<int64_t>(Stride) * (Height - 1 - r);
  RowCount = Height;
}

// Makes the two blocks the current picture. The header in info must be complete, with a positive
// height, because the other fields are copied from it. Blocks owned before are freed by the
// assignments.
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

TPixelSource TPackedDIB::LoadBmp(const BmpBytes& data, TSpareBlock& spare,
                                 const TSizeLimits& limits) {
  // Refusals leave the record empty; a read error (platform::FileError) leaves it as it was.
  auto refuse = [this] {
    Release();
    return TPixelSource::None;
  };
  uint8_t signature[2] = {};
  if (data.Read(0, signature, 2) < 2 || signature[0] != 'B' || signature[1] != 'M') return refuse();
  const uint32_t pixelOffset = U32(data, 10);
  const uint32_t headerSize = U32(data, kFileHeaderSize);
  const bool core = headerSize == kCoreHeaderSize;
  if (headerSize < kInfoHeaderSize && !core) return refuse();
  BITMAPINFOHEADER h{};
  if (core) {
    h.biWidth = U16(data, kFileHeaderSize + 4);
    h.biHeight = U16(data, kFileHeaderSize + 6);
    h.biPlanes = U16(data, kFileHeaderSize + 8);
    h.biBitCount = U16(data, kFileHeaderSize + 10);
  } else {
    CopyOut(data, kFileHeaderSize, &h, sizeof h);
  }
  if (h.biPlanes != 1 || !platform::IsDibBitCount(h.biBitCount)) return refuse();
  if (h.biWidth <= 0 || !limits.SideFits(h.biWidth) || h.biHeight == 0) return refuse();
  const bool topDown = h.biHeight < 0;
  const int64_t height = topDown ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  if (!limits.SideFits(height)) return refuse();

  uint64_t tableStart = kFileHeaderSize + static_cast<uint64_t>(headerSize);
  uint32_t compression = h.biCompression;
  // OS/2 2.x numbers its compressions its own way: 3 and 4 are Huffman and RLE24 there.
  if (headerSize == kOS2V2HeaderSize && compression > platform::BI_RLE4) return refuse();
  TMasks masks;
  bool bitFields = false;
  if (compression == platform::BI_BITFIELDS || compression == platform::BI_ALPHABITFIELDS) {
    if (h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) return refuse();
    // The masks follow a 40-byte header, red first; larger headers hold them, from V3 on with
    // the alpha mask. What the header does not hold follows it.
    const bool withAlpha =
        compression == platform::BI_ALPHABITFIELDS || headerSize >= kV3HeaderSize;
    const uint64_t at = kFileHeaderSize + kInfoHeaderSize;
    masks = {U32(data, at), U32(data, at + 4), U32(data, at + 8),
             withAlpha ? U32(data, at + 12) : 0};
    const uint64_t maskBytes = withAlpha ? 16 : 12;
    if (maskBytes > headerSize - kInfoHeaderSize)
      tableStart += maskBytes - (headerSize - kInfoHeaderSize);
    if (!PlainLayout(masks, h.biBitCount) && !UsableMasks(masks, h.biBitCount)) return refuse();
    bitFields = !PlainLayout(masks, h.biBitCount);
    compression = platform::BI_RGB;
  }
  const bool rle = (compression == platform::BI_RLE8 && h.biBitCount == 8) ||
                   (compression == platform::BI_RLE4 && h.biBitCount == 4);
  // JPEG or PNG inside, and codes of no format, are not read as pixels.
  if (compression != platform::BI_RGB && !rle) return refuse();
  // Run-length data is bottom-up by definition: a negative height makes it no valid file.
  if (rle && topDown) return refuse();

  uint32_t colors = h.biClrUsed ? h.biClrUsed : ColorCount(h.biBitCount);
  if (colors > 256) return refuse();
  const uint32_t entryBytes = core ? 3 : 4;
  uint64_t pixelStart = tableStart + uint64_t{entryBytes} * colors;
  // An OS/2 header has no colour count: a table shorter than the bit count allows ends where the
  // pixels start.
  if (core && pixelOffset >= tableStart + entryBytes && pixelOffset < pixelStart) {
    colors = static_cast<uint32_t>((pixelOffset - tableStart) / entryBytes);
    pixelStart = pixelOffset;
  }
  if (pixelOffset > pixelStart && pixelOffset < data.Size()) pixelStart = pixelOffset;

  // A bit-field picture becomes the plain layout that holds it exactly: 16 and 24 bits without
  // alpha as 24 bits, everything else as 32 bits; a colour table beside it is dropped.
  const uint16_t fileBits = h.biBitCount;
  if (bitFields) {
    h.biBitCount = fileBits == 32 || masks.alpha ? 32 : 24;
    colors = 0;
  }
  const int32_t fileStride = RowStride(h.biWidth, fileBits);
  const uint64_t fileBytes = static_cast<uint64_t>(fileStride) * static_cast<uint64_t>(height);
  const int32_t stride = RowStride(h.biWidth, h.biBitCount);
  const uint64_t bitsSize = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
  if (!limits.BlockFits(bitsSize)) return refuse();

  // A block the file fills whole needs no zeros first; any other starts zero (lazily, so a short
  // file claiming a huge picture touches no more memory than it has).
  const bool complete = !rle && pixelStart <= data.Size() && fileBytes <= data.Size() - pixelStart;
  const int32_t infoSize = static_cast<int32_t>(kInfoHeaderSize + 4 * colors);
  Block info = AllocateBlock(static_cast<size_t>(infoSize));
  Block bits;
  if (complete && spare.block && spare.bytes == bitsSize)
    bits = std::move(spare.block);
  else if (complete)
    bits = AllocateUnfilledBlock(static_cast<size_t>(bitsSize));
  else
    bits = AllocateBlock(static_cast<size_t>(bitsSize));
  if (!info || !bits) return refuse();

  h.biSize = kInfoHeaderSize;
  h.biHeight = static_cast<int32_t>(height);
  h.biCompression = platform::BI_RGB;  // every layout read is the plain one now
  h.biSizeImage = static_cast<uint32_t>(bitsSize);
  h.biClrUsed = colors;
  std::memcpy(info.get(), &h, sizeof h);
  for (uint32_t i = 0; i < colors; ++i)  // blue, green, red; the fourth byte stays zero
    CopyOut(data, tableStart + uint64_t{entryBytes} * i, info.get() + kInfoHeaderSize + 4 * i,
            entryBytes);

  bool asStored = false;
  if (rle) {
    std::vector<uint8_t> holder;
    DecodeRLE(data.Rest(pixelStart, holder), fileBits == 4, bits.get(), h.biWidth,
              static_cast<int32_t>(height), stride);
  } else if (bitFields) {
    Block file = AllocateBlock(static_cast<size_t>(fileBytes));
    if (!file) return refuse();
    const size_t copied = data.Read(pixelStart, file.get(), static_cast<size_t>(fileBytes));
    // Rows the file does not hold are zero, and decode to zeros: a zeroed block keeps them.
    const int64_t rows =
        complete ? height : static_cast<int64_t>((copied + fileStride - 1) / fileStride);
    DecodeBitFields(file.get(), fileBits, bits.get(), h.biBitCount, h.biWidth, rows, topDown,
                    height, masks);
  } else {
    const size_t copied = data.Read(pixelStart, bits.get(), static_cast<size_t>(bitsSize));
    // The file may have shrunk since its size was taken: the rows it no longer holds are zero.
    if (complete && copied < bitsSize) std::memset(bits.get() + copied, 0, bitsSize - copied);
    asStored = complete && copied == bitsSize && !topDown;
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
  Release();
  TakeOwned(std::move(info), infoSize, std::move(bits), static_cast<int32_t>(bitsSize));
  return asStored ? TPixelSource::FileRows : TPixelSource::Decoded;
}

// spare is taken by value, so a block that LoadBmp does not use is freed on return.
bool TPackedDIB::LoadFromStream(std::span<const uint8_t> data, TSpareBlock spare,
                                const TSizeLimits& limits) {
  return LoadBmp(MemoryBytes(data), spare, limits) != TPixelSource::None;
}

// A file that cannot be opened or read throws platform::FileError; None means that it was read but
// refused as a picture.
TPixelSource TPackedDIB::LoadBmpFile(const std::string& name, TSpareBlock spare,
                                     const TSizeLimits& limits) {
  return LoadBmp(FileBytes(name), spare, limits);
}

bool TPackedDIB::LoadFromFile(const std::string& name) {
  return LoadBmpFile(name) != TPixelSource::None;
}

bool TPackedDIB::SaveToStream(std::vector<uint8_t>& out) const {
  // out is left untouched when there is nothing to save; otherwise its old contents are replaced.
  if (!Info || !Bits) return false;
  const uint32_t fileSize = static_cast<uint32_t>(kFileHeaderSize + InfoSize + BitsSize);
  const uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + InfoSize);
  uint8_t header[kFileHeaderSize] = {'B', 'M'};  // type "BM", reserved words 0
  for (int i = 0; i < 4; ++i) {
    // Both numbers are stored lowest byte first. With 256 colours InfoSize is 1064, so the pixel
    // offset is 14 + 1064 = 1078.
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
  // An empty record returns before the file is touched.
  if (!SaveToStream(bytes)) return false;
  platform::WriteWholeFile(name, bytes);
  return true;
}

// Uses a header, colour table and pixels lying back to back in the caller's memory, without
// copying. That memory must stay valid until the record is released or given another picture. All
// checks come before Release, so false keeps the current picture. Only bottom-up pictures, with a
// positive height, are accepted.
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
  // Written into the caller's header too: an 8-bit picture with count 0 gets 256, so the header
  // agrees with the table size used to find Bits.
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

// Works for owned and borrowed pictures alike, because the owning pointers are empty after Attach
// and resetting them leaves the caller's memory alone.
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

TSpareBlock TPackedDIB::ReleaseBits() {
  TSpareBlock spare;
  // The size has to be read before Release sets BitsSize to 0. A borrowed picture yields an empty
  // spare, since its block is not ours to pass on.
  if (ownedBits_) spare = {std::move(ownedBits_), static_cast<size_t>(BitsSize)};
  Release();
  return spare;
}

// The new block must hold at least BitsSize bytes in the same row layout, as no size comes with
// it. Borrowed pixels are overwritten in place, so the caller's memory shows the change and the
// passed block is freed; otherwise the block itself is taken over and Bits moves, which is why the
// row table is rebuilt.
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
  // A refusal above keeps the current picture; from here on a failure leaves the record empty.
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
  // 1, 4 and 8 bits give 2, 16 and 256 entries; 16 bits and more give none.
  const uint32_t tableEntries = bitCount <= 15 ? 1u << bitCount : 0;
  const int32_t infoSize = static_cast<int32_t>(kInfoHeaderSize + 4 * tableEntries);
  Block info = AllocateBlock(static_cast<size_t>(infoSize));
  Block bits = AllocateBlock(static_cast<size_t>(bitsSize));
  if (!info || !bits) return false;
  auto* table = reinterpret_cast<RGBQUAD*>(info.get() + kInfoHeaderSize);
  // Failures of the read-back are not reported; the blocks then stay zero.
  platform::ReadBitmapBits(bitmap, bitCount, {table, tableEntries},
                           {bits.get(), static_cast<size_t>(bitsSize)});
  // Equals tableEntries for the depths accepted here, so the header, the table and infoSize agree.
  h.biClrUsed = ColorCount(static_cast<uint32_t>(bitCount));
  std::memcpy(info.get(), &h, sizeof h);
  TakeOwned(std::move(info), infoSize, std::move(bits), static_cast<int32_t>(bitsSize));
  return true;
}

void TPackedDIB::DrawToBitmap(platform::Bitmap& bitmap) const {
  // An empty record clears the target, so no earlier picture stays visible.
  if (!Info || !Bits) {
    bitmap.SetSize(0, 0);
    bitmap.SetPalette({});
    return;
  }
  // The view only borrows the blocks, so they must stay in place until DrawDib returns.
  platform::DibView view{Info, ColorTable(), {Bits, static_cast<size_t>(BitsSize)}};
  // A format the surface cannot draw leaves it black at the picture's size.
  if (!platform::DrawDib(bitmap, view, Width, Height)) bitmap.SetSize(Width, Height);
}

}  // namespace image

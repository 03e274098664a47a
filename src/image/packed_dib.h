// The one in-memory picture: a device-independent bitmap held as a header block (info header and
// colour table) and a pixel block of bottom-up rows, with a top-down row table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/size_limits.h"
#include "platform/base/avi_types.h"
#include "platform/gdi/bitmap.h"

namespace image {

// Picture memory: zero-filled (lazily, by calloc) and freed with free().
struct FreeDeleter {
  void operator()(uint8_t* p) const;
};
using Block = std::unique_ptr<uint8_t, FreeDeleter>;
// Null when the memory is not available.
Block AllocateBlock(size_t bytes);
// The same without the zeros, for a block that is filled whole right away.
Block AllocateUnfilledBlock(size_t bytes);

// 2, 4, 16 or 256 for 1, 2, 4 or 8 bits per pixel; 0 for every other bit count.
uint32_t ColorCount(uint32_t bitCount);
// Bytes per DIB row: whole 32-bit words.
int32_t RowStride(int32_t width, uint32_t bitCount);

// How a picture's pixel block came to be.
enum class TPixelSource {
  None,       // nothing loaded
  FileRows,   // the file's own rows, read straight into the block and left as they were
  Decoded,    // decoded or rearranged: JPEG, Targa, run-length data, top-down rows, a short file
  Converted,  // stretched or read back at another bit count on a drawing surface
};

// A pixel block that a finished picture gave up, for the next picture of the same size to fill
// instead of fresh memory (on first touch, fresh memory costs a page fault every 4 KiB).
struct TSpareBlock {
  Block block;
  size_t bytes = 0;
};

class BmpBytes;

struct TPackedDIB {
  TPackedDIB() = default;
  ~TPackedDIB();
  TPackedDIB(const TPackedDIB&) = delete;
  TPackedDIB& operator=(const TPackedDIB&) = delete;
  TPackedDIB(TPackedDIB&& other) noexcept;
  TPackedDIB& operator=(TPackedDIB&& other) noexcept;

  platform::BITMAPINFOHEADER* Info = nullptr;  // followed by ColorsUsed table entries
  uint8_t* Bits = nullptr;                     // Height rows of Stride bytes, bottom row first
  int32_t InfoSize = 0;
  int32_t BitsSize = 0;
  int32_t Stride = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 0;
  uint32_t Compression = 0;
  uint32_t ColorsUsed = 0;
  uint32_t ColorsImportant = 0;
  std::vector<uint8_t*> RowTable;  // top row first
  int32_t RowCount = 0;

  bool Empty() const { return Info == nullptr && Bits == nullptr; }
  bool Attached() const { return attached_; }
  // The colour table (ColorsUsed entries) right behind the info header.
  platform::RGBQUAD* Colors() const;
  std::span<const platform::RGBQUAD> ColorTable() const;

  // BMP file data. Requires "BM"; honours the pixel offset; accepts OS/2 1.x and 2.x and V2 to
  // V5 headers (kept as 40-byte headers; an OS/2 1.x colour table ends where the pixel offset
  // says), top-down rows (turned bottom-up) and RLE4/RLE8 (decoded; refused top-down). Bit
  // fields (BI_BITFIELDS from a V2 header on or after a 40-byte one, BI_ALPHABITFIELDS) are
  // decoded by their masks into a plain picture, each field scaled exactly to 8 bits: 16 and 24
  // bits without an alpha mask become 24 bits, the others 32 bits with alpha in the fourth byte
  // (0 without an alpha mask). The plain layouts (5-5-5; 8-8-8, at 32 bits with or without alpha
  // in the top byte) are read as stored. Masks that overlap, are not one run of bits, reach past
  // the pixel or give no colour at all are refused, as are other compressions (JPEG or PNG
  // inside, a 64-byte OS/2 header's Huffman or RLE24). Bytes missing at the end read as zero.
  // Releases first. The pixels go into spare's block when it has the size they need. A picture
  // beyond limits is refused. The result's compression is always BI_RGB.
  bool LoadFromStream(std::span<const uint8_t> data, TSpareBlock spare = {},
                      const TSizeLimits& limits = {});
  // Throws platform::FileError when the file cannot be read; the record is then unchanged.
  bool LoadFromFile(const std::string& name);
  // The same, telling whether the pixel block holds the file's rows as they were read (FileRows)
  // or had to be decoded (Decoded); None when the file is refused. The pixels go into spare's
  // block when it has the size they need.
  TPixelSource LoadBmpFile(const std::string& name, TSpareBlock spare = {},
                           const TSizeLimits& limits = {});
  // An uncompressed BMP file; false (nothing written) for an empty record.
  bool SaveToStream(std::vector<uint8_t>& out) const;
  // Throws platform::FileError when the file cannot be written; false for an empty record.
  bool SaveToFile(const std::string& name) const;

  // Borrows a packed DIB (info header, colour table, pixels in one block, as the AVI frame getter
  // hands it out) that another service owns; a colours-used field of 0 is set in place. False,
  // with nothing attached, for an unusable header or a block shorter than its header says.
  bool Attach(std::span<uint8_t> packed);
  // Forgets borrowed memory without freeing it.
  void Detach();
  // Frees owned memory (an attached picture is only forgotten).
  void Release();
  // Releases the record but hands its owned pixel block back (empty for a borrowed picture).
  TSpareBlock ReleaseBits();

  // The surface's pixels at bitCount (1, 4, 8, 16, 24 or 32). Call Release first.
  bool ReadFromBitmap(const platform::Bitmap& bitmap, int bitCount);
  // The surface takes the picture's size and content and the colour table as its palette.
  void DrawToBitmap(platform::Bitmap& bitmap) const;

  // Replaces the pixel block by an owned one of the same size (used by pixel effects).
  void ReplaceBits(Block bits);
  // Rebuilds RowTable from Bits, Stride and Height.
  void BuildRowTable();

 private:
  TPixelSource LoadBmp(const BmpBytes& data, TSpareBlock& spare, const TSizeLimits& limits);
  void TakeOwned(Block info, int32_t infoSize, Block bits, int32_t bitsSize);
  Block ownedInfo_;
  Block ownedBits_;
  bool attached_ = false;
};

}  // namespace image

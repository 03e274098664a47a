// Byte sources, little-endian helpers and a bounds-clamping chunk walker for RIFF files.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/avi_types.h"

namespace platform::riff {

// Random-access bytes: a file on disk or a block in memory, so parsers never depend on a path.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly n bytes at offset; false when they are not all there or the read fails.
  virtual bool ReadAt(uint64_t offset, void* buf, size_t n) const = 0;
};

// Opens a file for reading; nullptr when it cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);
std::unique_ptr<ByteSource> MakeMemorySource(std::string bytes);

inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

constexpr FOURCC kRIFF = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC kLIST = MakeFourCC('L', 'I', 'S', 'T');
constexpr FOURCC kJUNK = MakeFourCC('J', 'U', 'N', 'K');

// True for four bytes that can be a chunk identifier (printable ASCII).
bool LooksLikeFourCC(FOURCC id);

struct Chunk {
  FOURCC id = 0;
  FOURCC listType = 0;    // the form of a RIFF or LIST chunk, else 0
  uint64_t header = 0;    // offset of the chunk's identifier
  uint64_t data = 0;      // offset of its data (for lists: after the form type)
  uint64_t size = 0;      // bytes of data, clamped to the parent
  uint64_t declared = 0;  // the size field as written
  bool IsList() const { return id == kRIFF || id == kLIST; }
};

// Walks the chunks of one list. Sizes are clamped to the parent, odd sizes skip their pad byte
// unless the pad byte is missing (the next identifier then starts right after the data), and
// every step moves forward, so a walk over any bytes ends.
class ChunkWalker {
 public:
  ChunkWalker(const ByteSource& src, uint64_t begin, uint64_t end);
  bool Next(Chunk& chunk);
  uint64_t Position() const { return pos_; }

 private:
  const ByteSource& src_;
  uint64_t pos_;
  uint64_t end_;
  bool odd_ = false;  // the previous chunk had an odd size: its pad byte may be missing
};

}  // namespace platform::riff

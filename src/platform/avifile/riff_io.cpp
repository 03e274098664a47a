/*
 * Reads RIFF data through two interchangeable byte sources, a regular file or a string in memory,
 * and walks its chunks. ChunkWalker::Next yields the chunks of one level in order, clipping sizes
 * to the walked range and coping with a missing pad byte. The functions at the end translate
 * between stream numbers and chunk identifiers.
 */
#include "platform/avifile/riff_io.h"
#include "platform/avifile/avi_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::riff {
namespace {

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buf, size_t n) const override {
    // Subtracting avoids an overflow of offset + n: with size 100 and offset 98, a read of 4 fails
    // because 4 exceeds 2.
    if (offset > size_ || n > size_ - offset) return false;
    auto* out = static_cast<uint8_t*>(buf);
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += static_cast<uint64_t>(got);
      n -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buf, size_t n) const override {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n > 0) std::memcpy(buf, bytes_.data() + offset, n);
    return true;
  }

 private:
  std::string bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The size comes from st_size, so pipes, devices and directories are refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
}

std::unique_ptr<ByteSource> MakeMemorySource(std::string bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

bool LooksLikeFourCC(FOURCC id) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = static_cast<uint8_t>(id >> (8 * i));
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

ChunkWalker::ChunkWalker(const ByteSource& src, uint64_t begin, uint64_t end)
    : src_(src), pos_(begin), end_(std::min(end, src.Size())) {}

bool ChunkWalker::Next(Chunk& chunk) {
  if (odd_) {
    // Writers that forget the pad byte put the next identifier right after the data.
    odd_ = false;
    // pos_ is already past the assumed pad byte, so the probe starts one before it. For 5 data
    // bytes at 20 the pad belongs at 25 and pos_ is 26; if bytes 25 to 28 already spell an
    // identifier, the walk steps back to 25.
    uint8_t probe[5];
    if (pos_ + 4 <= end_ && src_.ReadAt(pos_ - 1, probe, 5)) {
      // Pad bytes are zero: a printable identifier there means the pad byte is missing.
      if (LooksLikeFourCC(Get32(probe)) && (probe[0] != 0 || !LooksLikeFourCC(Get32(probe + 1))))
        --pos_;
    }
  }
  // The comparison comes first because the unsigned difference would wrap if pos_ were past the
  // end.
  if (pos_ >= end_ || end_ - pos_ < 8) return false;
  uint8_t head[12];
  if (!src_.ReadAt(pos_, head, 8)) return false;
  chunk = Chunk{};
  chunk.id = Get32(head);
  chunk.declared = Get32(head + 4);
  chunk.header = pos_;
  chunk.data = pos_ + 8;
  // A chunk claiming more than the range holds is cut to what is left; declared keeps the number
  // from the file.
  chunk.size = std::min<uint64_t>(chunk.declared, end_ - chunk.data);
  uint64_t next = chunk.data + chunk.size;
  if (chunk.size & 1) {
    if (next < end_) {
      ++next;
      odd_ = true;
    }
  }
  if (chunk.IsList()) {
    if (chunk.size >= 4 && src_.ReadAt(chunk.data, head + 8, 4)) {
      // The list type is taken out of the data, so data and size describe just the contents. The
      // next position was computed before this, so the walk goes on behind the whole list.
      chunk.listType = Get32(head + 8);
      chunk.data += 4;
      chunk.size -= 4;
    } else {
      chunk.id = 0;  // a list too short to name its form is no list
    }
  }
  pos_ = next;
  return true;
}

}  // namespace platform::riff

namespace platform::riff {
namespace {
int Digit(uint8_t c) {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}
}  // namespace

int StreamOfChunk(FOURCC id) {
  const uint8_t c0 = static_cast<uint8_t>(id), c1 = static_cast<uint8_t>(id >> 8);
  const uint8_t c2 = static_cast<uint8_t>(id >> 16), c3 = static_cast<uint8_t>(id >> 24);
  // The number leads in "01wb" and trails in "ix01"; both give stream 1.
  if (Digit(c0) >= 0 && Digit(c1) >= 0) return Digit(c0) * 10 + Digit(c1);
  if (c0 == 'i' && c1 == 'x' && Digit(c2) >= 0 && Digit(c3) >= 0) return Digit(c2) * 10 + Digit(c3);
  return -1;
}

uint16_t ChunkKind(FOURCC id) {
  // Index chunks carry their kind in front, so "ix01" gives "ix" while "01wb" gives "wb".
  if ((id & 0xFFFF) == TwoCC('i', 'x')) return TwoCC('i', 'x');
  return static_cast<uint16_t>(id >> 16);
}

FOURCC StreamChunkId(int stream, char a, char b) {
  // Stream 7 with 'd' and 'c' gives "07dc", which StreamOfChunk turns back into 7.
  return MakeFourCC(static_cast<char>('0' + stream / 10 % 10), static_cast<char>('0' + stream % 10),
                    a, b);
}

}  // namespace platform::riff

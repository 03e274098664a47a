// Buffered output to a file: few large writes, patches in place, and a clear record of how many
// bytes really reached the file when a write fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::riff {

class FileOutput {
 public:
  FileOutput() = default;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  ~FileOutput();

  // Creates or replaces the file.
  bool Create(const std::string& path);
  void Close();

  uint64_t Position() const { return base_ + buf_.size(); }
  // Bytes written so far from the start of the file, all of them on disk once Flush succeeded;
  // after a failure, exactly what reached the file.
  uint64_t Durable() const { return base_; }
  bool Failed() const { return failed_; }

  bool Append(const void* data, size_t n);
  bool AppendZeros(size_t n);
  bool Append32(uint32_t v) { return Append(&v, 4); }
  // Rewrites bytes already appended, in the buffer or on disk.
  bool Patch(uint64_t at, const void* data, size_t n);
  bool Patch32(uint64_t at, uint32_t v) { return Patch(at, &v, 4); }
  bool Flush();
  // Drops everything from `size` on, buffered or on disk, and clears a failure so that the
  // caller can try to finish the file.
  bool Truncate(uint64_t size);

 private:
  bool WriteAll(const void* a, size_t an, const void* b, size_t bn);

  int fd_ = -1;
  uint64_t base_ = 0;  // file offset of buf_[0]
  std::vector<uint8_t> buf_;
  bool failed_ = false;
};

}  // namespace platform::riff

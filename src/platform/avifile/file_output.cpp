#include "platform/avifile/file_output.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::riff {
namespace {
constexpr size_t kBufferBytes = 4u << 20;
// Data this large goes straight from the caller's buffer to the file, behind what is buffered.
constexpr size_t kDirectBytes = 256u << 10;
}  // namespace

FileOutput::~FileOutput() {
  Close();
}

bool FileOutput::Create(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  failed_ = fd_ < 0;
  if (failed_) return false;  // errno still says why
  base_ = 0;
  buf_.clear();
  buf_.reserve(kBufferBytes);
  return true;
}

void FileOutput::Close() {
  // Buffered bytes are not written here, so Flush has to come first.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FileOutput::WriteAll(const void* a, size_t an, const void* b, size_t bn) {
  iovec io[2] = {{const_cast<void*>(a), an}, {const_cast<void*>(b), bn}};
  int first = 0;
  while (first < 2) {
    if (io[first].iov_len == 0) {
      ++first;
      continue;
    }
    // A write may take part of the request. With 10 buffered and 300000 direct bytes, a result of
    // 100 empties the first entry, takes 90 from the second and moves base_ by 100, so the count
    // is right even if the next try fails.
    const ssize_t got = ::pwritev(fd_, io + first, 2 - first, static_cast<off_t>(base_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failed_ = true;
      return false;
    }
    base_ += static_cast<uint64_t>(got);
    size_t left = static_cast<size_t>(got);
    while (left > 0) {
      const size_t take = std::min(left, io[first].iov_len);
      io[first].iov_base = static_cast<uint8_t*>(io[first].iov_base) + take;
      io[first].iov_len -= take;
      left -= take;
      if (io[first].iov_len == 0) ++first;
    }
  }
  return true;
}

bool FileOutput::Flush() {
  if (failed_ || fd_ < 0) return false;
  const bool ok = WriteAll(buf_.data(), buf_.size(), nullptr, 0);
  // Emptied on failure too: base_ already includes the part that was written, and keeping those
  // bytes would count them twice.
  buf_.clear();
  return ok;
}

bool FileOutput::Append(const void* data, size_t n) {
  if (failed_ || fd_ < 0) return false;
  if (n >= kDirectBytes) {
    const bool ok = WriteAll(buf_.data(), buf_.size(), data, n);
    buf_.clear();
    return ok;
  }
  if (buf_.size() + n > kBufferBytes && !Flush()) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  buf_.insert(buf_.end(), p, p + n);
  return true;
}

bool FileOutput::AppendZeros(size_t n) {
  static const uint8_t zeros[4096] = {};
  while (n > 0) {
    const size_t take = std::min(n, sizeof(zeros));
    if (!Append(zeros, take)) return false;
    n -= take;
  }
  return true;
}

bool FileOutput::Patch(uint64_t at, const void* data, size_t n) {
  if (fd_ < 0) return false;
  // With base_ at 1000 and 200 bytes buffered, a patch at 1100 lands at index 100 of the buffer;
  // one ending at or before 1000 goes to the file.
  if (at >= base_ && at + n <= Position()) {
    std::memcpy(buf_.data() + (at - base_), data, n);
    return true;
  }
  if (at + n > base_) return false;  // straddles the buffer: never done by the writer
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t got = ::pwrite(fd_, p, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    at += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool FileOutput::Truncate(uint64_t size) {
  if (fd_ < 0) return false;
  // What has to go is still in memory, so the file is not touched; the minimum keeps resize from
  // growing the buffer.
  if (!failed_ && size >= base_) {
    buf_.resize(static_cast<size_t>(std::min<uint64_t>(size - base_, buf_.size())));
    return true;
  }
  buf_.clear();
  base_ = size;
  failed_ = false;
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

}  // namespace platform::riff

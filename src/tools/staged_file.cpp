#include "tools/staged_file.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace tools {

namespace {

// Names longer than this are cut in the staged name, which must stay within NAME_MAX.
constexpr size_t kMaxNameInStage = 200;
constexpr size_t kCopyChunk = size_t{1} << 30;

std::string ErrorText(int error) {
  if (error == ENOSPC || error == EDQUOT)
    return ": the disk is full. The files already on it were kept.";
  if (error == EFBIG) return ": the file is too large for the disk. The files on it were kept.";
  return " (" + std::string(std::strerror(error)) + ")";
}

// Six letters that differ between calls and threads.
std::string RandomTag() {
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 generator(std::random_device{}() ^
                                         (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull));
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string tag(6, 'x');
  for (char& c : tag) c = kLetters[generator() % (sizeof kLetters - 1)];
  return tag;
}

void WriteAll(int fd, const uint8_t* data, size_t size, int& error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The plain way, for file systems without the kernel's copies.
bool CopyByReadWrite(int in, int out, int& readError, int& writeError) {
  std::vector<uint8_t> buffer(size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      readError = errno;
      return false;
    }
    WriteAll(out, buffer.data(), static_cast<size_t>(n), writeError);
    if (writeError) return false;
  }
}

// Errors that mean "this way of copying is not offered here", not a failed copy.
bool NotOffered(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
         error == ENOTSUP;
}

}  // namespace

TStagedFile::TStagedFile(std::string target) : target_(std::move(target)) {
  std::string name = platform::FileNamePart(target_);
  if (name.size() > kMaxNameInStage) name.resize(kMaxNameInStage);
  const std::string folder = platform::FolderPart(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = folder + "." + name + ".reelsmith-" + RandomTag();
    // 0666 less the umask, as a new file from any other program gets.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  path_.clear();
  throw platform::FileError("Cannot create file " + target_ + ErrorText(error));
}

TStagedFile::~TStagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

void TStagedFile::Fail(const std::string& what, int error) const {
  throw platform::FileError(what + ErrorText(error));
}

void TStagedFile::Write(std::span<const uint8_t> bytes) {
  int error = 0;
  WriteAll(fd_, bytes.data(), bytes.size(), error);
  if (error) Fail("Cannot write file " + target_, error);
}

void TStagedFile::CopyFrom(const std::string& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw platform::FileError("Cannot open file " + source);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeIn{in};
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    throw platform::FileError("Cannot open file " + source);

  // copy_file_range first (it may share blocks on file systems that can), then sendfile; both
  // only from the start, before anything was copied by them.
  bool copied = false;
  bool started = false;
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, fd_, nullptr, kCopyChunk, 0);
    if (n > 0) {
      started = true;
      continue;
    }
    if (n == 0) {
      copied = started || st.st_size == 0;
      break;
    }
    if (errno == EINTR) continue;
    if (started || !NotOffered(errno)) Fail("Cannot write file " + target_, errno);
    break;
  }
  if (!copied && st.st_size > 0 && !started) {
    for (;;) {
      const ssize_t n = ::sendfile(fd_, in, nullptr, kCopyChunk);
      if (n > 0) {
        started = true;
        continue;
      }
      if (n == 0) {
        copied = started;
        break;
      }
      if (errno == EINTR) continue;
      if (started || !NotOffered(errno)) Fail("Cannot write file " + target_, errno);
      break;
    }
  }
  if (!copied && !started) {
    // Either nothing of the above is offered, or the size was not known ahead (a file that
    // reads as empty at first): read what there is.
    if (::lseek(in, 0, SEEK_SET) < 0 || ::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0)
      Fail("Cannot write file " + target_, errno);
    int readError = 0;
    int writeError = 0;
    if (!CopyByReadWrite(in, fd_, readError, writeError)) {
      if (readError) throw platform::FileError("Cannot read file " + source);
      Fail("Cannot write file " + target_, writeError);
    }
  }
}

void TStagedFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  // Some file systems report a full disk only here.
  if (::close(fd) != 0 && errno != EINTR) Fail("Cannot write file " + target_, errno);
}

void TStagedFile::CommitAs(const std::string& target) {
  Close();
  if (::rename(path_.c_str(), target.c_str()) != 0) Fail("Cannot write file " + target, errno);
  committed_ = true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tools

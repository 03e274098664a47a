#include "engine/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/base/files.h"

namespace engine {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits, "t", digits, then ".bmp" or ".jpg" in any case.
bool IsNumberedName(std::string_view file) {
  if (file.size() < 6) return false;
  std::string ext;
  for (char c : file.substr(file.size() - 4)) ext += Lower(c);
  if (ext != ".bmp" && ext != ".jpg") return false;
  file.remove_suffix(4);
  const size_t t = file.find_first_not_of("0123456789");
  if (t == std::string_view::npos || Lower(file[t]) != 't') return false;
  const std::string_view number = file.substr(t + 1);
  return !number.empty() && std::all_of(number.begin(), number.end(), IsDigit);
}

// "reelsmith-" and the six letters or digits mkdtemp puts in place of XXXXXX.
bool IsPrivateFolderName(std::string_view name) {
  const std::string_view prefix = kPrivateFolderPrefix;
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(), [](char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

int64_t ModifiedAt(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

}  // namespace

std::string RecoveryBaseFolder() {
  return platform::XdgFolder("XDG_STATE_HOME", ".local/state") + "Reelsmith/";
}

bool IsTemporaryImage(const std::string& name, const std::string& tempFolder) {
  if (tempFolder.empty() || name.size() <= tempFolder.size()) return false;
  if (name.compare(0, tempFolder.size(), tempFolder) != 0) return false;
  const std::string_view file = std::string_view(name).substr(tempFolder.size());
  return file.find('/') == std::string_view::npos && IsNumberedName(file);
}

TProjectRecord SnapshotRecord(const TFrameList& list, int32_t framesPerSecond,
                              const std::string& tempFolder) {
  TProjectRecord record;
  record.FramesPerSecond = framesPerSecond;
  record.Entries.reserve(static_cast<size_t>(list.Count()));
  const TIntegerList& counts = list.Counts();
  for (int i = 0; i < list.Count(); ++i) {
    TRecordEntry entry;
    entry.Name = list.Entry(i);
    entry.Count = i < counts.Count() ? counts.Get(i) : 1;
    entry.Temporary = IsTemporaryImage(entry.Name, tempFolder);
    record.Entries.push_back(std::move(entry));
  }
  return record;
}

// ---- the lock ----

std::unique_ptr<TLivenessLock> TLivenessLock::Take(const std::string& folder) {
  const std::string dir = WithSlash(folder);
  std::string scratch = dir + kLockFileName + ".XXXXXX";
  const int fd = mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      rename(scratch.c_str(), (dir + kLockFileName).c_str()) != 0) {
    unlink(scratch.c_str());
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TLivenessLock>(new TLivenessLock(fd));
}

std::unique_ptr<TLivenessLock> TLivenessLock::TakeOver(const std::string& folder) {
  const std::string path = WithSlash(folder) + kLockFileName;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TLivenessLock>(new TLivenessLock(fd));
}

TLivenessLock::~TLivenessLock() {
  close(fd_);
}

// ---- folders left behind ----

std::vector<TOrphan> FindOrphans(const std::string& base, int64_t minAgeSeconds) {
  std::vector<TOrphan> found;
  const std::string dir = WithSlash(base);
  DIR* listing = opendir(dir.c_str());
  if (!listing) return found;
  const uid_t me = getuid();
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  while (const dirent* item = readdir(listing)) {
    const std::string name = item->d_name;
    if (!IsPrivateFolderName(name)) continue;
    const std::string folder = dir + name + "/";
    struct stat st {};
    if (lstat((dir + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
    TOrphan orphan;
    orphan.Folder = folder;
    struct stat lockStat {};
    if (lstat((folder + kLockFileName).c_str(), &lockStat) == 0) {
      orphan.Lock = TLivenessLock::TakeOver(folder);
      if (!orphan.Lock) continue;  // its process runs
    } else if (int64_t{now.tv_sec} - ModifiedAt(st) < minAgeSeconds) {
      continue;  // being made, or too fresh to judge
    }
    const std::string recordPath = folder + kRecordFileName;
    struct stat recordStat {};
    if (lstat(recordPath.c_str(), &recordStat) == 0) {
      orphan.HasRecord = true;
      orphan.SavedAt = ModifiedAt(recordStat);
      try {
        const std::vector<uint8_t> bytes = platform::ReadWholeFile(recordPath);
        TRecordReading reading = ReadProjectRecord(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        orphan.Record = std::move(reading.Record);
        orphan.Error = std::move(reading.Error);
      } catch (const platform::FileError& e) {
        orphan.Error = e.what();
      }
    }
    found.push_back(std::move(orphan));
  }
  closedir(listing);
  std::stable_sort(found.begin(), found.end(), [](const TOrphan& a, const TOrphan& b) {
    return a.SavedAt != b.SavedAt ? a.SavedAt > b.SavedAt : a.Folder < b.Folder;
  });
  return found;
}

void RemovePrivateFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// ---- the writer ----

TRecordWriter::TRecordWriter(std::string path) : path_(std::move(path)) {
  thread_ = std::thread([this] { Run(); });
}

TRecordWriter::~TRecordWriter() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TRecordWriter::Submit(TProjectRecord record) {
  {
    std::lock_guard guard(lock_);
    pending_ = std::move(record);
  }
  wake_.notify_all();
}

bool TRecordWriter::Flush() {
  std::unique_lock guard(lock_);
  idle_.wait(guard, [this] { return !pending_ && !writing_; });
  return lastOk_;
}

void TRecordWriter::Remove() {
  std::unique_lock guard(lock_);
  pending_.reset();
  idle_.wait(guard, [this] { return !writing_; });
  std::remove(path_.c_str());
}

int TRecordWriter::Written() const {
  std::lock_guard guard(lock_);
  return written_;
}

void TRecordWriter::Run() {
  std::unique_lock guard(lock_);
  for (;;) {
    wake_.wait(guard, [this] { return stop_ || pending_; });
    if (!pending_) break;  // stopped with nothing left
    TProjectRecord record = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    guard.unlock();
    bool ok;
    if (record.Entries.empty()) {
      ok = std::remove(path_.c_str()) == 0 || errno == ENOENT;
    } else {
      ok = platform::ReplaceFileAtomically(path_, WriteProjectRecord(record));
    }
    guard.lock();
    writing_ = false;
    lastOk_ = ok;
    if (ok) ++written_;
    idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace engine

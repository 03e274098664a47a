// Keeping a window's work through a crash or a session end. Each window works in a private
// folder under the state folder ($XDG_STATE_HOME/Reelsmith/, default ~/.local/state/Reelsmith/)
// that holds its temporary images, its recovery record and a lock file that the window holds
// for its whole life. A folder whose lock nobody holds belongs to a process that has ended: its
// record is offered back at the next start. The batch mode holds the same lock on its own folder
// under $TMPDIR, so a starting window can tell a running build's folder from one left behind.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame_list.h"
#include "engine/project_record.h"

namespace engine {

// $XDG_STATE_HOME/Reelsmith/ (an absolute XDG_STATE_HOME only), else ~/.local/state/Reelsmith/;
// ends in "/". Not made here.
std::string RecoveryBaseFolder();

// The names inside a private folder.
inline constexpr const char* kRecordFileName = "frames.reelsmith";
inline constexpr const char* kLockFileName = "lock";
// The prefix every private folder's name starts with (image::TTempFiles makes them).
inline constexpr const char* kPrivateFolderPrefix = "reelsmith-";

// A numbered temporary image of the folder: 000000t1.BMP, t12.jpg and the like, directly inside
// tempFolder (which ends in "/").
bool IsTemporaryImage(const std::string& name, const std::string& tempFolder);

// The frame list as a record; entries that are temporary images of tempFolder are marked so.
TProjectRecord SnapshotRecord(const TFrameList& list, int32_t framesPerSecond,
                              const std::string& tempFolder);

// An flock on folder/lock, held until the object goes (or the process ends, however it ends).
// The descriptor is closed on exec, so programs started from the window do not keep it.
class TLivenessLock {
 public:
  // Takes the lock of a folder the caller made; null when it cannot. The file appears under its
  // name only once it is locked, so a lock file nobody holds is always one left behind.
  static std::unique_ptr<TLivenessLock> Take(const std::string& folder);
  // Takes the lock of an existing folder's lock file, when its owner has ended; null while a
  // live process holds it, or when there is no lock file.
  static std::unique_ptr<TLivenessLock> TakeOver(const std::string& folder);
  ~TLivenessLock();
  TLivenessLock(const TLivenessLock&) = delete;
  TLivenessLock& operator=(const TLivenessLock&) = delete;

 private:
  explicit TLivenessLock(int fd) : fd_(fd) {}
  int fd_;
};

// A private folder left by a process that has ended, with its lock now held by this process.
struct TOrphan {
  std::string Folder;  // ends in "/"
  std::unique_ptr<TLivenessLock> Lock;
  int64_t SavedAt = 0;                   // the record's time (seconds since 1970); 0 without one
  std::optional<TProjectRecord> Record;  // the record, when there is one and it reads
  std::string Error;                     // why the record there did not read; "" when it did
  bool HasRecord = false;                // a record file is there (read or not)
};

// The private folders under base (ending in "/") that belong to this user and to no running
// process, newest record first. Folders without a lock file are left alone unless they are older
// than minAgeSeconds (a folder is made a moment before its lock, and programs before the lock
// made none).
std::vector<TOrphan> FindOrphans(const std::string& base, int64_t minAgeSeconds = 60);

// Removes a folder with everything in it; nothing happens to a symlink or a folder of another
// user.
void RemovePrivateFolder(const std::string& folder);

// Writes records atomically on a thread of its own, newest first: a record handed over while one
// is being written replaces any that waits, so the disk sees at most the latest.
class TRecordWriter {
 public:
  explicit TRecordWriter(std::string path);
  // Writes what waits, then stops.
  ~TRecordWriter();
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;

  const std::string& Path() const { return path_; }
  // An empty list is no work to keep: its record is removed instead.
  void Submit(TProjectRecord record);
  // Waits until everything handed over is on the disk; false when the last write failed.
  bool Flush();
  // Drops what waits, waits for a write under way, and removes the record file.
  void Remove();
  // How many records reached the disk (tests).
  int Written() const;

 private:
  void Run();

  std::string path_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<TProjectRecord> pending_;
  bool writing_ = false;
  bool stop_ = false;
  bool lastOk_ = true;
  int written_ = 0;
  std::thread thread_;
};

}  // namespace engine

// A file written beside its final name and put in place by one rename once it is complete, so
// a failed or cancelled write never leaves half a file under that name and never harms a file
// that was there before.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tools {

class TStagedFile {
 public:
  // Creates a fresh hidden file in the folder of target (".<name>.reelsmith-XXXXXX"); throws
  // platform::FileError naming target when it cannot be created.
  explicit TStagedFile(std::string target);
  // Removes the file unless it was put in place.
  ~TStagedFile();
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;

  // Both throw platform::FileError (a full disk says so).
  void Write(std::span<const uint8_t> bytes);
  // The whole of source, through the kernel where it can (copy_file_range, then sendfile).
  void CopyFrom(const std::string& source);

  // Closes the file and renames it over target; throws platform::FileError, and then the
  // staged file is gone and target is as it was.
  void CommitAs(const std::string& target);
  void Commit() { CommitAs(target_); }

  const std::string& Target() const { return target_; }
  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(const std::string& what, int error) const;
  void Close();

  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// True when a and b name one existing file (the same device and inode).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tools

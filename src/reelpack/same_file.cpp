/*
 * Compares two names by what they reach on disk, and by resolved path when neither can be read.
 */
#include "reelpack/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace reelpack {

bool SameFileCheck(const std::string& source, const std::string& other) {
  struct stat a, b;
  const bool haveA = ::stat(source.c_str(), &a) == 0;
  const bool haveB = ::stat(other.c_str(), &b) == 0;
  if (haveA && haveB) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  if (haveA != haveB) return false;  // one exists, the other does not
  // weakly_canonical accepts missing last parts, so "x/../new.avi" and "new.avi" still match
  // before the file exists.
  std::error_code e1, e2;
  const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(source), e1);
  const auto q = std::filesystem::weakly_canonical(std::filesystem::absolute(other), e2);
  if (e1 || e2) return source == other;
  return p == q;
}

}  // namespace reelpack

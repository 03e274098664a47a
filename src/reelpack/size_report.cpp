/*
 * Measures the two files of a save with stat and words their sizes and difference as one line. An
 * unknown size travels as -1 and ends as neutral text, so no percentage is worked out from it.
 */
#include "reelpack/size_report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

namespace reelpack {

int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return static_cast<int64_t>(st.st_size);
  return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

std::string SizeText(int64_t n) {
  if (n < 0) return "?Bytes";
  if (n <= 1000) return std::to_string(n) + "Bytes";
  if (n < 1'000'000) return std::to_string(n / 1000) + "KB";
  // Cut, not rounded: 2,390,000 gives 2 and 23 % 10 = 3, so "2.3MB".
  return std::to_string(n / 1'000'000) + "." + std::to_string((n / 100'000) % 10) + "MB";
}

std::string CompareText(int64_t target, int64_t source) {
  if (target < 0 || source < 0) return " compared with ";
  const char* word = source < target   ? " bigger than "
                     : source > target ? " smaller than "
                                       : " equal to ";
  if (source == 0) return word;  // nothing to take a percentage of
  const double ratio = static_cast<double>(target) / static_cast<double>(source);
  // A target of 2,300,000 against 4,200,000 has a ratio of about 0.5476; |100 - 54.76| is 45.24,
  // cut to 45.
  const auto p = static_cast<int64_t>(std::trunc(std::fabs(100.0 - ratio * 100.0)));
  return " %" + std::to_string(p) + word;
}

std::string SizeReport(const std::string& source, const std::string& target) {
  const int64_t s = FileSizeOf(source);
  const int64_t t = FileSizeOf(target);
  namespace fs = std::filesystem;
  return fs::path(target).filename().string() + " " + SizeText(t) + " is now" + CompareText(t, s) +
         fs::path(source).filename().string() + " " + SizeText(s);
}

}  // namespace reelpack

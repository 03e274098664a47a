// The texts of the size report shown after a save: "new.avi 2.3MB is now %45 smaller than
// old.avi 4.2MB".
#pragma once

#include <cstdint>
#include <string>

namespace reelpack {

// A file's size in bytes: 0 when it does not exist, -1 when it exists but cannot be read.
int64_t FileSizeOf(const std::string& path);

// 1000 < n < 1,000,000: "123KB"; n >= 1,000,000: "2.3MB" (exactly 1,000,000 is "1.0MB");
// 0 <= n <= 1000: the bytes themselves, "512Bytes"; n < 0 (size unknown): "?Bytes".
std::string SizeText(int64_t n);

// " %p bigger than ", " %p smaller than " or " %0 equal to ", p = trunc(|100 - t/s*100|).
// With no source bytes to divide by (s <= 0) or an unknown target size the percentage is left
// out: " bigger than ", " equal to ", " compared with ".
std::string CompareText(int64_t target, int64_t source);

// The whole line: target's file name, its size, " is now", the comparison, source's file name
// and its size.
std::string SizeReport(const std::string& source, const std::string& target);

}  // namespace reelpack

// Whether a chosen target is the source itself.
#pragma once

#include <string>

namespace reelpack {

// True when both names reach one file: the same device and inode when both exist (so a symlink
// or a hard link to the source is the source), otherwise the same path once the folders and
// links are resolved. Case counts: "a.avi" and "A.AVI" are two files.
bool SameFileCheck(const std::string& source, const std::string& other);

}  // namespace reelpack

// Whole files read and written in one piece, and the error every failed file operation throws.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file that cannot be opened, read or written; what() is the text shown to the user.
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& what) : std::runtime_error(what) {}
};

// The bytes of a regular file; FileError when it is missing, not a regular file or unreadable.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// Creates or replaces the file with bytes; FileError when it cannot be created or written, and
// then no half-written file is left behind.
void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);
inline void WriteWholeFile(const std::string& path, std::string_view text) {
  WriteWholeFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Writes data to a temporary file beside target (its folders made, 0700, when missing), flushes
// it to the disk and renames it over target, so target is always either the old file or the
// new one, never half of it. A symlinked target stays a symlink; the file keeps its mode (a new
// one gets 0644). False, with target untouched, when any step fails.
bool ReplaceFileAtomically(const std::string& target, std::string_view data);
// An XDG base folder, ending in "/": the variable's value when it is an absolute path, else
// underHome (such as ".config") in $HOME (or in "." without a home).
std::string XdgFolder(const char* variable, const char* underHome);
// Makes folder (ending in "/") and every missing folder above it, each 0700.
bool EnsureFolder(const std::string& folder);

}  // namespace platform

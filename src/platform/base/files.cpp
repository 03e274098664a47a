/*
 * Moves a whole file between disk and memory in one call and turns each failed step into a
 * FileError, so a normal return means the transfer was complete.
 */
#include "platform/base/files.h"

#include <cstdio>
#include <fstream>

#include "platform/base/text.h"

namespace platform {

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  // Opening at the end lets tellg give the size before the seek back to the start.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // A folder opens as a stream too; only regular files are read.
  if (!in || !FileExists(path)) throw FileError("Cannot open file " + path);
  const std::streamoff size = in.tellg();
  if (size < 0) throw FileError("Cannot read file " + path);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (in.gcount() != size) throw FileError("Cannot read file " + path);
  return bytes;
}

void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw FileError("Cannot create file " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may reach the disk only at close, so the stream is tested after it.
  out.close();
  if (!out) {
    std::remove(path.c_str());
    throw FileError("Cannot write file " + path);
  }
}

}  // namespace platform

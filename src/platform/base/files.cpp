#include "platform/base/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

std::string XdgFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  std::string folder;
  if (xdg && *xdg == '/') {
    folder = xdg;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home && *home ? home : ".") + "/" + underHome;
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool EnsureFolder(const std::string& folder) {
  if (folder.empty() || DirectoryExists(folder)) return true;
  std::string parent = FolderPart(folder.substr(0, folder.size() - 1));
  if (!parent.empty() && !EnsureFolder(parent)) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool ReplaceFileAtomically(const std::string& target, std::string_view data) {
  std::string real = target;
  char resolved[PATH_MAX];
  if (realpath(target.c_str(), resolved)) real = resolved;  // keep a symlinked file a symlink
  if (!EnsureFolder(FolderPart(real))) return false;
  std::string tmp = real + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  mode_t mode = (stat(real.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  (void)fchmod(fd, mode);  // mkstemp makes 0600; keep the file's own mode
  bool ok = true;
  size_t done = 0;
  while (ok && done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tmp.c_str(), real.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace platform

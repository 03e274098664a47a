/*
 * Finds the running program's folder through /proc and writes text listings that begin with their
 * own path. A failed write is remembered and thrown only after the hand-over to the default
 * application.
 */
#include "engine/text_listing.h"

#include <unistd.h>

#include <climits>
#include "platform/base/files.h"
#include "platform/services/services.h"

namespace engine {

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  // readlink adds no closing zero, so the returned length sets the end. For /opt/app/tool the
  // result is /opt/app/.
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string WriteListingFile(const std::string& folder, const std::string& name,
                             const std::vector<std::string>& lines, bool open) {
  std::string path = folder;
  // A slash is added only where one is missing: "/tmp" and "/tmp/" give the same path.
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  std::string text = "FILE=" + path + '\n';
  for (const std::string& line : lines) text += line + '\n';
  bool ok = true;
  try {
    platform::WriteWholeFile(path, text);
  } catch (const platform::FileError&) {
    ok = false;
  }
  if (open) platform::services().OpenWithDefaultApp(path);
  if (!ok) throw platform::FileError("Unable to write " + path);
  return path;
}

}  // namespace engine

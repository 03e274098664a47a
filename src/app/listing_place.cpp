/*
 * Settles on one folder for the listing files in two stages: facts about the process are gathered
 * into a record, then a decision that reads only that record picks the program's folder or the
 * data folder. Folder strings are compared and joined as text, so they carry a closing slash
 * throughout. The disk is changed only at the end, when the chosen data folder is created.
 */
#include "app/listing_place.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/text_listing.h"
#include "platform/base/files.h"

// The install rules pass the bin folders of this build's install prefix and of its package.
#ifndef REELSMITH_INSTALLED_BINDIRS
#define REELSMITH_INSTALLED_BINDIRS ""
#endif

namespace app {

namespace {

// An empty name becomes "/", and a name already ending in a slash is returned unchanged.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The same folder, whatever way it is spelt ("/usr/bin", "/usr//bin/", a symlinked prefix).
bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  // The error_code form returns false instead of throwing when a folder does not exist; the
  // comparison by spelling below then decides. That one keeps a trailing slash as a difference, so
  // both names should end in one.
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

std::vector<std::string> SplitFolders(const std::string& list) {
  std::vector<std::string> folders;
  std::string::size_type start = 0;
  while (start <= list.size()) {
    // Without a further colon find gives npos, which min cuts to the list's length. For
    // "/usr/bin::/opt/bin" the ends are 8, 9 and 18: the empty middle entry is skipped, and start
    // becomes 19, past the size of 18, which ends the loop.
    const auto end = std::min(list.find(':', start), list.size());
    if (end > start) folders.push_back(WithSlash(list.substr(start, end - start)));
    start = end + 1;
  }
  return folders;
}

std::string EnvOr(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string ChooseListingFolder(const TListingPlaceInputs& inputs) {
  bool installed = false;
  for (const std::string& folder : inputs.InstalledFolders)
    if (SameFolder(inputs.ProgramFolder, folder)) installed = true;
  // Being installed outweighs being writable, so root running from an installed folder still gets
  // the data folder.
  if (!installed && inputs.ProgramFolderWritable) return WithSlash(inputs.ProgramFolder);
  const std::string data =
      inputs.DataHome.empty() ? WithSlash(inputs.Home) + ".local/share" : inputs.DataHome;
  return WithSlash(data) + "Reelsmith/";
}

TListingPlaceInputs CurrentListingPlaceInputs() {
  TListingPlaceInputs inputs;
  inputs.ProgramFolder = engine::ProgramFolder();
  inputs.InstalledFolders = SplitFolders(REELSMITH_INSTALLED_BINDIRS);
  inputs.ProgramFolderWritable = ::access(inputs.ProgramFolder.c_str(), W_OK) == 0;
  // Only an absolute data folder counts; a relative one would move with the current folder.
  const std::string dataHome = EnvOr("XDG_DATA_HOME");
  if (dataHome.starts_with('/')) inputs.DataHome = dataHome;
  inputs.Home = EnvOr("HOME");
  // HOME unset and HOME empty look alike here, and both turn to the password entry.
  if (inputs.Home.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
      inputs.Home = entry->pw_dir;
  }
  if (inputs.Home.empty()) inputs.Home = "/";
  return inputs;
}

std::string ListingFolder() {
  const TListingPlaceInputs inputs = CurrentListingPlaceInputs();
  const std::string folder = ChooseListingFolder(inputs);
  // The choice returns exactly this string when it takes the program's folder, so a difference
  // means the data folder, the only one created. An existing folder is no error.
  if (folder != WithSlash(inputs.ProgramFolder)) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw platform::FileError("Unable to make the folder " + folder);
  }
  return folder;
}

}  // namespace app

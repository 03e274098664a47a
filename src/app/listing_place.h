// Where PARAMS.TXT and CODECS.TXT go. Beside the program when it runs from a build tree or a
// portable copy whose folder is writable; an installed program's folder (/usr/bin) belongs to
// the package, so there, and wherever the folder cannot be written, the user's data folder.
#pragma once

#include <string>
#include <vector>

namespace app {

// What the choice depends on, gathered so it can be decided without the running process.
struct TListingPlaceInputs {
  std::string ProgramFolder;                  // ending in '/'
  std::vector<std::string> InstalledFolders;  // bin folders the program is installed into
  bool ProgramFolderWritable = false;
  std::string DataHome;  // $XDG_DATA_HOME, "" when unset or relative
  std::string Home;      // $HOME, or the password file's home folder
};

// The folder (ending in '/') the two files are written into.
std::string ChooseListingFolder(const TListingPlaceInputs& inputs);

// The inputs of this process: /proc/self/exe, the bin folders compiled in, the environment.
TListingPlaceInputs CurrentListingPlaceInputs();

// The folder for this process, made when it is the data folder and does not exist yet; throws
// platform::FileError when it cannot be made.
std::string ListingFolder();

}  // namespace app

// The text files the program writes beside itself for the user to read (usage, compressors).
#pragma once

#include <string>
#include <vector>

namespace engine {

// The folder of the running program file, ending in '/'.
std::string ProgramFolder();

// Writes folder/name (replacing it): "FILE=" and the file's own path, then the lines, each ending
// in a line feed. With open the file is then handed to the default application, also after a
// failed write. Returns the path; throws platform::FileError ("Unable to write <path>") when the
// file could not be written.
std::string WriteListingFile(const std::string& folder, const std::string& name,
                             const std::vector<std::string>& lines, bool open);

}  // namespace engine

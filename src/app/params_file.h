// PARAMS.TXT: the usage text written beside the program.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace app {

// A text file of the batch run that could not be written.
class FileWriteError : public std::runtime_error {
 public:
  explicit FileWriteError(const std::string& path)
      : std::runtime_error("Unable to write " + path), path_(path) {}
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::vector<std::string>& UsageLines();

// The folder of the running program file, ending in '/'.
std::string ProgramFolder();

// Writes <folder>/PARAMS.TXT (replacing it) and, with open, hands it to the default application.
// Returns the file's path; throws FileWriteError when it cannot be written.
std::string WriteParamsFile(const std::string& folder, bool open);

}  // namespace app

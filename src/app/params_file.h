// PARAMS.TXT: the usage text written beside the program.
#pragma once

#include <string>
#include <vector>

#include "engine/text_listing.h"

namespace app {

using engine::ProgramFolder;

const std::vector<std::string>& UsageLines();

// Writes <folder>/PARAMS.TXT (replacing it) and, with open, hands it to the default application.
// Returns the file's path; throws platform::FileError when it cannot be written.
std::string WriteParamsFile(const std::string& folder, bool open);

}  // namespace app

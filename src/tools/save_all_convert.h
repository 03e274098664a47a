// One image file converted by the two names' extensions into a staged file, as the image
// helpers' ConvertImageFile converts between files, but in memory and without the image
// context's shared scratch files, so that several threads can convert at once.
#pragma once

#include <string>

#include "image/jpeg.h"
#include "tools/staged_file.h"

namespace tools {

// Writes the copy of source meant for the staged file's target: the same bytes for the same
// extension, else ".BMP" to ".JPG", ".JPG" to ".BMP", ".TGA" or ".PNG" to either. False when the
// pair is not one of these or the picture does not convert (nothing is written then). A source that
// cannot be read and a failed write throw platform::FileError.
bool ConvertImageInto(const image::TJPEGSettings& jpeg, const std::string& source,
                      TStagedFile& staged);

}  // namespace tools

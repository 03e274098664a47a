// Loading a Targa file into a picture.
#pragma once

#include <string>

#include "image/packed_dib.h"

namespace image {

// Converts the file to BMP data in memory and loads that; a file that cannot be read throws
// platform::FileError.
bool LoadTarga(TPackedDIB& image, const std::string& name);

}  // namespace image

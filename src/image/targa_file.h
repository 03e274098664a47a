// Loading a Targa file into a picture.
#pragma once

#include <string>

#include "image/packed_dib.h"

namespace image {

// Converts the file to BMP data in memory and loads that, into spare's block when it has the
// size; a file that cannot be read throws platform::FileError.
bool LoadTarga(TPackedDIB& image, const std::string& name, TSpareBlock spare = {});

}  // namespace image

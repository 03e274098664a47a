// The palette bookkeeping of palette frames (frames in the build's format: image/frame_loader.h).
#pragma once

#include <array>

#include "image/dib_object.h"
#include "image/packed_dib.h"

namespace image {

// The build's record of the last colour table written: 256 entries of blue, green, red and a
// byte this layer never touches.
using TSavedPalette = std::array<platform::RGBQUAD, 256>;

// True when picture's colour table (2, 16 or 256 entries for 1, 4 or 8 bits) differs from saved;
// saved then takes the table and the picture's colours-used field becomes that count.
bool PaletteChanged(TPackedDIB& picture, TSavedPalette& saved);
// Copies the colour table of a 1-, 4- or 8-bit picture into saved.
void CopyPalette(const TPackedDIB& picture, TSavedPalette& saved);

}  // namespace image

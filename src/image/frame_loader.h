// Pictures from files and in a build's frame format, made without an image object: the one
// loading path of the image objects and of the build's read-ahead threads. Nothing here touches a
// temporary file or a program-wide setting, so any thread may call it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/jpeg.h"
#include "image/packed_dib.h"
#include "platform/gdi/bitmap.h"

namespace image {

// Loads name by its extension (image/picture_kind.h) into picture, JPEG files
// decoded with jpeg. None for other names (the picture is kept) and for files that do not decode;
// a missing or unreadable BMP, Targa or PNG file throws platform::FileError, a missing JPEG file
// gives None. The pixels go into spare's block when it has their size.
TPixelSource LoadPictureFile(const std::string& name, const TJPEGDecodeSettings& jpeg,
                             TPackedDIB& picture, TSpareBlock spare = {});

// Brings a loaded picture to the frame format: bits per pixel and frame size (0 x 0 takes the
// picture's size and reports it back), stretched on surface and read back at bits when it differs.
// True when it was converted. Failures of the surface are not reported; the frame holds what it
// produced.
bool FitToFrame(TPackedDIB& picture, int bits, int32_t& width, int32_t& height,
                platform::Bitmap& surface);

// Both: the file's picture in the frame format. Converted when it went through the surface.
TPixelSource LoadFramePicture(const std::string& name, const TJPEGDecodeSettings& jpeg, int bits,
                              int32_t& width, int32_t& height, platform::Bitmap& surface,
                              TPackedDIB& picture, TSpareBlock spare = {});

// The target file of a conversion that loads its source (TConversion::Load): the Targa or PNG
// picture in sourceData as BMP file data, written back as a picture writes itself, or for a JPEG
// target encoded with jpeg (a PNG picture is then read in a layout the encoder takes: palettes as
// 8-bit indices, alpha dropped). False when the picture does not load or encode.
bool LoadConversion(const std::string& source, std::span<const uint8_t> sourceData,
                    const std::string& target, const TJPEGEncodeSettings& jpeg,
                    std::vector<uint8_t>& out);

}  // namespace image

// What kind of picture a file holds, told by its name's extension alone (in any case), as every
// part of the program that takes pictures decides it.
#pragma once

#include <string>

namespace image {

enum class TPictureKind {
  None,   // not a picture this program reads
  Bmp,    // .BMP
  Targa,  // .TGA
  Jpeg,   // .JPG, .JPEG, .JPE
  Png,    // .PNG
};

// The upper-cased extension of a path's file-name part ("" without a dot).
std::string UpperExtension(const std::string& path);

TPictureKind PictureKind(const std::string& path);
inline bool IsPictureName(const std::string& path) {
  return PictureKind(path) != TPictureKind::None;
}
inline bool IsJpegName(const std::string& path) {
  return PictureKind(path) == TPictureKind::Jpeg;
}

// How one image file becomes another name's file when pictures are saved under new names.
enum class TConversion {
  None,        // a pair that is not converted
  Copy,        // the same extension, or another name of the same kind (".jpeg" for ".jpg")
  EncodeJpeg,  // BMP to JPEG
  DecodeJpeg,  // JPEG to BMP
  Load,        // read as a picture, then saved in the target's format (Targa or PNG to BMP or
               // JPEG)
};
TConversion ConversionBetween(const std::string& source, const std::string& target);

}  // namespace image

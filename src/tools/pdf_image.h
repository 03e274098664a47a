// A picture packed as a PDF image XObject: pictures with a colour table losslessly (deflated
// indices with the table as an indexed colour space), all others as baseline JPEG.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct TPdfImage {
  // The entries of the image's stream dictionary other than /Type, /Subtype and /Length.
  std::string Dictionary;
  std::vector<uint8_t> Data;
  bool Ok = false;  // false when the picture could not be packed (no memory, library error)
};

// The JPEG quality of photographs in printed documents: what Qt's own PDF output uses.
inline constexpr int kPdfJpegQuality = 94;

// Safe to call from any thread, for different pictures at once.
TPdfImage PackPdfImage(const QImage& picture);

}  // namespace tools

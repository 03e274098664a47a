#include "tools/save_all_convert.h"

#include <cstdint>
#include <vector>

#include "image/dib_object.h"
#include "image/packed_dib.h"
#include "image/picture_kind.h"
#include "image/targa.h"
#include "platform/base/files.h"

namespace tools {

namespace {

// A Targa file as the image loader reads it and a picture writes itself back: BMP file data.
bool TargaAsBitmapFile(const std::vector<uint8_t>& targa, std::vector<uint8_t>& bmp) {
  std::vector<uint8_t> converted;
  if (!image::TargaToBMP(targa, converted)) return false;
  image::TPackedDIB picture;
  return picture.LoadFromStream(converted) && picture.SaveToStream(bmp);
}

}  // namespace

bool ConvertImageInto(const image::TJPEGSettings& jpeg, const std::string& source,
                      TStagedFile& staged) {
  const image::TConversion conversion = image::ConversionBetween(source, staged.Target());
  if (conversion == image::TConversion::None) return false;
  if (conversion == image::TConversion::Copy) {
    staged.CopyFrom(source);
    return true;
  }
  const std::vector<uint8_t> input = platform::ReadWholeFile(source);
  std::vector<uint8_t> output;
  bool ok = false;
  if (conversion == image::TConversion::DecodeJpeg) {
    ok = image::DecodeJPEGStream(input, output, jpeg.JPEGDecodeSettings);
  } else if (conversion == image::TConversion::EncodeJpeg) {
    ok = image::EncodeJPEGStream(input, output, jpeg.JPEGEncodeSettings);
  } else {
    std::vector<uint8_t> bmp;
    ok = TargaAsBitmapFile(input, bmp);
    if (ok && image::IsJpegName(staged.Target())) {
      ok = image::EncodeJPEGStream(bmp, output, jpeg.JPEGEncodeSettings);
    } else {
      output = std::move(bmp);
    }
  }
  if (!ok) return false;
  staged.Write(output);
  return true;
}

}  // namespace tools
